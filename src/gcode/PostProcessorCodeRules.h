#pragma once
#include "ProgramPieces.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <functional>

namespace VESK {

class PostProcessorConfigulation;

// What the code rules need to know of the machine: the feed that marks a rapid move, the
// interpolation period, and the axis letters of a kinematic chain. The user post-processor fills
// it from the machine configuration; tests fill it by hand, so the rules run without a machine.
struct CodeRuleMachine
{
    // The "F" value of a rapid move, in the unit of the F words.
    double rapidThreshold = 7000.0;
    // The interpolation period in milliseconds (the program's time base).
    unsigned interpolationTime = 2;
    // The axis letters of a chain text in ascending order of axis id ("XYZCA" for X->Y->Z->C->A).
    std::function<QString(const QString& chain)> axisLetters;
};

// The word patterns of the modal-word suppression, built once per segment: "G\d{1,3}" first, then
// "<letter>(-?\d+(\.\d+)?)" for every axis letter of the chains (each letter once, in chain
// order) and finally for "F". Only the upper-case letters A to Z are axis letters. Matching is
// done by a hand-written scanner equal to those expressions: a regular-expression engine costs
// about 0.4 us per pattern and line, and the rules run over millions of lines.
class WordPatterns
{
public:
    // The first match of one pattern in a line: its start and length (start -1 when none).
    struct Span
    {
        int start = -1;
        int length = 0;
    };
    static constexpr int MaxPatterns = 28; // G, 26 letters, F

    explicit WordPatterns(const QStringList& chainLetters);

    // The letters after the G pattern, in pattern order, ending with "F".
    const QString& Letters() const { return m_letters; }
    int Count() const { return m_letters.size() + 1; }
    bool IsLetter(QChar c) const
    {
        return c.unicode() >= u'A' && c.unicode() <= u'Z' &&
               (m_patternsOfChar[c.unicode()] >> 1) != 0;
    }

    // Fills spans[0 .. Count()-1] with the first match of every pattern; returns how many
    // patterns matched. With stray given, also counts the non-blank characters after the first
    // match that belong to no match.
    int Scan(QStringView line, Span* spans, int* stray = nullptr) const;

private:
    QString m_letters;
    std::array<quint32, 128> m_patternsOfChar{}; // bit i: pattern i starts with this character
};

// The whole texts of the first match of every pattern, in pattern order (absent ones skipped).
QStringList ExtractLineWords(const WordPatterns& patterns, const QString& line);

// The five rules that rewrite a work coordinate system's generated code for the controller.
// Each takes the code (lines separated by line feeds) and changes it in place; none fails: a
// line that does not fit a rule passes through unchanged. Each rule reads the text once and
// writes its result once, without a list of lines in between.
namespace PostProcessorCodeRules {

// Rule 1: a mode line before every run of rapid moves (feed within 0.1 of the rapid threshold)
// and before every run of feed moves. Needs code, rapid and linear texts all non-empty. A line
// equal to the one before it is left out unless it holds a word of the chains' axis letters (one
// text of letters per chain): each motion line of the code is a period the machine runs.
void InsertRapidLinearLines(QString& code, const QString& rapid, const QString& linear,
                            double rapidThreshold, const QStringList& chainLetters);

// Rule 2: the prepend text in front of every line that starts with "G1".
void PrependLinearMoves(QString& code, const QString& prepend);

// True when the rapid-movement word changes anything: longer than one character and not a form
// of G1 (its text after the first character does not read as the integer 1).
bool RapidMovementApplies(const QString& word);

// Rule 3: on lines with a rapid feed (within 0.1 of the threshold, strictly), every G1 or G01
// word becomes the given word and every "F" word is removed. A line that merges several chains'
// lines has one part per linear move (from its "G0?1" word to the next); each part is judged by
// its own first feed and rewritten alone.
void ApplyRapidMovement(QString& code, const QString& word, double rapidThreshold);

// Rule 4: writes on pure motion lines only the words that change the controller's modal state.
// chainLetters holds one text of axis letters per chain of the segment. Every motion line stays a
// move: one whose axes all stand keeps its first axis word, and a motion line repeated is not
// left out (other repeated lines are).
void SuppressModalWords(QString& code, const QStringList& chainLetters);

// The time word of the acceleration scheme, "t" and the period in seconds with 3 decimals.
QString TimeWord(unsigned interpolationTime);

// Rule 5: within a run of motion lines every line after the first gets the time word in place of
// its feed word (or appended when it has none). A repeated motion line stays, with its time.
void ApplyAccelerationScheme(QString& code, const QStringList& chainLetters,
                             unsigned interpolationTime);

// The axis letters of every chain, in the order of the chain list.
QStringList ChainAxisLetters(const QStringList& chains, const CodeRuleMachine& machine);

// The five rules in their order with the configuration's regulation, as the user post-processor
// applies them to one work coordinate system's code in file mode.
void ApplyCodeRules(QString& code, const PostProcessorConfigulation& configulation,
                    const QStringList& chains, const CodeRuleMachine& machine);
// The same, with the result appended to text: the rules write a program straight into the text
// of the file, reading it from its pieces (the planned program shares the items' code).
void AppendWithCodeRules(const ProgramPieces& code, const PostProcessorConfigulation& configulation,
                         const QStringList& chains, const CodeRuleMachine& machine, QString& text);

} // namespace PostProcessorCodeRules
} // namespace VESK
