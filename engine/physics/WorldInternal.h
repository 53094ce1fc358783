#pragma once
// Bullet-side records of the physics world; included by engine/physics only.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Joints.h"
#include "engine/physics/OpenTable.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace eng {

inline btVector3 toBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 toGlm(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion toBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat toGlm(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform toBt(Vec3 p, Quat q) { return btTransform(toBt(q), toBt(p)); }
// The basis read as it is: its entries come from a normalised rotation, so
// they are finite exactly when its quaternion is, and the test spares a square
// root and a division per kinematic body and step.
inline bool isFinite(const btTransform& t) {
    const btVector3& o = t.getOrigin();
    const btMatrix3x3& b = t.getBasis();
    bool ok = std::isfinite(o.x()) && std::isfinite(o.y()) && std::isfinite(o.z());
    for (int i = 0; i < 3; ++i) ok = ok && std::isfinite(b[i].x()) && std::isfinite(b[i].y()) && std::isfinite(b[i].z());
    return ok;
}

// Broadphase groups. A pair is tested when each side's group is in the
// other's mask; static things never meet static things.
enum CollisionGroup : int {
    kGroupDynamic = 1,
    kGroupKinematic = 2,
    kGroupStatic = 4,
    kGroupBodyTrigger = 8,
    kGroupStaticTrigger = 16,
};
constexpr int kMaskMoving = kGroupDynamic | kGroupKinematic | kGroupStatic | kGroupBodyTrigger | kGroupStaticTrigger;
constexpr int kMaskStatic = kGroupDynamic | kGroupKinematic | kGroupBodyTrigger;

struct BodyRec;
struct ColliderRec;

// What a Bullet collision object stands for (its user pointer).
struct ObjTag {
    BodyRec* body = nullptr;          // a body's compound
    ColliderRec* collider = nullptr;  // a static collider or a trigger
    int rayEntry = -1;                // its entry in the ray grid while in the world
};

// Columns of the ray grid by key. A column once made stays, empty when all
// it held left; a level has a bounded number of them.
using ColumnTable = OpenTable<long long, std::vector<int>>;

// Ray casts look up what lies along a ray in columns of a flat grid instead of
// walking Bullet's trees (a short ray through a town touched some seventy tree
// nodes for one or two candidates). Every collision object in the world has an
// entry, filed under the columns its bounds cover; one too large for that is
// tested by every ray. Static things are filed when placed; bodies and their
// triggers are filed again after they moved, before the next ray.
class RayGrid {
public:
    static constexpr float kCell = 8.f;
    static constexpr int kMaxColumns = 2048;  // larger: tested by every ray
    struct Entry {
        const btCollisionObject* obj = nullptr;
        ObjTag* tag = nullptr;
        btVector3 lo{0, 0, 0}, hi{0, 0, 0};    // its bounds when filed, a little loosened
        int x0 = 0, z0 = 0, x1 = -1, z1 = -1;  // columns filed under (empty when x1 < x0)
        bool everywhere = false;
        bool moving = false;
        unsigned mark = 0;
    };
    // Files (or files again) an object from its broadphase bounds.
    void file(const btCollisionObject* obj, ObjTag* tag, bool moving);
    void drop(ObjTag* tag);
    // Bodies and body triggers filed again where their bounds moved.
    void refileMoving();
    // Calls fn once for every entry filed along the ray up to bestT (which fn
    // may shorten), the ones filed everywhere first.
    template <class Fn>
    void visit(const btVector3& from, const btVector3& dir, const float& bestT, Fn&& fn);

private:
    static long long key(int x, int z) { return ((long long)x << 32) ^ (unsigned)z; }
    bool columns(const btCollisionObject* obj, bool moving, btVector3& lo, btVector3& hi, int& x0, int& z0, int& x1,
                 int& z1, bool& everywhere) const;
    void place(int index);
    void unplace(int index);
    std::vector<Entry> entries_;
    std::vector<int> free_;
    std::vector<int> everywhere_;
    std::vector<int> moving_;
    ColumnTable cells_;
    unsigned mark_ = 0;
    // Columns any entry covers: a long ray walks only these.
    int minX_ = 0, minZ_ = 0, maxX_ = -1, maxZ_ = -1;
    float minY_ = 0, maxY_ = 0;
};

template <class Fn>
void RayGrid::visit(const btVector3& from, const btVector3& dir, const float& bestT, Fn&& fn) {
    if (++mark_ == 0) {
        for (Entry& e : entries_) e.mark = 0;
        mark_ = 1;
    }
    for (int i : everywhere_) {
        entries_[(size_t)i].mark = mark_;
        fn(entries_[(size_t)i]);
    }
    if (maxX_ < minX_) return;
    // Only the stretch of the ray inside the box of everything filed can hit:
    // a camera ray from high above, or one that misses the level, walks few columns.
    float tStart = 0, tStop = std::numeric_limits<float>::infinity();
    {
        const float lo[3] = {(float)minX_ * kCell, minY_, (float)minZ_ * kCell};
        const float hi[3] = {(float)(maxX_ + 1) * kCell, maxY_, (float)(maxZ_ + 1) * kCell};
        for (int k = 0; k < 3; ++k) {
            const float o = from[k], dk = dir[k];
            if (dk == 0) {
                if (o < lo[k] || o > hi[k]) return;
                continue;
            }
            float t1 = (lo[k] - o) / dk, t2 = (hi[k] - o) / dk;
            if (t1 > t2) std::swap(t1, t2);
            tStart = std::max(tStart, t1);
            tStop = std::min(tStop, t2);
        }
        if (tStart > tStop || tStart > bestT) return;
        tStart = std::max(0.f, tStart - kCell);  // a column early: rounding never skips the first
    }
    // The columns the ray crosses, in order; a column is entered at tEnter and
    // nothing in a later one can be nearer than that.
    auto cellOf = [](float v) { return (int)std::floor(v / kCell); };
    const float px = from.x() + dir.x() * tStart, pz = from.z() + dir.z() * tStart;
    int cx = cellOf(px), cz = cellOf(pz);
    const float dx = dir.x(), dz = dir.z();
    const int sx = dx > 0 ? 1 : -1, sz = dz > 0 ? 1 : -1;
    const float inf = std::numeric_limits<float>::infinity();
    const float tdx = dx != 0 ? kCell / std::fabs(dx) : inf, tdz = dz != 0 ? kCell / std::fabs(dz) : inf;
    float tx = dx != 0 ? tStart + (((float)(cx + (dx > 0)) * kCell) - px) / dx : inf;
    float tz = dz != 0 ? tStart + (((float)(cz + (dz > 0)) * kCell) - pz) / dz : inf;
    float tEnter = tStart;
    while (tEnter <= bestT && tEnter <= tStop) {
        if (cx >= minX_ && cx <= maxX_ && cz >= minZ_ && cz <= maxZ_) {
            if (const std::vector<int>* list = cells_.find(key(cx, cz)))
                for (int i : *list) {
                    Entry& e = entries_[(size_t)i];
                    if (e.mark == mark_) continue;
                    e.mark = mark_;
                    fn(e);
                }
        } else if ((sx > 0 ? cx > maxX_ : cx < minX_) || (sz > 0 ? cz > maxZ_ : cz < minZ_) ||
                   (dx == 0 && (cx < minX_ || cx > maxX_)) || (dz == 0 && (cz < minZ_ || cz > maxZ_))) {
            break;  // moving away from everything filed
        }
        if (tx < tz) {
            tEnter = tx;
            tx += tdx;
            cx += sx;
        } else {
            if (tz == inf) break;
            tEnter = tz;
            tz += tdz;
            cz += sz;
        }
    }
}

struct BuiltShape {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::vector<btVector4> planes;  // hull faces (n, d), inside when n·p + d <= 0
    ShapeDesc desc;
    Vec3 scale{1};
    bool hull = false;
    float volume = 0;
    Vec3 centroid{0};  // in the collider's frame, scaled
};

struct ColliderRec {
    PhysicsCollider* c = nullptr;
    unsigned long long id = 0;
    BodyRec* body = nullptr;
    BuiltShape built;
    bool hasShape = false;
    bool attempted = false;  // built from the current description (maybe to nothing)
    bool builtTrigger = false;
    bool builtForBody = false;  // hull forced by a dynamic body
    std::unique_ptr<btCollisionObject> object;  // static collider or trigger
    bool objectInWorld = false;
    ObjTag tag;
    int childIndex = -1;
    btTransform local = btTransform::getIdentity();  // shape frame in the body object's frame
    bool centreKept = false;  // `local` was matched to the centre of this build, on its body's own object
    unsigned long long stamp = ~0ull;
    bool needsResolve = true;
    unsigned long long polled = 0;  // the sync that last listed it for a poll
};

struct WheelRec {
    WheelCollider* w = nullptr;
    BodyRec* body = nullptr;
    unsigned long long stamp = ~0ull;
    btTransform local = btTransform::getIdentity();  // suspension top in the body object's frame
    float lastSteer = 0;
};

struct BodyRec {
    Rigidbody* rb = nullptr;
    unsigned long long id = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    ObjTag tag;
    std::vector<ColliderRec*> solids;
    std::vector<ColliderRec*> triggers;
    std::vector<WheelRec*> wheels;
    bool dirty = true;
    bool inWorld = false;
    unsigned generation = 0;
    Vec3 com{0};  // the centre of mass the compound was built around
    bool comExplicitBuilt = false;
    std::unique_ptr<btCollisionShape> placeholder;  // for a body without solid colliders
    unsigned long long stamp = ~0ull;
    // Parameters the body was set up with (scripts change the fields).
    float mass = -1;
    bool kinematic = false;
    bool gravity = true;
    int constraints = 0;
    // Interpolation history: object poses of the last two steps.
    Vec3 prevPos{0}, currPos{0};
    Quat prevRot{1, 0, 0, 0}, currRot{1, 0, 0, 0};
    bool history = false;
    // A kinematic body's velocity is Bullet's from the poses of its last two
    // steps, worked out when something reads it (the solver for a body in
    // touch, an event, a script) rather than for fifty cars every step.
    struct Move {
        btTransform from, to;
        float dt = 0;
    };
    Move pending;               // the body's own velocity, while pendingVelocity
    bool pendingVelocity = false;
    Move preStepMove;           // preStepVelocity, while pendingPreStep
    bool pendingPreStep = false;
    Vec3 preStepVelocity{0};
    int depth = 0;
    bool interpolated() const { return rb->interpolate && !rb->isKinematic; }
};

// Bullet's velocity of a kinematic body for a move, by Bullet's own step code
// (the same rounding as a step's); the body is left as it was.
inline void moveVelocity(btRigidBody& body, const BodyRec::Move& m, btVector3& lin, btVector3& ang) {
    const btTransform world = body.getWorldTransform(), interp = body.getInterpolationWorldTransform();
    const btVector3 l = body.getLinearVelocity(), a = body.getAngularVelocity();
    const btVector3 il = body.getInterpolationLinearVelocity(), ia = body.getInterpolationAngularVelocity();
    body.setInterpolationWorldTransform(m.from);
    body.setWorldTransform(m.to);
    body.saveKinematicState(m.dt);
    lin = body.getLinearVelocity();
    ang = body.getAngularVelocity();
    body.setWorldTransform(world);
    body.setInterpolationWorldTransform(interp);
    body.setLinearVelocity(l);
    body.setAngularVelocity(a);
    body.setInterpolationLinearVelocity(il);
    body.setInterpolationAngularVelocity(ia);
}
// Gives a kinematic body the velocity its last step's move stands for.
inline void settleVelocity(BodyRec& b) {
    if (!b.pendingVelocity) return;
    b.pendingVelocity = false;
    if (!b.body) return;
    btVector3 lin, ang;
    moveVelocity(*b.body, b.pending, lin, ang);
    b.body->setLinearVelocity(lin);
    b.body->setAngularVelocity(ang);
    b.body->setInterpolationLinearVelocity(lin);
    b.body->setInterpolationAngularVelocity(ang);
}
// The body's velocity before the step that ran last.
inline Vec3 preStepVelocity(BodyRec& b) {
    if (b.pendingPreStep) {
        b.pendingPreStep = false;
        btVector3 lin, ang;
        if (b.body) {
            moveVelocity(*b.body, b.preStepMove, lin, ang);
            b.preStepVelocity = toGlm(lin);
        }
    }
    return b.preStepVelocity;
}
// The record behind a Bullet object that is a body's, or nullptr.
inline BodyRec* bodyOf(const btCollisionObject* o) {
    auto* tag = o ? static_cast<ObjTag*>(o->getUserPointer()) : nullptr;
    return tag ? tag->body : nullptr;
}

struct JointRec {
    Joint* j = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyRec* a = nullptr;
    BodyRec* b = nullptr;
    unsigned genA = 0, genB = 0;
    bool worldAnchor = false;
};

// A pair of colliders in touch, keyed by their ids (lower first).
struct PairKey {
    unsigned long long a = 0, b = 0;
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
};

// Who hears about a pair: a behaviour's object and the "other object" of the pair.
struct ListenerKey {
    GameObject* receiver = nullptr;
    GameObject* other = nullptr;
    bool trigger = false;
    bool operator<(const ListenerKey& o) const {
        if (receiver != o.receiver) return std::less<GameObject*>()(receiver, o.receiver);
        if (other != o.other) return std::less<GameObject*>()(other, o.other);
        return trigger < o.trigger;
    }
};

struct PairListener {
    ListenerKey key;
    bool sideA = true;  // the receiver hears with collider a as "this"
};

struct PairState {
    ColliderRec* a = nullptr;
    ColliderRec* b = nullptr;
    bool trigger = false;
    std::array<PairListener, 4> listeners;
    int listenerCount = 0;
};

struct ContactSample {
    Vec3 point{0};
    Vec3 normal{0};  // from b towards a
    float separation = 0;
};

struct CurrentPair {
    PairKey key;
    ColliderRec* a = nullptr;
    ColliderRec* b = nullptr;
    float minDistance = 1e30f;
    std::array<ContactSample, 4> samples;
    int sampleCount = 0;
};

struct PendingEvent {
    bool enter = true;
    bool trigger = false;
    GameObject* receiver = nullptr;
    PhysicsCollider* self = nullptr;
    PhysicsCollider* other = nullptr;
    Collision collision;
};

// Bodies by the object they are on (fifty moved cars are looked up several
// times a frame).
using BodyIndex = OpenTable<const GameObject*, BodyRec*>;

struct PhysicsImpl {
    Engine& engine;
    PhysicsWorld* owner = nullptr;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    Vec3 gravity{0, -9.81f, 0};

    unsigned long long nextId = 0;
    std::vector<std::unique_ptr<BodyRec>> bodies;
    std::vector<std::unique_ptr<ColliderRec>> colliders;
    std::vector<std::unique_ptr<WheelRec>> wheels;
    std::vector<std::unique_ptr<JointRec>> joints;
    BodyIndex bodyByObject;
    bool membershipDirty = false;
    std::vector<ColliderRec*> fresh;    // added since the last sync
    std::vector<ColliderRec*> scratch;  // colliders polled by a light sync
    std::vector<Transform*> moved;      // transforms the game moved since the last sync
    unsigned long long syncs = 0;

    double accumulator = 0;
    unsigned long long steps = 0;
    bool eventsDelivered = false;
    bool aabbsStale = false;
    std::vector<btCollisionObject*> awakeCandidates;  // the step's bounds pass: bodies and their triggers
    std::vector<btCollisionObject*> stepMoved;  // bodies whose bounds a ray brings up to date
    std::vector<BodyRec*> pullOrder;

    std::map<PairKey, PairState> pairs;
    std::map<ListenerKey, int> listeners;  // lookups only
    std::vector<CurrentPair> current;
    std::vector<PendingEvent> events;
    bool delivering = false;
    RayGrid rayGrid;
    bool bodiesDirty = false;  // some body's dirty flag is set: the sync rebuilds it
    bool rayGridMoved = false;  // bodies or their triggers may have moved since they were filed

    explicit PhysicsImpl(Engine& e) : engine(e) {}

    // world.cpp
    BodyRec* findBody(const GameObject* o) const;
    void syncAll(bool full);
    void pollBody(BodyRec& b);
    void pollCollider(ColliderRec& c, bool& removed);
    // Lists the colliders under t for this sync's poll, each once.
    void collidersUnder(Transform* t, bool ofBodies);
    // Inline: every body's colliders are listed each frame.
    void listOnce(ColliderRec* c) {
        if (c->polled == syncs) return;
        c->polled = syncs;
        scratch.push_back(c);
    }
    void resolveCollider(ColliderRec& c);
    void rebuildBody(BodyRec& b);
    void removeBodyFromWorld(BodyRec& b);
    void addBodyToWorld(BodyRec& b);
    void buildStatic(ColliderRec& c);
    void removeObject(ColliderRec& c);
    void placeStatic(ColliderRec& c);
    btTransform colliderWorld(const ColliderRec& c) const;
    btTransform objectPose(const Transform* t) const;
    void pushBodies(float dt);
    void pullBodies();
    void placeBodyTriggers(BodyRec& b);
    void interpolate();
    void step();
    void dropPairsOf(const ColliderRec* c);
    void wakeTouching(const ColliderRec* c);
    void dropPairsOfBody(const BodyRec* b);
    void syncJoints();
    void destroyJoint(JointRec& j);

    // contacts.cpp
    void gatherContacts();
    void deliverEvents();
    bool colliderLive(const PhysicsCollider* c) const;

    // wheels
    void stepWheels(float dt);
    void syncWheel(WheelRec& w);

    // rays
    bool raycast(const Ray& ray, RaycastHit& hit, const RayQuery& q, ColliderRec** hitRec = nullptr, bool sync = true);
    // What a ray needs first: the game's changes (when sync), moved bounds, the grid.
    void prepareRays(bool sync);
};

// Shapes (Shapes.cpp).
bool buildShape(BuiltShape& out, const ShapeDesc& desc, Vec3 scale, bool forceHull);
bool shapeContains(const BuiltShape& s, const btTransform& shapeToWorld, Vec3 worldPoint);
float shapeVolume(const ShapeDesc& d, Vec3 scale);

// Tyre model (WheelCollider.cpp), exposed for tests.
// Finds the force F >= 0 that a slip-curve tyre gives when the slip left
// after the step is |s0| - F·D (D > 0): F = scale·curve(|s0| - F·D).
// Returns F with the sign of s0.
float solveTyreForce(float s0, float D, const WheelFrictionCurve& curve, float load);

}  // namespace eng
