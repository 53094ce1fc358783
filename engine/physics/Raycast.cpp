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

// Bounds a little looser than the broadphase's: the exact test decides.
const btVector3 kRaySlack(1e-3f, 1e-3f, 1e-3f);
// How far a body or its trigger may move before it is filed again.
const btVector3 kMovingReach(0.5f, 0.5f, 0.5f);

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
        // Of two hits at one distance the older collider wins, whatever order they were met in.
        if (rayShape(*c, obj, T, from, dir, bestT, t, n) && (t < bestT || (t == bestT && best && c->id < best->id))) {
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

}  // namespace

bool RayGrid::columns(const btCollisionObject* obj, bool moving, btVector3& lo, btVector3& hi, int& x0, int& z0,
                      int& x1, int& z1, bool& everywhere) const {
    const btBroadphaseProxy* p = obj->getBroadphaseHandle();
    if (!p) return false;
    lo = p->m_aabbMin - kRaySlack, hi = p->m_aabbMax + kRaySlack;
    if (moving) lo -= kMovingReach, hi += kMovingReach;
    everywhere = false;
    if (!std::isfinite(lo.x()) || !std::isfinite(lo.z()) || !std::isfinite(hi.x()) || !std::isfinite(hi.z())) {
        everywhere = true;
        return true;
    }
    // floor(v / kCell): a power of two, so the product with its inverse is the
    // same number; a whole-number conversion floors all but the far-off ones.
    auto cell = [](float v) -> double {
        const float q = v * (1.f / kCell);
        if (!(std::fabs(q) < 1e9f)) return std::floor(q);
        const int i = (int)q;
        return (double)((float)i > q ? i - 1 : i);
    };
    const double fx0 = cell(lo.x()), fz0 = cell(lo.z());
    const double fx1 = cell(hi.x()), fz1 = cell(hi.z());
    if ((fx1 - fx0 + 1) * (fz1 - fz0 + 1) > kMaxColumns) {
        everywhere = true;
        return true;
    }
    x0 = (int)fx0, z0 = (int)fz0, x1 = (int)fx1, z1 = (int)fz1;
    return true;
}

void RayGrid::place(int index) {
    Entry& e = entries_[(size_t)index];
    if (e.everywhere) {
        everywhere_.push_back(index);
        return;
    }
    for (int x = e.x0; x <= e.x1; ++x)
        for (int z = e.z0; z <= e.z1; ++z) cells_[key(x, z)].push_back(index);
    // The bounds only grow: a ray walks a little further than it must at worst.
    if (maxX_ < minX_) {
        minX_ = e.x0, minZ_ = e.z0, maxX_ = e.x1, maxZ_ = e.z1;
        minY_ = e.lo.y(), maxY_ = e.hi.y();
    } else {
        minX_ = std::min(minX_, e.x0), minZ_ = std::min(minZ_, e.z0);
        maxX_ = std::max(maxX_, e.x1), maxZ_ = std::max(maxZ_, e.z1);
        minY_ = std::min(minY_, e.lo.y()), maxY_ = std::max(maxY_, e.hi.y());
    }
}

void RayGrid::unplace(int index) {
    Entry& e = entries_[(size_t)index];
    auto dropFrom = [index](std::vector<int>& v) {
        auto it = std::find(v.begin(), v.end(), index);
        if (it != v.end()) v.erase(it);
    };
    if (e.everywhere) {
        dropFrom(everywhere_);
    } else {
        for (int x = e.x0; x <= e.x1; ++x)
            for (int z = e.z0; z <= e.z1; ++z)
                if (std::vector<int>* list = cells_.find(key(x, z))) dropFrom(*list);
    }
    e.everywhere = false;
    e.x0 = e.z0 = 0;
    e.x1 = e.z1 = -1;
}

