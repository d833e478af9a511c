/*
 * Turns triangle meshes into FCL collision objects, each with a bounding-volume hierarchy and a
 * heap-allocated name list in its user-data slot. A mesh arrives as a face set or as plain lists;
 * TrianglesOf reduces the coordinate index to triangles, createCollisionModel builds the
 * hierarchy, and wrap puts the result under the owning handle. During the build the fitter boxes a
 * node and keeps the split value found on the way, which the splitter takes over when asked about
 * that same node next. A mesh without triangles ends in a log line and an empty result.
 */
#include "CollisionObjectBuilder.h"

#include "LanguageReader.h"

#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <Eigen/Eigenvalues>

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString builderText(const char* key)
{
    return VESK::Tr(QStringLiteral("CollisionObjectBuilder"), QString::fromLatin1(key));
}

void logEmptyMesh(const SbName& name)
{
    qDebug() << builderText("Title") << "\tName" << name.getString()
             << builderText("VerticeIsEmptyErrorMsg");
}

// A count of 0 gives an empty list, which createCollisionModel turns away.
std::vector<Eigen::Vector3f> toEigen(const SbVec3f* points, int count)
{
    std::vector<Eigen::Vector3f> result;
    result.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        result.emplace_back(points[i][0], points[i][1], points[i][2]);
    return result;
}

CollisionObjectPtr wrap(const std::shared_ptr<CollisionModel>& model, const SbName& name,
                        const fcl::Transform3f& transform)
{
    CollisionObjectPtr object(new fcl::CollisionObjectf(model, transform));
    // FCL leaves the user-data slot of a new object uninitialised.
    object->setUserData(nullptr);
    // SetNamePath deletes whatever the slot holds, so the slot must be null by now. The list
    // starts with this one name; a longer path needs another SetNamePath call.
    CollisionObjectBuilder::SetNamePath(object.get(),
                                        {QString::fromUtf8(name.getString())});
    return object;
}

// Fits the oriented boxes of the hierarchy. FCL's own fitter spends most of a large model's build
// in a Jacobi eigen solver run on every node (two million for a million triangles) and in a
// rectangle fit that collision queries never read. This one gives every node a box that holds
// all its triangles (so queries stay exact): the triangle's own frame for a leaf, the principal
// axes of (at most 256 sampled) triangles otherwise, found by Eigen's closed-form solver; the
// swept rectangle is the box's middle section. The same pass that measures the box also finds
// the mean of the triangles' centres along the box's first axis, where FCL's default rule splits
// the node next (ObbRssSplitter).
class ObbRssFitter final : public fcl::detail::BVFitterBase<fcl::OBBRSSf>
{
public:
    // Only borrows the arrays: they must stay in place for as long as fit is called.
    void set(Eigen::Vector3f* vertices, fcl::Triangle* triangles, fcl::BVHModelType) override
    {
        m_vertices = vertices;
        m_triangles = triangles;
    }
    // The second vertex list is ignored, so the boxes cover only the positions in the first one.
    void set(Eigen::Vector3f* vertices, Eigen::Vector3f*, fcl::Triangle* triangles,
             fcl::BVHModelType type) override
    {
        set(vertices, triangles, type);
    }
    void clear() override
    {
        m_vertices = nullptr;
        m_triangles = nullptr;
    }

