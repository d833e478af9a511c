/*
 * Searches and checks program text held as one long string, and hands text to the time-optimal
 * resampling. The functions share no state. FirstLine and LastLine copy only the line they return,
 * where NonEmptyLines splits the whole text into a list.
 */
#include "ItemCodeText.h"

#include "AuxiliaryAxis.h"
#include "multiThreadedTimeOptimal.h"


namespace ItemCodeText {

QStringList NonEmptyLines(const QString& text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString FirstLine(const QString& text)
{
    int start = 0;
    while (start < text.size()) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        // An empty line has end equal to start and is passed over: for "\n\nG1\nG2" the search
        // starts at 0, 1 and 2 and returns "G1".
        if (end > start)
            return text.mid(start, end - start);
        start = end + 1;
    }
    return QString();
}

QString LastLine(const QString& text)
{
    int end = text.size();
    while (end > 0) {
        // The search goes backwards from end, which stands one past the candidate line: for
        // "G1\nG2\n\n" it is 7, 6 and then 5, which gives "G2".
        const int feed = text.lastIndexOf(QLatin1Char('\n'), end - 1);
        const int start = feed + 1;
        if (end > start)
            return text.mid(start, end - start);
        end = feed < 0 ? 0 : feed;
    }
    return QString();
}

qsizetype CountLineFeeds(const QString& text)
{
    // A plain sum over the UTF-16 units, which the compiler counts many at a time (std::count
    // is not vectorised here and takes several times longer on a text of millions of lines).
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const int size = text.size();
    unsigned count = 0;
    for (int i = 0; i < size; ++i)
        count += units[i] == u'\n';
    return qsizetype(count);
}

QString Resampled(const QString& text, const QString& chain,
                  const std::shared_ptr<AuxiliaryAxis>& auxiliaryAxis, bool smoothing)
{
    return TimeOptimalIsoCode(text, chain, auxiliaryAxis, 1.0, smoothing);
}

QList<QList<int>> StagesOf(const VESK::AxisStages& stages)
{
    QList<QList<int>> groups;
    for (const QVector<int>& stage : stages)
        groups.append(QList<int>(stage.begin(), stage.end()));
    return groups;
}

bool IsPlainFileName(const QString& name)
{
    // Two dots are refused anywhere in the name, so "a..b.nc" fails just as "../b.nc" does.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String(".."));
}

} // namespace ItemCodeText
