// Ray casts: Bullet's broadphase finds candidates; boxes, spheres, capsules
// and hulls are intersected exactly here (Bullet's iterative convex cast is
// off by millimetres on large boxes, which a suspension feels). Triangle
// meshes use Bullet's exact triangle test.
#include <algorithm>
#include <cmath>

#include "engine/physics/WorldInternal.h"

namespace eng {

namespace {

bool layerIn(int mask, const GameObject* o) {
    int layer = o ? o->layer : 0;
    if (layer < 0 || layer > 31) layer = 0;
    return (mask >> layer) & 1;
}

// Ray p + t·d (d unit, local frame) against a box of half extents h.
// Returns false on a miss or when p is inside.
bool rayBox(const btVector3& p, const btVector3& d, const btVector3& h, float maxT, float& t, btVector3& n) {
    float tIn = -1e30f, tOut = 1e30f;
    int axisIn = -1;
    float signIn = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (p[i] < -h[i] || p[i] > h[i]) return false;
            continue;
        }
        float t1 = (-h[i] - p[i]) / d[i], t2 = (h[i] - p[i]) / d[i];
        float s = -1;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        if (t1 > tIn) {
            tIn = t1;
            axisIn = i;
            signIn = s;
        }
        tOut = std::min(tOut, t2);
        if (tIn > tOut) return false;
    }
    if (axisIn < 0 || tIn < 0 || tIn > maxT) return false;  // tIn < 0: starts inside (or behind)
    t = tIn;
    n = btVector3(0, 0, 0);
    n[axisIn] = signIn;
    return true;
}

bool raySphere(const btVector3& p, const btVector3& d, const btVector3& c, float r, float maxT, float& t,
               btVector3& n) {
    btVector3 m = p - c;
    float b = m.dot(d), cc = m.length2() - r * r;
    if (cc <= 0) return false;  // inside
    if (b > 0) return false;    // outside and pointing away
    float disc = b * b - cc;
    if (disc < 0) return false;
    float tt = -b - std::sqrt(disc);
    if (tt < 0 || tt > maxT) return false;
    t = tt;
    n = (m + d * tt) / r;
    return true;
}

bool rayCapsule(const btVector3& p, const btVector3& d, int up, float half, float r, float maxT, float& t,
                btVector3& n) {
    // Inside?
    btVector3 q(0, 0, 0);
    q[up] = std::clamp(p[up], -half, half);
    if ((p - q).length2() <= r * r) return false;
    bool found = false;
    float best = maxT;
    // The side: a cylinder about the axis.
    int a = (up + 1) % 3, b = (up + 2) % 3;
    float A = d[a] * d[a] + d[b] * d[b];
    if (A > 1e-12f) {
        float B = p[a] * d[a] + p[b] * d[b];
        float C = p[a] * p[a] + p[b] * p[b] - r * r;
        float disc = B * B - A * C;
        if (disc >= 0) {
            float tt = (-B - std::sqrt(disc)) / A;
            float y = p[up] + d[up] * tt;
            if (tt >= 0 && tt <= best && y >= -half && y <= half) {
                best = tt;
                found = true;
                btVector3 hp = p + d * tt;
                n = hp;
                n[up] = 0;
                n /= r;
            }
        }
    }
    for (float s : {-half, half}) {
        btVector3 c(0, 0, 0);
        c[up] = s;
        float tt;
        btVector3 nn;
        if (raySphere(p, d, c, r, best, tt, nn) && tt <= best) {
            best = tt;
            n = nn;
            found = true;
        }
    }
    if (found) t = best;
    return found;
}

bool rayHull(const btVector3& p, const btVector3& d, const std::vector<btVector4>& planes, float maxT, float& t,
             btVector3& n) {
    float tIn = -1e30f, tOut = 1e30f;
    btVector3 nIn(0, 1, 0);
    bool inside = true;
    for (const btVector4& pl : planes) {
        btVector3 pn(pl.x(), pl.y(), pl.z());
        float dist = pn.dot(p) + pl.w();
        float denom = pn.dot(d);
        if (dist > 0) inside = false;
        if (std::fabs(denom) < 1e-12f) {
            if (dist > 0) return false;
            continue;
        }
        float tt = -dist / denom;
        if (denom < 0) {
            if (tt > tIn) {
                tIn = tt;
                nIn = pn;
            }
        } else {
            tOut = std::min(tOut, tt);
        }
        if (tIn > tOut) return false;
    }
    if (inside || tIn < 0 || tIn > maxT) return false;
    t = tIn;
    n = nIn;
    return true;
}

struct ClosestTriangle final : btCollisionWorld::RayResultCallback {
    btVector3 normal{0, 1, 0};
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

// Distance along the unit ray `dir` from `from` to where it enters the
// collider's shape placed at T; false on a miss or when `from` is inside.
bool rayShape(const ColliderRec& c, const btCollisionObject* obj, const btTransform& T, const btVector3& from,
              const btVector3& dir, float maxT, float& t, btVector3& n) {
    const btCollisionShape* shape = c.built.shape.get();
    if (!shape) return false;
    btVector3 p = T.invXform(from);
    btVector3 d = T.getBasis().transpose() * dir;
    bool hit = false;
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            hit = rayBox(p, d, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), maxT, t, n);
            break;
        case SPHERE_SHAPE_PROXYTYPE:
            hit = raySphere(p, d, btVector3(0, 0, 0), static_cast<const btSphereShape*>(shape)->getRadius(), maxT,
                            t, n);
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* cap = static_cast<const btCapsuleShape*>(shape);
            hit = rayCapsule(p, d, cap->getUpAxis(), cap->getHalfHeight(), cap->getRadius(), maxT, t, n);
            break;
        }
        case CONVEX_HULL_SHAPE_PROXYTYPE:
            if (c.built.planes.size() >= 4) {
                hit = rayHull(p, d, c.built.planes, maxT, t, n);
                break;
            }
            [[fallthrough]];
        default: {
            // Triangle meshes (and flat hulls): Bullet's own test.
            ClosestTriangle cb;
            btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), from + dir * maxT);
            btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(obj), shape, T, cb);
            if (!cb.hasHit()) return false;
            t = cb.m_closestHitFraction * maxT;
            n = cb.normal;
            if (n.length2() > 0) n.normalize();
            return true;
        }
    }
    if (hit) n = T.getBasis() * n;
    return hit;
}

