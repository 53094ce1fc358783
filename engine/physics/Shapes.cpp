// Bullet shapes from collider descriptions, with the object's scale baked in.
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/WorldInternal.h"

namespace eng {

namespace {

// Floor for sizes, so a zero size or scale still gives Bullet a shape with some thickness.
constexpr float kMinExtent = 1e-4f;
// Hulls get a thin margin: Bullet adds it outside the points.
constexpr float kHullMargin = 0.005f;

float maxAbs(Vec3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// Fills out with the hull's points, its face planes, a rough volume and a centroid. Returns false,
// leaving out.shape empty, when there are fewer than three vertices before or after the hull is
// computed.
bool buildHull(BuiltShape& out, const Mesh& mesh, Vec3 scale) {
    if (mesh.vertices.size() < 3) return false;
    std::vector<btScalar> pts;
    pts.reserve(mesh.vertices.size() * 3);
    for (const Vec3& v : mesh.vertices) {
        // The scale keeps its sign here, so a negative axis mirrors the hull.
        pts.push_back(v.x * scale.x);
        pts.push_back(v.y * scale.y);
        pts.push_back(v.z * scale.z);
    }
    btConvexHullComputer hull;
    // The stride is three scalars per point, and the two zeros ask for no shrinking of the hull.
    hull.compute(pts.data(), (int)(3 * sizeof(btScalar)), (int)mesh.vertices.size(), 0, 0);
    if (hull.vertices.size() < 3) return false;
    auto shape = std::make_unique<btConvexHullShape>();
    Vec3 lo(1e30f), hi(-1e30f), sum(0);
    for (int i = 0; i < hull.vertices.size(); ++i) {
        // Passing false puts off the bounds update, which is then done once after the loop instead
        // of once per point.
        shape->addPoint(hull.vertices[i], false);
        Vec3 p = toGlm(hull.vertices[i]);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        sum += p;
    }
    shape->recalcLocalAabb();
    shape->setMargin(kHullMargin);
    // Face planes for the inside test of ray origins, facing away from the centroid.
    btVector3 mid = toBt(sum / (float)hull.vertices.size());
    for (int f = 0; f < hull.faces.size(); ++f) {
        const btConvexHullComputer::Edge* e0 = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* e1 = e0->getNextEdgeOfFace();
        const btConvexHullComputer::Edge* e2 = e1->getNextEdgeOfFace();
        btVector3 a = hull.vertices[e0->getSourceVertex()];
        btVector3 b = hull.vertices[e1->getSourceVertex()];
        btVector3 c = hull.vertices[e2->getSourceVertex()];
        btVector3 n = (b - a).cross(c - a);
        // Three corners in a line give no usable normal, so such a face adds no plane.
        if (n.length2() < 1e-20f) continue;
        n.normalize();
        if (n.dot(mid - a) > 0) n = -n;
        // With w = -n·a, n·p + w is the signed distance from the face, negative inside. A face at
        // x = 2 facing +x stores w = -2, and a point at x = 1 gives -1.
        out.planes.push_back(btVector4(n.x(), n.y(), n.z(), -n.dot(a)));
    }
    // A flat hull has no inside; the planes then say nothing useful.
    Vec3 ext = hi - lo;
    // This is the volume of the bounding box, not of the hull. A flat 2 by 1 sheet counts as 2 * 1
    // * 1e-4.
    out.volume = std::max(ext.x, kMinExtent) * std::max(ext.y, kMinExtent) * std::max(ext.z, kMinExtent);
    out.centroid = sum / (float)hull.vertices.size();
    out.hull = true;
    out.shape = std::move(shape);
    return true;
}

// Copies the scaled vertices and valid triangles into out, then builds a Bullet mesh that points
// into those arrays. They must not be resized or freed while the shape lives.
bool buildTriangles(BuiltShape& out, const Mesh& mesh, Vec3 scale) {
    // Leftover indices that do not make a full triangle are dropped: 8 indices give 2 triangles.
    size_t tris = mesh.triangles.size() / 3;
    if (tris == 0 || mesh.vertices.empty()) return false;
    out.vertices.reserve(mesh.vertices.size() * 3);
    for (const Vec3& v : mesh.vertices) {
        out.vertices.push_back(v.x * scale.x);
        out.vertices.push_back(v.y * scale.y);
        out.vertices.push_back(v.z * scale.z);
    }
    int nv = (int)mesh.vertices.size();
    out.indices.reserve(tris * 3);
    for (size_t t = 0; t < tris; ++t) {
        int i0 = mesh.triangles[3 * t], i1 = mesh.triangles[3 * t + 1], i2 = mesh.triangles[3 * t + 2];
        // A triangle with an index out of range is skipped alone; the rest of the mesh is kept.
        if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= nv || i1 >= nv || i2 >= nv) continue;
        out.indices.push_back(i0);
        out.indices.push_back(i1);
        out.indices.push_back(i2);
    }
    if (out.indices.empty()) return false;
    btIndexedMesh im;
    im.m_numTriangles = (int)(out.indices.size() / 3);
    im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(out.indices.data());
    im.m_triangleIndexStride = 3 * sizeof(int);
    im.m_numVertices = nv;
    im.m_vertexBase = reinterpret_cast<const unsigned char*>(out.vertices.data());
    im.m_vertexStride = 3 * sizeof(btScalar);
    im.m_indexType = PHY_INTEGER;
    // The stride uses btScalar, so this type fits only when Bullet is built in single precision.
    im.m_vertexType = PHY_FLOAT;
    out.meshData = std::make_unique<btTriangleIndexVertexArray>();
    // Bullet copies the im descriptor, so it may be local, but not the arrays it points to.
    out.meshData->addIndexedMesh(im, PHY_INTEGER);
    // The shape keeps a plain pointer to meshData, so out must own both and drop the shape first.
    out.shape = std::make_unique<btBvhTriangleMeshShape>(out.meshData.get(), true);
    out.volume = 0;
    return true;
}

}  // namespace

// Gives the volume without building a shape. A box of size (1, 2, 3) at scale 2 gives 2 * 4 * 6 =
// 48; kinds other than box and sphere give 0.
float shapeVolume(const ShapeDesc& d, Vec3 scale) {
    Vec3 s = glm::abs(scale);
    switch (d.kind) {
        case ShapeDesc::Kind::Box: return std::fabs(d.size.x * s.x * d.size.y * s.y * d.size.z * s.z);
        case ShapeDesc::Kind::Sphere: {
            float r = d.radius * maxAbs(s);
            return 4.f / 3.f * math::kPi * r * r * r;
        }
        default: return 0;
    }
}

bool buildShape(BuiltShape& out, const ShapeDesc& d, Vec3 scale, bool forceHull) {
    // The shape goes first because it points to meshData, which in turn points into the vertex and
    // index arrays.
    out.shape.reset();
    out.meshData.reset();
    out.vertices.clear();
    out.indices.clear();
    out.planes.clear();
    // Description and scale are recorded before the checks, so they are set even when no shape can
    // be built.
    out.desc = d;
    out.scale = scale;
    out.hull = false;
    out.volume = 0;
    out.centroid = Vec3(0);
    // Nonsense numbers make no shape rather than poison Bullet.
    auto finite = [](Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (!finite(scale) || !finite(d.center) || !finite(d.size) || !std::isfinite(d.radius) ||
        !std::isfinite(d.height))
        return false;
    if (d.mesh)
        for (const Vec3& v : d.mesh->vertices)
            if (!finite(v)) return false;
    // The primitives use the size of the scale only; the mesh builders get the signed one.
    Vec3 s = glm::abs(scale);
    switch (d.kind) {
        case ShapeDesc::Kind::None: return false;
        case ShapeDesc::Kind::Box: {
            Vec3 half = glm::max(glm::abs(d.size) * s * 0.5f, Vec3(kMinExtent));
            auto box = std::make_unique<btBoxShape>(toBt(half));
            float minHalf = std::min({half.x, half.y, half.z});
            // Bullet keeps a box's margin inside its half extents, so a thin box needs a smaller
            // one. A smallest half extent of 0.1 gives 0.02, and from 0.2 upwards it is 0.04.
            box->setMargin(std::min(0.04f, minHalf * 0.2f));
            out.shape = std::move(box);
            out.volume = 8 * half.x * half.y * half.z;
            return true;
        }
        case ShapeDesc::Kind::Sphere: {
            float r = std::max(std::fabs(d.radius) * maxAbs(s), kMinExtent);
            out.shape = std::make_unique<btSphereShape>(r);
            out.volume = 4.f / 3.f * math::kPi * r * r * r;
            return true;
        }
        case ShapeDesc::Kind::Capsule: {
            int axis = std::clamp(d.direction, 0, 2);
            // The length follows the scale of the capsule's own axis, the radius the larger scale
            // of the other two.
            float ra = 0, ha = s[axis];
            for (int i = 0; i < 3; ++i)
                if (i != axis) ra = std::max(ra, s[i]);
            float r = std::max(std::fabs(d.radius) * ra, kMinExtent);
            // Bullet's height leaves out the round caps. Radius 0.5 and height 2 give h = 1; a
            // height below 1 gives h = 0, a sphere.
            float h = std::max(std::fabs(d.height) * ha - 2 * r, 0.f);
            if (axis == 0) out.shape = std::make_unique<btCapsuleShapeX>(r, h);
            else if (axis == 2) out.shape = std::make_unique<btCapsuleShapeZ>(r, h);
            else out.shape = std::make_unique<btCapsuleShape>(r, h);
            out.volume = math::kPi * r * r * (h + 4.f / 3.f * r);
            return true;
        }
        case ShapeDesc::Kind::ConvexMesh:
            return d.mesh && d.mesh->valid() && buildHull(out, *d.mesh, scale);
        case ShapeDesc::Kind::TriangleMesh:
            if (!d.mesh || !d.mesh->valid()) return false;
            // Bullet's triangle mesh shape is meant for geometry that stays still, so forceHull
            // swaps in the convex hull of the same mesh.
            if (forceHull) return buildHull(out, *d.mesh, scale);
            return buildTriangles(out, *d.mesh, scale);
    }
    return false;
}

bool shapeContains(const BuiltShape& s, const btTransform& shapeToWorld, Vec3 worldPoint) {
    if (!s.shape) return false;
    // The scale is already in the shape, so undoing rotation and translation is enough to compare
    // with its sizes.
    btVector3 p = shapeToWorld.invXform(toBt(worldPoint));
    switch (s.shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 h = static_cast<const btBoxShape*>(s.shape.get())->getHalfExtentsWithMargin();
            return std::fabs(p.x()) <= h.x() && std::fabs(p.y()) <= h.y() && std::fabs(p.z()) <= h.z();
        }
        case SPHERE_SHAPE_PROXYTYPE:
            return p.length() <= static_cast<const btSphereShape*>(s.shape.get())->getRadius();
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCapsuleShape*>(s.shape.get());
            int up = c->getUpAxis();
            btVector3 q(0, 0, 0);
            // q is the nearest point on the capsule's inner segment. With half height 1 and radius
            // 0.5, a point on the axis at 1.4 clamps to 1, is 0.4 away and counts as inside.
            q[up] = std::clamp(p[up], -c->getHalfHeight(), c->getHalfHeight());
            return (p - q).length() <= c->getRadius();
        }
        case CONVEX_HULL_SHAPE_PROXYTYPE: {
            // Fewer than four planes cannot close off a volume.
            if (s.planes.size() < 4) return false;
            // A point is inside when it is behind all planes, give or take 1e-5 for rounding. The
            // hull's margin is not counted.
            for (const btVector4& pl : s.planes)
                if (pl.x() * p.x() + pl.y() * p.y() + pl.z() * p.z() + pl.w() > 1e-5f) return false;
            return true;
        }
        default: return false;  // triangle meshes are surfaces
    }
}

}  // namespace eng
