#pragma once
// What the benchmarks share: a log handler that lets only their figures reach the output, and the
// one numeric option each takes.
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace BenchSupport {

// Only the figures go out; the program's log lines would interleave with them.
inline void QuietLog(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The positive number given as "<name> N" or "<name>=N", or fallback without one; anything else
// prints the usage and ends the process.
inline int PositiveOption(int argc, char** argv, const char* name, int fallback)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        const char* text = argv[i];
        if (std::strcmp(text, name) == 0 && i + 1 < argc)
            text = argv[++i];
        else if (std::strncmp(text, name, length) == 0 && text[length] == '=')
            text += length + 1;
        const int value = std::atoi(text);
        if (value > 0)
            return value;
        std::fprintf(stderr, "usage: %s [%s N]\n", argv[0], name);
        std::exit(2);
    }
    return fallback;
}

} // namespace BenchSupport
