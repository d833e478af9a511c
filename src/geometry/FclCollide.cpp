// The one translation unit that instantiates FCL's float narrow phase (contact and distance). At
// -O3, GCC 12 reports -Wmaybe-uninitialized inside FCL's convex/half-space routine (a false
// positive in the library's header, not in our code); keeping the instantiation here lets the
// build silence exactly that warning for this file only (see CMakeLists.txt) and keep it
// everywhere else.
#include "CollisionObjectBuilder.h"

#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/distance.h>

#include <algorithm>

bool CollisionObjectBuilder::Collide(const fcl::CollisionObjectf* a,
                                     const fcl::CollisionObjectf* b,
                                     const fcl::CollisionRequestf& request,
                                     fcl::CollisionResultf& result)
{
    return fcl::collide(a, b, request, result) > 0;
}

float CollisionObjectBuilder::Distance(const fcl::CollisionObjectf* a,
                                       const fcl::CollisionObjectf* b)
{
    const fcl::DistanceRequestf request;
    fcl::DistanceResultf result;
    // Objects that cross report a negative distance; they are as close as can be.
    return std::max(0.0f, fcl::distance(a, b, request, result));
}
