#pragma once
#include <QString>
#include <QStringView>

#include <optional>

// The machine's dwell command (the user command "delay" of the machine description, for example
// "G4 P2") and the dwell lines written from it. Its time is the number at its end that follows
// an address letter (P2, X1.5; a G or M number is no time): the program counts it in seconds, so
// the shipped machines' "G4 P2" waits two seconds. A plain value object.
class DwellCommand
{
public:
    explicit DwellCommand(const QString& command = QString());

    const QString& Command() const { return m_command; }
    // Whether the command holds a time.
    bool HasTime() const { return m_hasTime; }
    // The time of one dwell, in seconds (0 without a time).
    double Seconds() const { return m_seconds; }

    // The dwell of count dwells of the command: for a file, one line of their summed time (the
    // command itself for one dwell); otherwise, and for a command without a time, the command
    // count times. Every line ends with a line feed; count 0 gives nothing.
    QString Lines(int count, bool summed) const;

    // When the line starts with the command's text before its time, then a time: that time in
    // seconds, and where the number ends in end. Nothing for a command without a time.
    std::optional<double> SecondsAtStart(QStringView line, qsizetype* end = nullptr) const;

private:
    QString m_command;
    QString m_prefix; // the text before the time ("G4 P")
    QString m_suffix; // the text after it (")" of "(DLY,2)", mostly nothing)
    int m_decimals = 0;
    double m_seconds = 0;
    bool m_hasTime = false;
};
