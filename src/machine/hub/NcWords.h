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

// A user's program text with the blanks between each word's letter and its number taken out
// ("X 16.339" becomes "X16.339", "Z - 1." becomes "Z-1."), as a controller reads such words;
// comments in parentheses and after ";" are left as they are. The readers above take words
// without blanks: programs written by people or other systems go through this once, when they
// are loaded or typed, so that the generated code the player runs is not read twice.
QString JoinWordBlanks(const QString& text);

} // namespace NcWords
