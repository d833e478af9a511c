// The one translation unit that instantiates FCL's float narrow phase. At -O3, GCC 12 reports
// -Wmaybe-uninitialized inside FCL's convex/half-space routine (a false positive in the library's
// header, not in our code); keeping the instantiation here lets the build silence exactly that
// warning for this file only (see CMakeLists.txt) and keep it everywhere else.
#include "CollisionObjectBuilder.h"

#include <fcl/narrowphase/collision.h>

bool CollisionObjectBuilder::Collide(const fcl::CollisionObjectf* a,
                                     const fcl::CollisionObjectf* b,
                                     const fcl::CollisionRequestf& request,
                                     fcl::CollisionResultf& result)
{
    return fcl::collide(a, b, request, result) > 0;
}
