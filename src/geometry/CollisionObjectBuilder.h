#pragma once
#include <Inventor/SbLinear.h>
#include <Inventor/SbName.h>

#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/math/bv/OBBRSS.h>
#include <fcl/narrowphase/collision_object.h>
#include <fcl/narrowphase/collision_request.h>
#include <fcl/narrowphase/collision_result.h>

#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

class SoIndexedFaceSet;

// The bounding-volume hierarchy of one rigid body's triangle mesh.
using CollisionModel = fcl::BVHModel<fcl::OBBRSSf>;

// Frees a collision object together with the name list it carries as user data.
struct CollisionObjectDeleter
{
    void operator()(fcl::CollisionObjectf* object) const;
};

// The owner's handle of a collision object. Scene nodes hold one per body; everything else
// (collision groups, checks) borrows the raw pointer.
using CollisionObjectPtr = std::unique_ptr<fcl::CollisionObjectf, CollisionObjectDeleter>;

// Builds the collision objects of the scene's bodies from their triangle meshes. The hierarchy
// is built once per mesh; afterwards the owner only moves the object (Place).
//
// User data: every object made here carries a heap QStringList (the names of its node and of the
// node's ancestors, topmost first), owned by the object: SetNamePath replaces it, the deleter of
// CollisionObjectPtr frees it. Nothing else may set an object's user data.
class CollisionObjectBuilder
{
public:
    // The hierarchy of a mesh; empty (after a log line) when the mesh is empty or FCL refuses it.
    static std::shared_ptr<CollisionModel> createCollisionModel(
        const std::vector<Eigen::Vector3f>& vertices, const std::vector<fcl::Triangle>& triangles,
        const SbName& name);

    // The object of a face set whose coordinates are in its vertex-property node; null (after a
    // log line) when it has none or the mesh is empty.
    static CollisionObjectPtr createCollisionObject(SoIndexedFaceSet* faceSet, const SbName& name,
                                                    const fcl::Transform3f& transform);

    // The same from a vertex list and a coordinate index in face-set form.
    static CollisionObjectPtr createCollisionObject(const QVector<SbVec3f>& vertices,
                                                    const QVector<int>& coordIndex,
                                                    const SbName& name,
                                                    const fcl::Transform3f& transform);

    // Sets the transform and brings the world bounding box up to date.
    static void Place(fcl::CollisionObjectf* object, const fcl::Transform3f& transform);

    // Replaces the name list an object carries (frees the old one).
    static void SetNamePath(fcl::CollisionObjectf* object, const QStringList& path);

    // The name list an object carries (empty for a null object).
    static QStringList NamePath(const fcl::CollisionObjectf* object);

    // FCL's narrow-phase test of two placed objects; true when they touch. Every contact test of
    // the program goes through here (see FclCollide.cpp for why).
    static bool Collide(const fcl::CollisionObjectf* a, const fcl::CollisionObjectf* b,
                        const fcl::CollisionRequestf& request, fcl::CollisionResultf& result);

    // FCL's distance between the surfaces of two placed objects: 0 when they touch or cross,
    // never less. The search is exact (no relative or absolute error allowed), so a body may move
    // that far towards the other without reaching it.
    static float Distance(const fcl::CollisionObjectf* a, const fcl::CollisionObjectf* b);

    // Triangles of a coordinate index in face-set form: faces are ended by -1 (a last face may
    // lack it); faces without exactly three corners, or with a corner outside the vertex list,
    // are skipped.
    static std::vector<fcl::Triangle> TrianglesOf(const int32_t* coordIndex, int count,
                                                  int vertexCount);
};

// The solid of revolution of a profile about the Z axis: one ring of 19 vertices per profile
// point (0 to 360 degrees in steps of 20, the last equal to the first), two triangles per step
// between neighbouring rings, shrunk by 1 % about the centroid so that a tool never touches the
// holder it sits in. Both output lists are emptied first.
void CreateRevolvedMesh(const QVector<SbVec3f>& profile, QVector<SbVec3f>& vertices,
                        QVector<int>& coordIndex);
