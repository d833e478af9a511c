#pragma once
#include <Inventor/SbVec3f.h>

#include <QString>

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace HandleIsoCode {

// Why a conversion had to stop. Raised inside the converter only and caught by its doIt, which
// logs it, tells the user once and leaves every output text empty; it never reaches the caller.
class ConversionError : public std::runtime_error
{
public:
    enum class Kind {
        Arc,           // an arc that cannot be built (see ArcReason)
        TooManyPoints, // a move or program that would make more points than the limits allow
        NotANumber,    // a word whose number is none ("X1.5.5", "XNAN", "X1E400")
        Chain,         // the tool tip cannot be placed on the program's points on the chain
        TooManyLines,  // the program would make more lines of time-optimal code than one may
        Code,          // a code or word the path cannot be made from (see CodeReason)
        NoMove         // the program holds no move at all
    };

    // Why a code or word stops the conversion.
    enum class CodeReason {
        None,               // not a code error
        NotRead,            // a code the converter does not carry out, or does not know
        Offset,             // it sets offsets or a program zero the job does not know
        ReturnBetweenMoves, // G28, G30 or G53 between two moves of the program
        Subprogram,         // a subprogram or macro call
        Cycle,              // a canned cycle, or a form of one, that is not carried out
        WorkOffsetChanged,  // a second work offset after the first (Other() names the first)
        ToolChanged,        // a change to a second tool
        TwoWords,           // two words of one letter on one line (Word() is the letter)
        TwoCodes,           // two codes of one group on one line (Word() and Other())
        AxisMissing,        // a word of an axis the chain does not have (Other(): its letters)
        FeedNotPositive     // an F word of zero or less, at which no move ends
    };

    // Why an arc cannot be built.
    enum class ArcReason {
        None,           // not an arc error
        NoRadius,       // no R word: arcs are read in radius form only
        RadiusTooSmall, // the chord between the end points is longer than the diameter
        NegativeRadius, // a negative R
        Plane           // an arc while plane G18 or G19 is selected
    };

    ConversionError(Kind kind, const QString& message);

    // A word whose number cannot be read; word is its text as the line holds it.
    static ConversionError NotANumberError(const QString& word);
    // A chain whose axes the converter cannot solve for the tool tip, and why (in English).
    static ConversionError ChainError(const QString& chain, const QString& reason);
    // A program that would make more than lines lines of time-optimal code, the most one program
    // may make; seconds is how long the machine would take for that many.
    static ConversionError TooManyLinesError(double lines, double seconds);

    // A code error: the code as the user knows it ("G10", "M98", "T18", the letter "X"), and the
    // other code or name the reason compares it with.
    static ConversionError CodeError(CodeReason reason, const QString& code,
                                     const QString& other = QString());
    static ConversionError NoMoveError();

    // An arc error; radius and chord are shown with the reasons that concern them, plane with
    // the plane's.
    static ConversionError ArcError(ArcReason reason, double radius = 0, double chord = 0,
                                    int plane = 17);

    Kind GetKind() const { return m_kind; }
    ArcReason GetArcReason() const { return m_arcReason; }
    CodeReason GetCodeReason() const { return m_codeReason; }
    // The second code or name of a code error.
    const QString& Other() const { return m_reason; }
    double Radius() const { return m_radius; }
    double Chord() const { return m_chord; }
    int Plane() const { return m_plane; }

    // The program line the error was found on (1 for the first line of the text; 0 while not
    // known) and that line's text.
    void SetLine(std::size_t number, const QString& text);
    std::size_t LineNumber() const { return m_lineNumber; }
    const QString& LineText() const { return m_lineText; }

    // The log text of an arc that cannot be built, in English whatever the interface's
    // language (the log is read by whoever supports the user); the reason follows it.
    static QString ArcMessage();
    // The word of a NotANumber error; the chain of a Chain error; the code of a Code error.
    const QString& Word() const { return m_word; }
    // Why a Chain error's chain cannot be solved.
    const QString& Reason() const { return m_reason; }
    // The bound of a TooManyLines error, in lines and in seconds of machining.
    double LineBound() const { return m_lineBound; }
    double SecondsBound() const { return m_secondsBound; }

private:
    Kind m_kind;
    ArcReason m_arcReason = ArcReason::None;
    CodeReason m_codeReason = CodeReason::None;
    double m_radius = 0;
    double m_chord = 0;
    int m_plane = 17;
    std::size_t m_lineNumber = 0;
    QString m_lineText;
    QString m_word;
    QString m_reason;
    double m_lineBound = 0;
    double m_secondsBound = 0;
};

// How far a chord may exceed the diameter and still count as a half circle: endpoints and radius
// written with three decimals put the chord up to about 0.0015 over 2R.
constexpr double kArcChordTolerance = 0.002;

// The largest distance an arc's points may leave the true arc between two of them.
constexpr double kArcChordError = 0.005;

// Points of a radius-form arc in the X-Y plane from start to end, Z moving linearly: from the
// start point on, one point per unit of arc length, closer where a unit step would leave the arc
// by more than kArcChordError (small radii), then the end point itself. The centre is the one
// that makes the sweep run clockwise or counter-clockwise as asked and shorter than a half
// circle for a positive radius. Throws ConversionError (Arc) when the chord is longer than the
// diameter by more than kArcChordTolerance, or the radius is negative or not a number; throws
// ConversionError (TooManyPoints) when the arc would make more than maxPoints points.
std::vector<SbVec3f> InterpolateArc(const SbVec3f& start, const SbVec3f& end, double radius,
                                    bool clockwise, std::size_t maxPoints);

} // namespace HandleIsoCode
