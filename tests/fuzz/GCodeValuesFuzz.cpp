// Arbitrary bytes as G-code text read back into axis values (and rounded at its corners), and as
// raw doubles written with our fast number texts, which must equal Qt's.
#include "CornerSmoother.h"
#include "ExtractAxisValues.h"
#include "NumberFormat.h"
#include "multiThreadedTimeOptimal.h" // the smoothing threshold

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Aborts instead of using assert, so the checks also hold in builds that define NDEBUG.
void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Counts the rows to expect: "a\n\nb\n" splits into four pieces, two of them empty, which gives 2.
// A line holding only blanks still counts.
int nonEmptyLines(const QString& code)
{
    int count = 0;
    for (const QStringRef& line : code.splitRef(QLatin1Char('\n')))
        count += line.isEmpty() ? 0 : 1;
    return count;
}

// Each line that is not empty must give exactly one row, with one value for each of the six names,
// whatever the line says.
void checkValues(const QString& code)
{
    const QStringList names = {"X", "Y", "Z", "C", "A", "UA"};
    const WaypointList rows = ExtractAxisValues(names, code);
    require(int(rows.size()) == nonEmptyLines(code));
    for (const WaypointRow& row : rows)
        require(row.size() == std::size_t(names.size()));
    LastFeedOfIsoCode(code);

    // Only the first 200 rows are smoothed, which bounds the time. Smoothing may add rows but must
    // not lose any or change their width.
    WaypointList head(rows.begin(), rows.begin() + std::min<std::size_t>(rows.size(), 200));
    const WaypointList smooth = CornerSmoother(kSmoothingCornerThreshold).Smooth(head);
    require(smooth.size() >= head.size());
    for (const WaypointRow& row : smooth)
        require(row.size() == std::size_t(names.size()));
}

void checkNumbers(const uint8_t* data, size_t size)
{
    // Takes whole doubles only: 20 bytes give two, and the last four are ignored.
    for (size_t at = 0; at + sizeof(double) <= size; at += sizeof(double)) {
        double value = 0;
        // Copied because the input need not be aligned for a double. Any bit pattern can result,
        // NaN and infinities included.
        std::memcpy(&value, data + at, sizeof value);
        // The value's own first byte also sets the decimals, 0 to 9: a byte of 43 gives 3.
        const int decimals = data[at] % 10;
        require(NumberFormat::Fixed(value, decimals) == QString::number(value, 'f', decimals));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler(quiet);
    checkValues(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)));
    // The same bytes serve again as numbers, at most 32 of them.
    checkNumbers(data, std::min<size_t>(size, 256));
    return 0;
}
