#pragma once
#include <QString>

namespace HandleIsoCode {

class ConversionError;

// What the G-code converter tells the user and the log. Every box goes through the prompt facade
// with its texts from the interface-language group "GCodeConverter"; each function shows one
// box, so a conversion that calls one of them once tells the user once.
namespace ConverterMessages {

// The program could not be converted at all (an arc that does not fit its radius, limits
// exceeded): critical box and warning log line with the details.
void ConversionFailed(const ConversionError& error);

// A run of constant feed could not be resampled: the time-optimal code is left empty.
void TimeOptimalFailed();

// The work-plane offset was not applied because the rotary axes move during the program.
void OffsetRefused();

// The mirror angle was not applied because the chain has no fourth and fifth axes.
void MirrorNotApplied(const QString& chain);

} // namespace ConverterMessages
} // namespace HandleIsoCode