void RayGrid::file(const btCollisionObject* obj, ObjTag* tag, bool moving) {
    // Filed with these very bounds (a static thing placed again), or a moving one
    // still inside the reach it was filed with: nothing to do. The exact test of a
    // candidate decides a hit, so looser bounds only let a ray look at more.
    if (obj && tag && tag->rayEntry >= 0)
        if (const btBroadphaseProxy* p = obj->getBroadphaseHandle()) {
            const Entry& e = entries_[(size_t)tag->rayEntry];
            const btVector3 lo = p->m_aabbMin - kRaySlack, hi = p->m_aabbMax + kRaySlack;
            if (e.obj == obj && !e.everywhere &&
                (e.moving ? lo.x() >= e.lo.x() && lo.y() >= e.lo.y() && lo.z() >= e.lo.z() && hi.x() <= e.hi.x() &&
                                hi.y() <= e.hi.y() && hi.z() <= e.hi.z()
                          : e.lo == lo && e.hi == hi))
                return;
        }
    int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
    bool everywhere = false;
    btVector3 lo, hi;
    const bool movingEntry = tag && tag->rayEntry >= 0 ? entries_[(size_t)tag->rayEntry].moving : moving;
    if (!obj || !tag || !columns(obj, movingEntry, lo, hi, x0, z0, x1, z1, everywhere)) {
        drop(tag);
        return;
    }
    int index = tag->rayEntry;
    if (index < 0) {
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = (int)entries_.size();
            entries_.emplace_back();
        }
        tag->rayEntry = index;
        Entry& e = entries_[(size_t)index];
        e = Entry{};
        e.obj = obj;
        e.tag = tag;
        e.moving = moving;
        if (moving) moving_.push_back(index);
    } else {
        Entry& e = entries_[(size_t)index];
        e.lo = lo, e.hi = hi;
        if (e.obj == obj && e.everywhere == everywhere && (everywhere || (e.x0 == x0 && e.z0 == z0 && e.x1 == x1 && e.z1 == z1))) {
            // The same columns; the heights filed may still grow.
            if (!everywhere) minY_ = std::min(minY_, lo.y()), maxY_ = std::max(maxY_, hi.y());
            return;
        }
        unplace(index);
        e.obj = obj;
    }
    Entry& e = entries_[(size_t)index];
    e.lo = lo, e.hi = hi;
    e.everywhere = everywhere;
    e.x0 = x0, e.z0 = z0, e.x1 = x1, e.z1 = z1;
    place(index);
}

void RayGrid::drop(ObjTag* tag) {
    if (!tag || tag->rayEntry < 0) return;
    const int index = tag->rayEntry;
    unplace(index);
    Entry& e = entries_[(size_t)index];
    if (e.moving) moving_.erase(std::find(moving_.begin(), moving_.end(), index));
    e = Entry{};
    free_.push_back(index);
    tag->rayEntry = -1;
}

void RayGrid::refileMoving() {
    for (size_t i = 0; i < moving_.size(); ++i) {
        Entry& e = entries_[(size_t)moving_[i]];
        // Most are still inside the reach they were filed with (file's own first test).
        if (!e.everywhere)
            if (const btBroadphaseProxy* p = e.obj->getBroadphaseHandle()) {
                const btVector3 lo = p->m_aabbMin - kRaySlack, hi = p->m_aabbMax + kRaySlack;
                if (lo.x() >= e.lo.x() && lo.y() >= e.lo.y() && lo.z() >= e.lo.z() && hi.x() <= e.hi.x() &&
                    hi.y() <= e.hi.y() && hi.z() <= e.hi.z())
                    continue;
            }
        file(e.obj, e.tag, true);
    }
}

void PhysicsImpl::prepareRays(bool sync) {
    if (sync) syncAll(false);
    if (aabbsStale) {
        // Only what the step integrated moved since its collision pass: the
        // dynamic bodies (their triggers are placed after the step). Not the
        // world's whole list, thousands of static things and fifty cars.
        stepMoved.clear();
        for (auto& b : bodies)
            if (b->body && b->inWorld && !b->kinematic && b->body->isActive()) stepMoved.push_back(b->body.get());
        // In the world's order, as its own pass would, so pairs are found alike.
        std::sort(stepMoved.begin(), stepMoved.end(), [](const btCollisionObject* x, const btCollisionObject* y) {
            return x->getWorldArrayIndex() < y->getWorldArrayIndex();
        });
        for (btCollisionObject* o : stepMoved) world->updateSingleAabb(o);
        aabbsStale = false;
        rayGridMoved = true;
    }
    if (rayGridMoved) {
        rayGrid.refileMoving();
        rayGridMoved = false;
    }
}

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
    prepareRays(sync);
    btVector3 from = toBt(ray.origin), d = toBt(dir);
    BroadphaseRay cb(q, from, d, maxD);
    // The height the ray spans: most rays run level, above or below most things.
    const float yEnd = from.y() + d.y() * maxD;
    const float yLo = std::min(from.y(), yEnd), yHi = std::max(from.y(), yEnd);
    // A sensor's ray starts inside its own body's box: that body and its
    // triggers (the moving entries) are passed over before their bounds.
    const Rigidbody* self = q.ignoreBody;
    rayGrid.visit(from, d, cb.bestT, [&](const RayGrid::Entry& e) {
        if (self && e.moving) {
            const BodyRec* b = e.tag->collider ? e.tag->collider->body : e.tag->body;
            if (b && b->rb == self) return;
        }
        if (e.lo.y() > yHi || e.hi.y() < yLo) return;
        const btVector3 bounds[2] = {e.lo, e.hi};
        btScalar tmin = 1;
        if (btRayAabb2(cb.from, cb.m_rayDirectionInverse, cb.m_signs, bounds, tmin, 0, cb.bestT))
            if (const btBroadphaseProxy* proxy = e.obj->getBroadphaseHandle()) cb.process(proxy);
    });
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
