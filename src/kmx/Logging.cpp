/*
 * Keeps one process-wide atomic threshold, Error until changed, and writes messages at or above it
 * to standard error.
 */
#include "Kinemaflux.h"
#include "Logging.h"

#include <atomic>
#include <cstdio>

namespace KMX {

namespace {
std::atomic<int> g_level{int(LogLevel::Error)};
std::atomic<bool> g_initialized{false};
} // namespace

void SetLoggerLevel(const std::string& level)
{
    static const std::map<std::string, LogLevel> levels = {
        {"trace", LogLevel::Trace}, {"debug", LogLevel::Debug},       {"info", LogLevel::Info},
        {"warn", LogLevel::Warn},   {"warning", LogLevel::Warn},      {"error", LogLevel::Error},
        {"critical", LogLevel::Critical}, {"off", LogLevel::Off}};
    const auto found = levels.find(level);
    // An unknown name, "WARN" included since case counts, leaves the current level as it was.
    if (found != levels.end())
        g_level = int(found->second);
}

void Initialize(const std::string& /*language*/)
{
    g_initialized = true;
}

bool IsLogged(LogLevel level)
{
    // Relies on the enum's rising order: at Warn (3), Error (4) passes and Info (2) does not.
    return int(level) >= g_level.load();
}

void Log(LogLevel level, const std::string& text)
{
    if (IsLogged(level))
        std::fprintf(stderr, "[kmx] %s\n", text.c_str());
}

} // namespace KMX
