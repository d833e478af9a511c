#pragma once
// Reads the caller's option map into Settings, refusing anything it cannot honour: a missing
// or mistyped option, an unknown algorithm or path type, a limit that is not a positive finite
// number, a limit list that does not match the number of columns.

#include "Kinemaflux.h"
#include "Settings.h"

#include <string>

namespace KMX {

// True and settings filled when the options are usable for waypoints of `columns` values;
// otherwise false with the reason in `error`.
bool ParseOptions(const Options& options, std::size_t columns, Settings& settings,
                  std::string& error);

} // namespace KMX