    fcl::OBBRSSf fit(unsigned int* primitives, int count) override
    {
        const Eigen::Matrix3f axis =
            count == 1 ? triangleFrame(m_triangles[primitives[0]]) : principalAxes(primitives, count);
        // The limits start inside out, so the first corner measured replaces both.
        Eigen::Vector3f lo = Eigen::Vector3f::Constant(std::numeric_limits<float>::max());
        Eigen::Vector3f hi = -lo;
        const Eigen::Vector3f a0 = axis.col(0), a1 = axis.col(1), a2 = axis.col(2);
        // Summed in double, because a large node adds up millions of float projections.
        double along = 0;
        for (int i = 0; i < count; ++i) {
            const fcl::Triangle& t = m_triangles[primitives[i]];
            for (int k = 0; k < 3; ++k) {
                const Eigen::Vector3f& p = m_vertices[t[k]];
                const Eigen::Vector3f q(a0.dot(p), a1.dot(p), a2.dot(p));
                lo = lo.cwiseMin(q);
                hi = hi.cwiseMax(q);
                along += q.x();
            }
        }
        // Dividing the sum over all corners by three per triangle gives the mean of the centres.
        // Corners at 0, 3, 0 and 6, 9, 6 along the axis sum to 24, and 24 / 6 = 4, the mean of the
        // centres 1 and 7.
        m_split = {primitives, count, a0, float(along / (3.0 * count))};
        fcl::OBBRSSf bv;
        const Eigen::Vector3f middle = (lo + hi) * 0.5f;
        const Eigen::Vector3f extent = (hi - lo) * 0.5f;
        bv.obb.axis = axis;
        // The limits were measured in the box's own frame; multiplying by the axes takes the
        // centre back to the model's frame.
        bv.obb.To = axis * middle;
        bv.obb.extent = extent;
        bv.rss.axis = axis;
        // The rectangle is placed by its corner and has full side lengths, while the box has a
        // centre and half sizes. Limits (0, 0, 0) and (4, 2, 1) give a box centre of (2, 1, 0.5)
        // and a 4 by 2 rectangle from (0, 0, 0.5) with radius 0.5, which reaches both faces of the
        // box.
        bv.rss.To = axis * Eigen::Vector3f(lo.x(), lo.y(), middle.z());
        bv.rss.l[0] = 2 * extent.x();
        bv.rss.l[1] = 2 * extent.y();
        bv.rss.r = extent.z();
        return bv;
    }

private:
    // Longest edge, in-plane normal to it, triangle normal.
    Eigen::Matrix3f triangleFrame(const fcl::Triangle& t) const
    {
        const Eigen::Vector3f& a = m_vertices[t[0]];
        const Eigen::Vector3f& b = m_vertices[t[1]];
        const Eigen::Vector3f& c = m_vertices[t[2]];
        const Eigen::Vector3f edges[3] = {b - a, c - b, a - c};
        const Eigen::Vector3f* longest = std::max_element(
            edges, edges + 3, [](const Eigen::Vector3f& x, const Eigen::Vector3f& y) {
                return x.squaredNorm() < y.squaredNorm();
            });
        // The last edge runs from c to a, so its negative makes this the cross product of b - a
        // and c - a.
        const Eigen::Vector3f normal = edges[0].cross(-edges[2]);
        Eigen::Matrix3f axis = Eigen::Matrix3f::Identity();
        // A triangle collapsed to a line or a point has no usable normal and keeps the identity
        // axes. Its box is looser but still holds it, since fit measures the corners along
        // whatever orthonormal axes it gets.
        if (longest->squaredNorm() > 0 && normal.squaredNorm() > 0) {
            axis.col(0) = longest->normalized();
            axis.col(2) = normal.normalized();
            // Normal cross edge, in this order, makes the frame right-handed.
            axis.col(1) = axis.col(2).cross(axis.col(0));
        }
        return axis;
    }

