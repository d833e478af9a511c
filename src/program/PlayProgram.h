#pragma once
#include <QString>
#include <QVector>

class UserTopItem;

namespace VESK {
class PostProcessorConfigulation;
}

// The code-line player's program of whole top items, as the built-in post-processor makes it:
// one segment per top item, joined in order, each followed by a line feed. A segment is the
// concatenation of its chain groups (consecutive checked items of one chain, or one group per
// chain when the configuration's MultiChain is 1). A group starts at the chain's header with
// the staged entry moves, starts its spindle (a tool change where the spindle has a changer),
// then for every item its lead-in joined to where the machine is, resampled, and its code, with
// a tool change through the home position where the tool differs; it ends with the lead-out
// joined to the chain's tail through the staged exit moves, and stops the spindle.
namespace PlayProgram {

QString Build(const QVector<UserTopItem*>& topItems,
              const VESK::PostProcessorConfigulation& configulation);

} // namespace PlayProgram
