#include "ExtractAxisValues.h"

#include "AuxiliaryAxis.h"
#include "readConfig.h"

#include <QStringView>

#include <charconv>
#include <string>

namespace {

bool isNumberChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
}

std::optional<double> parseRun(const char* begin, const char* end)
{
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

qsizetype findName(QStringView line, const QString& name)
{
    if (name.size() == 1)
        return line.indexOf(name.at(0));
    return line.indexOf(QStringView(name));
}

} // namespace

// std::from_chars is exact and ignores the process locale, which the application sets.
std::optional<double> LeadingNumberRun(QStringView text)
{
    char run[48];
    int length = 0;
    for (const QChar c : text) {
        if (!isNumberChar(c.unicode()))
            break;
        if (length == int(sizeof run)) {
            std::string longRun(run, run + length);
            for (const QChar rest : text.mid(length)) {
                if (!isNumberChar(rest.unicode()))
                    break;
                longRun += char(rest.unicode());
            }
            return parseRun(longRun.data(), longRun.data() + longRun.size());
        }
        run[length++] = char(c.unicode());
    }
    return parseRun(run, run + length);
}

WaypointList ExtractAxisValuesFromIsoCode(const QString& chain, const QString& code,
                                          const std::shared_ptr<AuxiliaryAxis>& auxiliaryAxis)
{
    const QStringList names =
        AxisValueColumns(*ConfigReader::getInstance(), chain, auxiliaryAxis.get());
    return ExtractAxisValues(names, code);
}

QStringList AxisValueColumns(const ConfigReader& config, const QString& chain,
                             const AuxiliaryAxis* auxiliaryAxis)
{
    QStringList names;
    const QMap<int, QChar> axes = config.GetAxisMap(chain, false);
    for (const QChar letter : axes)
        names.append(QString(letter));
    if (auxiliaryAxis)
        names.append(auxiliaryAxis->Name);
    return names;
}

WaypointList ExtractAxisValues(const QStringList& names, const QString& code)
{
    WaypointList rows;
    rows.reserve(std::size_t(code.count(QLatin1Char('\n'))));
    WaypointRow current(std::size_t(names.size()), 0.0);
    const QStringView text(code);
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const QStringView line = text.mid(start, end - start);
        start = end + 1;
        if (line.isEmpty())
            continue;
        for (int i = 0; i < names.size(); ++i) {
            const qsizetype at = findName(line, names[i]);
            if (at >= 0)
                current[std::size_t(i)] =
                    LeadingNumberRun(line.mid(at + names[i].size())).value_or(0.0);
        }
        rows.push_back(current);
    }
    return rows;
}

double LastFeedOfIsoCode(const QString& code)
{
    const QStringView text(code);
    for (qsizetype at = text.lastIndexOf(QLatin1Char('F')); at >= 0;
         at = at > 0 ? text.lastIndexOf(QLatin1Char('F'), at - 1) : -1) {
        if (const std::optional<double> feed = LeadingNumberRun(text.mid(at + 1)))
            return *feed;
    }
    return 0.0;
}
