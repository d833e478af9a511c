#pragma once
// One timing algorithm: gives one piece of the path (rest to rest) its time law. The planner
// owns one timer per trajectory and hands it the pieces in order.

#include "Path.h"
#include "Timeline.h"

namespace KMX {

class PieceTimer
{
public:
    virtual ~PieceTimer() = default;
    // Appends the phases of the piece to the timeline and returns the piece's duration.
    virtual double Time(const Path& path, const Piece& piece, Timeline& timeline) = 0;
    // Grid points used so far (0 for algorithms without a grid).
    virtual std::size_t GridPoints() const { return 0; }
};

} // namespace KMX
