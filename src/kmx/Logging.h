#pragma once
#include <string>

namespace KMX {

enum class LogLevel { Trace, Debug, Info, Warn, Error, Critical, Off };

bool IsLogged(LogLevel level);
// Writes one line to standard error when the level is enabled.
void Log(LogLevel level, const std::string& text);

} // namespace KMX
