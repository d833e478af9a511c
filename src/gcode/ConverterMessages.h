#pragma once
#include <QPair>
#include <QSet>
#include <QString>

#include <cstddef>
#include <vector>

namespace HandleIsoCode {

class ConversionError;

// What the G-code converter tells the user and the log. Every box goes through the prompt facade
// with its texts from the interface-language group "GCodeConverter"; each function shows one
// box, so a conversion that calls one of them once tells the user once. The subject names what
// was converted (an item of the job, as the user knows it); it goes with a gathered message.
namespace ConverterMessages {

// Where a converted text stands in the file it came from, so that a message names a line of it
// as an editor numbers the file.
struct TextPlace
{
    QString file; // the file's name as the user knows it; empty for a text of no file
    // The file's line (1 for the first) of the text's first line, every line after it being the
    // file's next; 0 when the text does not stand so in a file (typed, or edited since).
    std::size_t firstLine = 0;

    bool InFile() const { return !file.isEmpty() && firstLine > 0; }
};

// The message's line about a program line: number is its line in the converted text (1 for the
// first, every line counted), lineText what it holds. Within a file it names the file's line
// ("Line 24 of OP20.nc"), with the text's own line beside it when the text begins further down
// the file; otherwise the text's line, as the ISO editor holds the text.
QString LineMessage(std::size_t number, const QString& lineText, const TextPlace& place);

// The program could not be converted at all (an arc that does not fit its radius, limits
// exceeded): critical box and warning log line with the details. The message shown.
QString ConversionFailed(const ConversionError& error, const QString& subject = QString(),
                         const TextPlace& place = TextPlace());

// A run of constant feed could not be resampled: the time-optimal code is left empty. The
// message shown.
QString TimeOptimalFailed(const QString& subject = QString());

// Another reason why an item made no code (its program moves nothing, its path cannot be made):
// told as a failed conversion is, a critical box or gathered.
void ItemFailed(const QString& message, const QString& subject = QString());

// The work-plane offset was not applied because the rotary axes move during the program.
void OffsetRefused(const QString& subject = QString());

// The program asks for cutter radius compensation (code: "G41" or "G42"), which the path is
// converted without.
void CompensationIgnored(const QString& code, const QString& subject = QString());

// The program selects a work offset other than the coordinate system the item belongs to: the
// path is placed in the item's system, as the user chose it.
void WorkOffsetOfTheItem(const QString& code, const QString& system,
                         const QString& subject = QString());

// The mirror angle was not applied because the chain has no fourth and fifth axes.
void MirrorNotApplied(const QString& chain, const QString& subject = QString());

// While one lives, the messages above are kept instead of shown, each with its subject: a job
// being read converts all its items, and a box for each failed item, one after the other at
// every open, would bury the user; the reader shows what was gathered together, once. Made on
// the GUI thread; the conversions it gathers from may run on other threads meanwhile. The
// innermost of nested ones gathers.
class Gathering
{
public:
    Gathering();
    ~Gathering();
    Gathering(const Gathering&) = delete;
    Gathering& operator=(const Gathering&) = delete;

    struct Message
    {
        QString subject;
        QString text;
        bool failure = false; // the conversion made no code (otherwise a warning)
    };
    // The messages gathered so far, in the order they came (one of the same subject and text
    // kept once); they are then forgotten.
    std::vector<Message> Take();
    // Keeps one message (the messages above, under the gathering's guard).
    void Keep(Message message);

private:
    Gathering* m_outer = nullptr;
    std::vector<Message> m_messages;
    // Subject and text of each message kept: a job of many failing items gathers thousands.
    QSet<QPair<QString, QString>> m_kept;
};

} // namespace ConverterMessages
} // namespace HandleIsoCode
