/*
 * Classifies G and M codes by number and spells work offsets in one canonical form. A constant
 * table holds a row for each known G code, and an index built from it at compile time takes a
 * code's tenths straight to its row. WorkOffsetOfName parses a text, checks it through FindGCode
 * and lets WorkOffsetName write the result, so parsed names and generated names compare equal as
 * plain strings. M codes need no table and go through a switch. The shared data is constant, so
 * the functions can be called in any order.
 */
#include "NcCodes.h"

#include <cstddef>
#include <iterator>

namespace HandleIsoCode {
namespace NcCodes {

namespace {

// Sorted by code. Kept equal to the table of docs/nc-codes.md (a test reads that page).
constexpr Entry kGCodes[] = {
    {Tenths(0), Use::Motion, Group::Motion, Refusal::None},
    {Tenths(1), Use::Motion, Group::Motion, Refusal::None},
    {Tenths(2), Use::Motion, Group::Motion, Refusal::None},
    {Tenths(3), Use::Motion, Group::Motion, Refusal::None},
    {Tenths(4), Use::Dwell, Group::OneShot, Refusal::None},
    {Tenths(5), Use::Ignored, Group::None, Refusal::None},
    {Tenths(5, 1), Use::Ignored, Group::None, Refusal::None},
    {Tenths(7, 1), Use::Refused, Group::None, Refusal::NotRead},
    {Tenths(8), Use::Ignored, Group::None, Refusal::None},
    {Tenths(9), Use::Ignored, Group::None, Refusal::None},
    {Tenths(10), Use::Refused, Group::OneShot, Refusal::Offset},
    {Tenths(11), Use::Ignored, Group::None, Refusal::None},
    {Tenths(15), Use::Ignored, Group::None, Refusal::None},
    {Tenths(16), Use::UserPlane, Group::Plane, Refusal::None},
    {Tenths(17), Use::Plane, Group::Plane, Refusal::None},
    {Tenths(18), Use::Plane, Group::Plane, Refusal::None},
    {Tenths(19), Use::Plane, Group::Plane, Refusal::None},
    {Tenths(20), Use::Units, Group::Units, Refusal::None},
    {Tenths(21), Use::Units, Group::Units, Refusal::None},
    {Tenths(28), Use::Retract, Group::OneShot, Refusal::None},
    {Tenths(30), Use::Retract, Group::OneShot, Refusal::None},
    {Tenths(40), Use::Ignored, Group::Compensation, Refusal::None},
    {Tenths(41), Use::Compensation, Group::Compensation, Refusal::None},
    {Tenths(42), Use::Compensation, Group::Compensation, Refusal::None},
    {Tenths(43), Use::Ignored, Group::ToolLength, Refusal::None},
    {Tenths(43, 4), Use::Ignored, Group::ToolLength, Refusal::None},
    {Tenths(43, 5), Use::Ignored, Group::ToolLength, Refusal::None},
    {Tenths(44), Use::Refused, Group::ToolLength, Refusal::NotRead},
    {Tenths(49), Use::Ignored, Group::ToolLength, Refusal::None},
    {Tenths(50), Use::Ignored, Group::None, Refusal::None},
    {Tenths(50, 1), Use::Ignored, Group::OneShot, Refusal::None}, // its words name axes
    {Tenths(51), Use::Refused, Group::None, Refusal::NotRead},
    {Tenths(51, 1), Use::Refused, Group::None, Refusal::NotRead},
    {Tenths(52), Use::LocalOffset, Group::OneShot, Refusal::Offset},
    {Tenths(53), Use::Retract, Group::OneShot, Refusal::None},
    {Tenths(54), Use::WorkOffset, Group::WorkOffset, Refusal::None},
    {Tenths(54, 1), Use::WorkOffset, Group::WorkOffset, Refusal::None},
    {Tenths(55), Use::WorkOffset, Group::WorkOffset, Refusal::None},
    {Tenths(56), Use::WorkOffset, Group::WorkOffset, Refusal::None},
    {Tenths(57), Use::WorkOffset, Group::WorkOffset, Refusal::None},
    {Tenths(58), Use::WorkOffset, Group::WorkOffset, Refusal::None},
    {Tenths(59), Use::WorkOffset, Group::WorkOffset, Refusal::None},
    {Tenths(59, 1), Use::WorkOffset, Group::WorkOffset, Refusal::None},
    {Tenths(59, 2), Use::WorkOffset, Group::WorkOffset, Refusal::None},
    {Tenths(59, 3), Use::WorkOffset, Group::WorkOffset, Refusal::None},
    {Tenths(59, 4), Use::WorkOffset, Group::WorkOffset, Refusal::None},
    {Tenths(59, 5), Use::WorkOffset, Group::WorkOffset, Refusal::None},
    {Tenths(59, 6), Use::WorkOffset, Group::WorkOffset, Refusal::None},
    {Tenths(59, 7), Use::WorkOffset, Group::WorkOffset, Refusal::None},
    {Tenths(59, 8), Use::WorkOffset, Group::WorkOffset, Refusal::None},
    {Tenths(59, 9), Use::WorkOffset, Group::WorkOffset, Refusal::None},
    {Tenths(61), Use::Ignored, Group::None, Refusal::None},
    {Tenths(61, 1), Use::Ignored, Group::None, Refusal::None},
    {Tenths(62), Use::Ignored, Group::None, Refusal::None},
    {Tenths(63), Use::Ignored, Group::None, Refusal::None},
    {Tenths(64), Use::Ignored, Group::None, Refusal::None},
    {Tenths(65), Use::Refused, Group::None, Refusal::Subprogram},
    {Tenths(66), Use::Refused, Group::None, Refusal::Subprogram},
    {Tenths(66, 1), Use::Refused, Group::None, Refusal::Subprogram},
    {Tenths(67), Use::Ignored, Group::None, Refusal::None},
    {Tenths(68), Use::Refused, Group::None, Refusal::NotRead},
    {Tenths(68, 2), Use::Refused, Group::None, Refusal::NotRead},
    {Tenths(69), Use::Ignored, Group::None, Refusal::None},
    {Tenths(73), Use::Cycle, Group::Cycle, Refusal::None},
    {Tenths(74), Use::Cycle, Group::Cycle, Refusal::None},
    {Tenths(76), Use::Refused, Group::Cycle, Refusal::Cycle},
    {Tenths(80), Use::CycleCancel, Group::Cycle, Refusal::None},
    {Tenths(81), Use::Cycle, Group::Cycle, Refusal::None},
    {Tenths(82), Use::Cycle, Group::Cycle, Refusal::None},
    {Tenths(83), Use::Cycle, Group::Cycle, Refusal::None},
    {Tenths(84), Use::Cycle, Group::Cycle, Refusal::None},
    {Tenths(85), Use::Cycle, Group::Cycle, Refusal::None},
    {Tenths(86), Use::Cycle, Group::Cycle, Refusal::None},
    {Tenths(87), Use::Refused, Group::Cycle, Refusal::Cycle},
    {Tenths(88), Use::Refused, Group::Cycle, Refusal::Cycle},
    {Tenths(89), Use::Cycle, Group::Cycle, Refusal::None},
    {Tenths(90), Use::Distance, Group::Distance, Refusal::None},
    {Tenths(90, 1), Use::Ignored, Group::None, Refusal::None},
    {Tenths(91), Use::Distance, Group::Distance, Refusal::None},
    {Tenths(91, 1), Use::Ignored, Group::None, Refusal::None},
    {Tenths(92), Use::Refused, Group::OneShot, Refusal::Offset},
    {Tenths(92, 1), Use::Ignored, Group::None, Refusal::None},
    {Tenths(92, 2), Use::Ignored, Group::None, Refusal::None},
    {Tenths(93), Use::InverseTime, Group::FeedMode, Refusal::None},
    {Tenths(94), Use::FeedPerMinute, Group::FeedMode, Refusal::None},
    {Tenths(95), Use::Refused, Group::FeedMode, Refusal::NotRead},
    {Tenths(96), Use::Refused, Group::None, Refusal::NotRead},
    {Tenths(97), Use::Ignored, Group::None, Refusal::None},
    {Tenths(98), Use::CycleReturn, Group::CycleReturn, Refusal::None},
    {Tenths(99), Use::CycleReturn, Group::CycleReturn, Refusal::None},
    {Tenths(103), Use::Ignored, Group::None, Refusal::None},
    {Tenths(107), Use::Refused, Group::None, Refusal::NotRead},
    {Tenths(154), Use::WorkOffset, Group::WorkOffset, Refusal::None},
    {Tenths(187), Use::Ignored, Group::None, Refusal::None},
};

// Accepts ASCII digits alone. QChar::isDigit also takes digits of other scripts, for which
// subtracting the code of '0' would give a wrong value.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads digits at i; false when there are none (or too many for a code).
bool readNumber(const QString& text, int& i, int& value)
{
    // The start is kept to count the digits read. At most six are taken, leading zeros included,
    // so value never exceeds 999999 and its tenths still fit an int.
    const int from = i;
    value = 0;
    while (i < text.size() && isDigit(text[i]) && i - from < 6)
        value = value * 10 + (text[i++].unicode() - u'0');
    // A digit still waiting here means the number was too long: "1234567" stops after 123456 and
    // fails. By then i and value have already moved, so a caller must give up on false and not try
    // again from i.
    return i > from && (i >= text.size() || !isDigit(text[i]));
}

// Every line of a program is looked up here: by the code's tenths directly, G0 to G199.9.
constexpr int kLookedUp = 2000;

// Maps a code's tenths to its row without a search, at the price of one byte for each possible
// code.
struct Lookup
{
    // Zero can mean "none" because even the first row, G0, is stored as 1. One byte limits the
    // table to 255 rows: the 256th would be stored as 0 and look absent.
    unsigned char entry[kLookedUp] = {}; // index + 1 into kGCodes, 0 for none
    constexpr Lookup()
    {
        // G43.4 fills slot 434. Were a code listed twice, the later row would win. A row at G200
        // or above would index past the array, which the compiler rejects while it evaluates
        // kLookup.
        for (std::size_t i = 0; i < std::size(kGCodes); ++i)
            entry[kGCodes[i].tenths] = static_cast<unsigned char>(i + 1);
    }
};

// Being constexpr, the index is complete before any code runs, so static initialisers elsewhere
// can use it too.
constexpr Lookup kLookup;

} // namespace

// The pointer leads into the constant table: it stays valid for the whole run and the caller must
// not delete it.
const Entry* FindGCode(int tenths)
{
    // The range tests must come before the array read. Large numbers do arrive here: "G999999"
    // parses to 9999990 tenths.
    if (tenths < 0 || tenths >= kLookedUp || kLookup.entry[tenths] == 0)
        return nullptr;
    return &kGCodes[kLookup.entry[tenths] - 1];
}

// Works from the number alone, so a code missing from the table can still be named in a message.
// 434 gives "G43.4" and 540 gives "G54", without ".0".
QString GCodeText(int tenths)
{
    const QString whole = QStringLiteral("G%1").arg(tenths / 10);
    return tenths % 10 == 0 ? whole : whole + QStringLiteral(".%1").arg(tenths % 10);
}

// An unlisted M code counts as having no effect, whereas an unlisted G code yields null. An M code
// that matters to the conversion must therefore get a case here.
MUse MCodeUse(int number)
{
    switch (number) {
    case 6:
        return MUse::ToolChange;
    case 97: // a local subprogram call on some controls
    case 98:
    case 99:
    case 198: // a subprogram from the memory card
        return MUse::Subprogram;
    case 2:
    case 30:
        return MUse::End;
    default:
        return MUse::Ignored;
    }
}

QString WorkOffsetName(int tenths, int number)
{
    // The extended offsets are told apart by their P word (P1 when it is left out).
    if (tenths == Tenths(54, 1) || tenths == Tenths(154))
        return GCodeText(tenths) + QStringLiteral(" P%1").arg(number > 0 ? number : 1);
    // For these codes the number plays no part in the name.
    return GCodeText(tenths);
}

QString WorkOffsetOfName(QStringView name)
{
    // Dropping blanks and raising case first lets "g54.1 p3" and "G54.1P3" take the same path
    // below.
    QString text;
    for (const QChar c : name) {
        if (!c.isSpace())
            text.append(c.toUpper());
    }
    int i = 1;
    int whole = 0;
    if (!text.startsWith(QLatin1Char('G')) || !readNumber(text, i, whole))
        return QString();
    int decimal = 0;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        // A point needs a digit after it, so "G54." is no name. One digit is taken; in "G59.12"
        // the 2 stays unread and the length test below turns the name down.
        if (i >= text.size() || !isDigit(text[i]))
            return QString();
        decimal = text[i++].unicode() - u'0';
    }
    // Stays 0 without a P word, which WorkOffsetName writes as P1 for the extended offsets: "G154"
    // becomes "G154 P1".
    int number = 0;
    if (i < text.size() && text[i] == QLatin1Char('P')) {
        ++i;
        if (!readNumber(text, i, number))
            return QString();
    }
    const Entry* entry = FindGCode(Tenths(whole, decimal));
    // The whole text must be used up, so "G54 left" is refused although it begins with a valid
    // code. The null test has to precede the read of use.
    if (i != text.size() || !entry || entry->use != Use::WorkOffset)
        return QString();
    // Writing the name anew from the tenths removes differences in spelling: "g054.0" reads as 54
    // and 0, finds row 540 and returns "G54".
    return WorkOffsetName(entry->tenths, number);
}

} // namespace NcCodes
} // namespace HandleIsoCode