    // Largest, middle, then the right-handed third principal axis of the triangles' corners.
    Eigen::Matrix3f principalAxes(const unsigned int* primitives, int count) const
    {
        // Integer division: below 512 triangles the step is 1 and every one is read; 1000
        // triangles give a step of 3 and 334 samples. Sampling affects only how tight the box is,
        // because fit measures all the triangles afterwards.
        const int step = std::max(1, count / 256);
        Eigen::Vector3d sum = Eigen::Vector3d::Zero();
        Eigen::Matrix3d squares = Eigen::Matrix3d::Zero();
        int used = 0;
        for (int i = 0; i < count; i += step, ++used) {
            const fcl::Triangle& t = m_triangles[primitives[i]];
            for (int k = 0; k < 3; ++k) {
                const Eigen::Vector3d p = m_vertices[t[k]].cast<double>();
                sum += p;
                squares.noalias() += p * p.transpose();
            }
        }
        const double n = 3.0 * used;
        const Eigen::Vector3d mean = sum / n;
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver;
        // Covariance as the mean of the squares minus the square of the mean. For a mesh far from
        // the origin both terms are large and nearly equal, so this needs double precision.
        solver.computeDirect(squares / n - mean * mean.transpose());
        // Eigen sorts the eigenvalues in increasing order, so column 2 belongs to the largest
        // spread.
        Eigen::Vector3d first = solver.eigenvectors().col(2);
        Eigen::Vector3d second = solver.eigenvectors().col(1);
        // Takes out what is left of the first axis in the second, as the closed-form solver can
        // return slightly skewed vectors when eigenvalues lie close together.
        second -= first * first.dot(second);
        Eigen::Matrix3f axis = Eigen::Matrix3f::Identity();
        // Non-finite vectors, or a second axis that vanished because it was parallel to the first,
        // leave the identity axes in place.
        if (first.allFinite() && second.allFinite() && first.squaredNorm() > 0 &&
            second.squaredNorm() > 1e-20) {
            first.normalize();
            second.normalize();
            axis.col(0) = first.cast<float>();
            axis.col(1) = second.cast<float>();
            axis.col(2) = first.cross(second).cast<float>();
        }
        return axis;
    }

public:
    // The split rule of the node fitted last.
    struct Split
    {
        // Serves only to recognise the node by its address; it is not read through.
        const unsigned int* primitives = nullptr;
        int count = 0;
        Eigen::Vector3f axis = Eigen::Vector3f::UnitX();
        float value = 0;
    };
    const Split& LastSplit() const { return m_split; }

private:
    Eigen::Vector3f* m_vertices = nullptr;
    fcl::Triangle* m_triangles = nullptr;
    Split m_split;
};

// FCL's default split rule for these boxes (at the mean of the triangles' centres along the box's
// first axis), taken from the fit of the same node instead of another pass over its triangles.
class ObbRssSplitter final : public fcl::detail::BVSplitterBase<fcl::OBBRSSf>
{
public:
    // Must be given the same fitter instance the model fits with, or the kept split will not match
    // the nodes asked about.
    explicit ObbRssSplitter(std::shared_ptr<ObbRssFitter> fitter) : m_fitter(std::move(fitter)) {}

    void set(Eigen::Vector3f* vertices, fcl::Triangle* triangles, fcl::BVHModelType) override
    {
        m_vertices = vertices;
        m_triangles = triangles;
    }
    void computeRule(const fcl::OBBRSSf& bv, unsigned int* primitives, int count) override
    {
        const ObbRssFitter::Split& split = m_fitter->LastSplit();
        m_axis = bv.obb.axis.col(0);
        // The start address alone is not enough, since a node and its first child can begin at the
        // same place in the index list; the count tells them apart. Any mismatch falls through to
        // the full pass, which computes the same mean.
        if (split.primitives == primitives && split.count == count && split.axis == m_axis) {
            m_value = split.value;
            return;
        }
        double along = 0;
        for (int i = 0; i < count; ++i) {
            const fcl::Triangle& t = m_triangles[primitives[i]];
            along += m_axis.dot(m_vertices[t[0]] + m_vertices[t[1]] + m_vertices[t[2]]);
        }
        m_value = count > 0 ? float(along / (3.0 * count)) : 0.0f;
    }
    // A point exactly at the split value counts as not beyond it.
    bool apply(const Eigen::Vector3f& q) const override { return m_axis.dot(q) > m_value; }
    void clear() override
    {
        m_vertices = nullptr;
        m_triangles = nullptr;
    }

private:
    std::shared_ptr<ObbRssFitter> m_fitter;
    Eigen::Vector3f* m_vertices = nullptr;
    fcl::Triangle* m_triangles = nullptr;
    Eigen::Vector3f m_axis = Eigen::Vector3f::UnitX();
    float m_value = 0;
};

} // namespace