struct BroadphaseRay final : btBroadphaseRayCallback {
    const RayQuery& q;
    btVector3 from, dir;
    float maxT;
    float bestT;
    ColliderRec* best = nullptr;
    btVector3 normal{0, 1, 0};

    BroadphaseRay(const RayQuery& query, const btVector3& f, const btVector3& d, float m)
        : q(query), from(f), dir(d), maxT(m), bestT(m) {
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = d[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / d[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = m;
    }

    bool accepts(const ColliderRec* c) const {
        if (!c || !c->c || !c->hasShape) return false;
        if (!layerIn(q.layerMask, c->c->gameObject())) return false;
        if (!q.hitTriggers && c->builtTrigger) return false;
        if (q.ignoreBody && c->body && c->body->rb == q.ignoreBody) return false;
        return true;
    }

    void test(ColliderRec* c, const btCollisionObject* obj, const btTransform& T) {
        if (!accepts(c)) return;
        float t;
        btVector3 n;
        if (rayShape(*c, obj, T, from, dir, bestT, t, n) && t < bestT) {
            bestT = t;
            best = c;
            normal = n;
        }
    }

    bool process(const btBroadphaseProxy* proxy) override {
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* tag = obj ? static_cast<const ObjTag*>(obj->getUserPointer()) : nullptr;
        if (!tag) return true;
        if (tag->collider) {
            test(tag->collider, obj, obj->getWorldTransform());
        } else if (BodyRec* b = tag->body) {
            if (q.ignoreBody && b->rb == q.ignoreBody) return true;
            if (!b->compound) return true;
            const btTransform& T = obj->getWorldTransform();
            for (size_t i = 0; i < b->solids.size() && (int)i < b->compound->getNumChildShapes(); ++i)
                test(b->solids[i], obj, T * b->compound->getChildTransform((int)i));
        }
        return true;
    }
};

// One broadphase tree, walked in the order of Bullet's own ray test (of two
// hits at one distance the same collider wins), skipping boxes off the
// segment's bounds or beyond the nearest hit so far.
void walkTree(const btDbvtNode* root, BroadphaseRay& cb, const btVector3& lo, const btVector3& hi,
              std::vector<const btDbvtNode*>& stack) {
    if (!root) return;
    stack.clear();
    stack.push_back(root);
    while (!stack.empty()) {
        const btDbvtNode* node = stack.back();
        stack.pop_back();
        const btVector3& mi = node->volume.Mins();
        const btVector3& mx = node->volume.Maxs();
        if (mi.x() > hi.x() || mx.x() < lo.x() || mi.y() > hi.y() || mx.y() < lo.y() || mi.z() > hi.z() ||
            mx.z() < lo.z())
            continue;
        const btVector3 bounds[2] = {mi, mx};
        btScalar tmin = 1;
        if (!btRayAabb2(cb.from, cb.m_rayDirectionInverse, cb.m_signs, bounds, tmin, 0, cb.bestT)) continue;
        if (node->isinternal()) {
            stack.push_back(node->childs[0]);
            stack.push_back(node->childs[1]);
        } else {
            cb.process(static_cast<const btBroadphaseProxy*>(node->data));
        }
    }
}

}  // namespace

bool PhysicsImpl::raycast(const Ray& ray, RaycastHit& hit, const RayQuery& q, ColliderRec** hitRec, bool sync) {
    hit = RaycastHit{};
    Vec3 dir = ray.direction;
    float len = glm::length(dir);
    if (!(len > 1e-12f) || !std::isfinite(len)) return false;
    dir /= len;
    if (!std::isfinite(ray.origin.x) || !std::isfinite(ray.origin.y) || !std::isfinite(ray.origin.z)) return false;
    float maxD = q.maxDistance;
    if (!(maxD > 0)) return false;
    // "Unlimited" is far beyond any level.
    maxD = std::min(maxD, 1e5f);
    if (sync) syncAll(false);
    if (aabbsStale) {
        world->updateAabbs();
        aabbsStale = false;
    }
    btVector3 from = toBt(ray.origin), d = toBt(dir);
    BroadphaseRay cb(q, from, d, maxD);
    const btVector3 to = from + d * maxD, slack(1e-3f, 1e-3f, 1e-3f);
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    lo -= slack;
    hi += slack;
    walkTree(broadphase->m_sets[0].m_root, cb, lo, hi, rayStack);
    walkTree(broadphase->m_sets[1].m_root, cb, lo, hi, rayStack);
    if (!cb.best) return false;
    hit.collider = cb.best->c;
    hit.gameObject = cb.best->c->gameObject();
    hit.rigidbody = cb.best->body ? cb.best->body->rb : nullptr;
    hit.distance = cb.bestT;
    hit.point = ray.origin + dir * cb.bestT;
    btVector3 n = cb.normal;
    if (n.length2() > 0) n.normalize();
    hit.normal = toGlm(n);
    if (hitRec) *hitRec = cb.best;
    return true;
}

}  // namespace eng
