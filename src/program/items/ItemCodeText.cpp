/*
 * Stateless text helpers: some split, scan or test a string directly, while the counting,
 * resampling and stage conversion hand their arguments on to functions declared elsewhere.
 */
#include "ItemCodeText.h"

#include "AuxiliaryAxis.h"
#include "AxisValueRows.h"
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
        // The loop condition keeps end - 1 at 0 or more; -1 would make Qt search from the last
        // character again. For "a\nb\n\n" end goes 5, 4, 3, and then "b" is returned from position
        // 2.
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
    return ::CountLineFeeds(QStringView(text));
}

QString Resampled(const QString& text, const QString& chain,
                  const std::shared_ptr<AuxiliaryAxis>& auxiliaryAxis, bool smoothing)
{
    return TimeOptimalIsoCode(text, chain, auxiliaryAxis, 1.0, smoothing);
}

QList<QList<int>> StagesOf(const VESK::AxisStages& stages)
{
    return VESK::StageLists(stages);
}

// Two points in a row are refused anywhere in the name: "a..b" fails, "a.b" passes.
bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String(".."));
}

} // namespace ItemCodeText