void CollisionObjectDeleter::operator()(fcl::CollisionObjectf* object) const
{
    if (!object)
        return;
    // The list goes first, because its address is known only through the object.
    delete static_cast<QStringList*>(object->getUserData());
    delete object;
}

std::shared_ptr<CollisionModel> CollisionObjectBuilder::createCollisionModel(
    const std::vector<Eigen::Vector3f>& vertices, const std::vector<fcl::Triangle>& triangles,
    const SbName& name)
{
    if (vertices.empty() || triangles.empty()) {
        logEmptyMesh(name);
        // FCL would refuse an empty model anyway (and say so on stderr).
        qDebug() << name.getString() << builderText("BuildErrorMsg");
        return {};
    }
    auto model = std::make_shared<CollisionModel>();
    auto fitter = std::make_shared<ObbRssFitter>();
    // Both must be in place before endModel, which is where FCL builds the hierarchy.
    model->bv_fitter = fitter;
    model->bv_splitter = std::make_shared<ObbRssSplitter>(fitter);
    // FCL requires this order of calls, and the chain stops at the first one that fails. The sizes
    // go in as triangles first, then vertices.
    const bool built =
        model->beginModel(int(triangles.size()), int(vertices.size())) == fcl::BVH_OK &&
        model->addSubModel(vertices, triangles) == fcl::BVH_OK &&
        model->endModel() == fcl::BVH_OK;
    if (!built) {
        qDebug() << name.getString() << builderText("BuildErrorMsg");
        return {};
    }
    return model;
}

CollisionObjectPtr CollisionObjectBuilder::createCollisionObject(
    SoIndexedFaceSet* faceSet, const SbName& name, const fcl::Transform3f& transform)
{
    auto* property = faceSet ? dynamic_cast<SoVertexProperty*>(faceSet->vertexProperty.getValue())
                             : nullptr;
    if (!property) {
        logEmptyMesh(name);
        return nullptr;
    }
    const int vertexCount = property->vertex.getNum();
    // With no vertices every corner is out of range, so the list comes back empty.
    std::vector<fcl::Triangle> triangles = TrianglesOf(
        faceSet->coordIndex.getValues(0), faceSet->coordIndex.getNum(), vertexCount);
    if (vertexCount == 0 || triangles.empty()) {
        logEmptyMesh(name);
        return nullptr;
    }
    auto model = createCollisionModel(toEigen(property->vertex.getValues(0), vertexCount),
                                      triangles, name);
    if (!model)
        return nullptr;
    return wrap(model, name, transform);
}

CollisionObjectPtr CollisionObjectBuilder::createCollisionObject(
    const QVector<SbVec3f>& vertices, const QVector<int>& coordIndex, const SbName& name,
    const fcl::Transform3f& transform)
{
    std::vector<fcl::Triangle> triangles =
        TrianglesOf(coordIndex.constData(), coordIndex.size(), vertices.size());
    if (vertices.isEmpty() || triangles.empty()) {
        qDebug() << "Vertices or Traiangles is empty.";
        return nullptr;
    }
    auto model =
        createCollisionModel(toEigen(vertices.constData(), vertices.size()), triangles, name);
    if (!model)
        return nullptr;
    return wrap(model, name, transform);
}

void CollisionObjectBuilder::Place(fcl::CollisionObjectf* object,
                                   const fcl::Transform3f& transform)
{
    if (!object)
        return;
    object->setTransform(transform);
    // Must follow setTransform, which leaves the old world box in place; a broad phase would
    // otherwise go by the previous position.
    object->computeAABB();
}

void CollisionObjectBuilder::SetNamePath(fcl::CollisionObjectf* object, const QStringList& path)
{
    if (!object)
        return;
    // The slot must hold null or a heap QStringList, as any other pointer would be deleted as one.
    delete static_cast<QStringList*>(object->getUserData());
    object->setUserData(new QStringList(path));
}

