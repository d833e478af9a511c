#pragma once
#include <QString>

// Reading NC words out of a line without regular expressions: the machine hub splits every
// player line into words and the fixture-check receiver reads axis values at every segment, both
// many thousand times a second.
namespace NcWords {

// The next word at or after `from`: a capital letter A to Z, then an optional minus sign, digits,
// an optional point and digits, as long as possible (the words of the pattern
// "[A-Z]-?\d*\.?\d*"). Sets start and length and returns true; false when no capital letter
// follows. The next search starts at start + length.
bool Next(const QString& line, int from, int& start, int& length);

// The value of the first word of `letter` in the line whose number part (after the letter: an
// optional minus, digits, an optional point, digits) reads as a number; the letter may sit inside
// any word. False when no such word reads as a number.
bool ReadValue(QChar letter, const QString& line, float& value);

} // namespace NcWords