QStringList CollisionObjectBuilder::NamePath(const fcl::CollisionObjectf* object)
{
    if (!object || !object->getUserData())
        return {};
    // Returns a copy, so the result outlives the object and may be passed back to SetNamePath.
    return *static_cast<const QStringList*>(object->getUserData());
}

std::vector<fcl::Triangle> CollisionObjectBuilder::TrianglesOf(const int32_t* coordIndex,
                                                               int count, int vertexCount)
{
    std::vector<fcl::Triangle> triangles;
    // A triangle takes four entries: three corners and the -1.
    triangles.reserve(std::size_t(count / 4));
    int corners[3] = {0, 0, 0};
    int cornerCount = 0;
    bool valid = true;
    int skipped = 0;
    // Closes the current face and resets the state for the next. Two end marks in a row make a
    // face without corners, which is not counted as skipped.
    auto endFace = [&]() {
        if (cornerCount == 3 && valid)
            triangles.emplace_back(corners[0], corners[1], corners[2]);
        else if (cornerCount > 0)
            ++skipped;
        cornerCount = 0;
        valid = true;
    };
    for (int i = 0; i < count; ++i) {
        const int index = coordIndex[i];
        if (index < 0) {
            endFace();
            continue;
        }
        if (index >= vertexCount)
            valid = false;
        // Further corners are counted but not stored, so endFace sees that the face is no
        // triangle.
        if (cornerCount < 3)
            corners[cornerCount] = index;
        ++cornerCount;
    }
    // Closes a last face without an end mark. With 5 vertices, the index 0 1 2 -1 3 4 -1 0 1 9
    // gives one triangle and two skipped faces: one with two corners, and this last one, because 9
    // is out of range.
    endFace();
    if (skipped > 0)
        qDebug() << "Faces skipped (not triangles or corners outside the vertex list):" << skipped;
    return triangles;
}

void CreateRevolvedMesh(const QVector<SbVec3f>& profile, QVector<SbVec3f>& vertices,
                        QVector<int>& coordIndex)
{
    constexpr int kRing = 19; // 0, 20, ... 360 degrees
    vertices.clear();
    coordIndex.clear();
    vertices.reserve(profile.size() * kRing);
    // Each step adds two triangles of four entries, hence 8; the max keeps an empty profile from
    // asking for a negative size.
    coordIndex.reserve(std::max(0, profile.size() - 1) * (kRing - 1) * 8);

    for (const SbVec3f& p : profile) {
        for (int step = 0; step < kRing; ++step) {
            const double a = step * 20.0 * M_PI / 180.0;
            const float c = float(std::cos(a));
            const float s = float(std::sin(a));
            // Rotation about Z: the profile point (10, 0, 5) lands at about (9.40, 3.42, 5) after
            // one step.
            vertices.append(SbVec3f(c * p[0] - s * p[1], c * p[1] + s * p[0], p[2]));
        }
    }
    for (int i = 1; i < profile.size(); ++i) {
        const int lower = (i - 1) * kRing;
        const int upper = i * kRing;
        for (int k = 1; k < kRing; ++k) {
            // The two triangles share the diagonal from the upper ring's previous vertex to the
            // lower ring's current one. The first step between the first two rings gives 0 19 1
            // and 1 19 20.
            coordIndex << lower + k - 1 << upper + k - 1 << lower + k << -1;
            coordIndex << lower + k << upper + k - 1 << upper + k << -1;
        }
    }
    // An empty profile must stop here, before the division by the vertex count.
    if (vertices.isEmpty())
        return;
    SbVec3f centroid(0, 0, 0);
    for (const SbVec3f& v : vertices)
        centroid += v;
    centroid /= float(vertices.size());
    // A vertex 100 units from the centroid ends up 99 units from it.
    for (SbVec3f& v : vertices)
        v = centroid + 0.99f * (v - centroid);
}
