#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "engine/core/TypeRegistry.h"
#include "engine/physics/WorldInternal.h"

namespace eng {

namespace {

constexpr float kFriction = 0.6f;
// Bullet's default sleep thresholds would stop a slowly crawling car.
constexpr float kSleepLinear = 0.05f;
constexpr float kSleepAngular = 0.05f;
constexpr float kMinMass = 1e-4f;

// The identity basis as is: the same entries the identity quaternion gives
// (ones and positive zeros), without working them out of it.
btTransform translation(Vec3 v) { return btTransform(btMatrix3x3::getIdentity(), toBt(v)); }

// Equal rotations as quaternions; equal matrices make equal quaternions, and
// telling that first spares turning both into quaternions.
bool sameTransform(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && (a.getBasis() == b.getBasis() || a.getRotation() == b.getRotation());
}

// From the back: what goes is mostly what came lately (a car's next marker
// trigger), and the shorter tail after it moves up.
template <class V, class P>
void eraseRec(V& v, P* p) {
    for (size_t i = v.size(); i-- > 0;)
        if (v[i].get() == p) {
            v.erase(v.begin() + (long)i);
            return;
        }
}

// Bullet's island pass walks every object of the world twice a step to number
// the moving ones and to hand static ones their fixed marks. Static colliders
// get those marks once, when they join (buildStatic); each step numbers the
// dynamic bodies in the world's order and marks the other bodies and their
// triggers, as Bullet's own pass would, so islands and solving come out alike.
class BodyIslands final : public btSimulationIslandManager {
public:
    explicit BodyIslands(PhysicsImpl& impl) : impl_(impl) {}

    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
        moving_.clear();
        for (auto& b : impl_.bodies) {
            btRigidBody* body = b->body.get();
            if (!body || !b->inWorld) continue;
            if (!body->isStaticOrKinematicObject()) moving_.push_back(body);
            body->setCompanionId(-1);
            body->setHitFraction(1);
            for (ColliderRec* t : b->triggers)
                if (t->object && t->objectInWorld) {
                    t->object->setCompanionId(-1);
                    t->object->setHitFraction(1);
                }
        }
        std::sort(moving_.begin(), moving_.end(), [](const btCollisionObject* x, const btCollisionObject* y) {
            return x->getWorldArrayIndex() < y->getWorldArrayIndex();
        });
        int index = 0;
        for (btCollisionObject* o : moving_) o->setIslandTag(index++);
        initUnionFind(index);
        findUnions(dispatcher, world);
    }

    void storeIslandActivationState(btCollisionWorld*) override {
        int index = 0;
        for (btCollisionObject* o : moving_) {
            o->setIslandTag(getUnionFind().find(index));
            getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
            o->setCompanionId(-1);
            ++index;
        }
        for (auto& b : impl_.bodies) {
            btRigidBody* body = b->body.get();
            if (!body || !b->inWorld) continue;
            if (body->isStaticOrKinematicObject()) markStill(body);
            for (ColliderRec* t : b->triggers)
                if (t->object && t->objectInWorld) markStill(t->object.get());
        }
    }

    // What the pass leaves on a thing that never moves by itself.
    static void markStill(btCollisionObject* o) {
        o->setIslandTag(-1);
        o->setCompanionId(-2);
    }

private:
    PhysicsImpl& impl_;
    std::vector<btCollisionObject*> moving_;
};

// Bullet's pass over the bounds walks every object of the world for the few
// that can be awake. Static things sleep for good (placing one updates its
// bounds there and then), so only bodies and their triggers are looked at,
// in the world's order, as Bullet's own pass would take them.
class StepWorld final : public btDiscreteDynamicsWorld {
public:
    StepWorld(PhysicsImpl& impl, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
              btCollisionConfiguration* c)
        : btDiscreteDynamicsWorld(d, b, s, c), impl_(impl) {
        // The world owns its island manager and frees it through the virtual destructor.
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
        m_islandManager = new (btAlignedAlloc(sizeof(BodyIslands), 16)) BodyIslands(impl);
    }

    void updateAabbs() override {
        auto& list = impl_.awakeCandidates;
        list.clear();
        // Kinematic bodies have no mass and so count as static to Bullet: ours, not its list of movers.
        for (auto& b : impl_.bodies) {
            if (b->body && b->inWorld) list.push_back(b->body.get());
            for (ColliderRec* t : b->triggers)
                if (t->object && t->objectInWorld) list.push_back(t->object.get());
        }
        std::sort(list.begin(), list.end(), [](const btCollisionObject* x, const btCollisionObject* y) {
            return x->getWorldArrayIndex() < y->getWorldArrayIndex();
        });
        for (btCollisionObject* o : list)
            if (m_forceUpdateAllAabbs || o->isActive()) updateSingleAabb(o);
    }

protected:
    // Also over the world's every object in Bullet; only bodies can be kinematic.
    // The move is kept and its velocity worked out when read (settleVelocity).
    void saveKinematicState(btScalar timeStep) override {
        if (timeStep == 0) return;
        for (auto& b : impl_.bodies) {
            btRigidBody* body = b->body.get();
            if (body && b->inWorld && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) {
                b->pending.from = body->getInterpolationWorldTransform();
                b->pending.to = body->getWorldTransform();
                b->pending.dt = timeStep;
                b->pendingVelocity = true;
                body->setInterpolationWorldTransform(body->getWorldTransform());
            }
        }
    }

    // The solver reads the velocity of every body in a contact or a joint.
    void solveConstraints(btContactSolverInfo& info) override {
        btDispatcher* d = getDispatcher();
        for (int i = 0, n = d->getNumManifolds(); i < n; ++i) {
            const btPersistentManifold* m = d->getManifoldByIndexInternal(i);
            if (BodyRec* b = bodyOf(m->getBody0())) settleVelocity(*b);
            if (BodyRec* b = bodyOf(m->getBody1())) settleVelocity(*b);
        }
        for (int i = 0, n = getNumConstraints(); i < n; ++i) {
            btTypedConstraint* c = getConstraint(i);
            if (BodyRec* b = bodyOf(&c->getRigidBodyA())) settleVelocity(*b);
            if (BodyRec* b = bodyOf(&c->getRigidBodyB())) settleVelocity(*b);
        }
        btDiscreteDynamicsWorld::solveConstraints(info);
    }

private:
    PhysicsImpl& impl_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Component-side helpers core declares.
GameObject* Collider::bodyObject() const {
    Rigidbody* rb = attachedRigidbody();
    return rb ? rb->gameObject() : gameObject();
}

// ---------------------------------------------------------------------------
PhysicsWorld::PhysicsWorld(Engine& e) : impl_(std::make_unique<PhysicsImpl>(e)) {
    PhysicsImpl& I = *impl_;
    I.owner = this;
    // The default pools (4096 contact manifolds and collision algorithms,
    // 4.4 MB, every page written when made) are far beyond what a level
    // holds at once (a few dozen manifolds, under two hundred algorithms);
    // past its pool, Bullet takes them from the heap.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 512;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    I.config = std::make_unique<btDefaultCollisionConfiguration>(pools);
    I.dispatcher = std::make_unique<btCollisionDispatcher>(I.config.get());
    I.broadphase = std::make_unique<btDbvtBroadphase>();
    // A moving proxy's tree leaf reaches ahead by half its size along its
    // motion: a car refiles (and searches the trees for new pairs) every few
    // steps instead of every one. Contacts are still the narrow phase's.
    I.broadphase->m_prediction = 1;
    I.solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    I.world = std::make_unique<StepWorld>(I, I.dispatcher.get(), I.broadphase.get(), I.solver.get(), I.config.get());
    I.world->setGravity(toBt(I.gravity));
    // Static things keep their bounds until they move; we update them then.
    I.world->setForceUpdateAllAabbs(false);
    e.moved().watch(Watcher::Physics, true);

    // Components that were enabled before the physics existed.
    for (auto& o : e.objects()) {
        if (o->isDestroying() || !o->activeInHierarchy()) continue;
        for (auto& c : o->components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) addBody(rb);
        }
    }
    for (auto& o : e.objects()) {
        if (o->isDestroying() || !o->activeInHierarchy()) continue;
        for (auto& c : o->components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* pc = dynamic_cast<PhysicsCollider*>(c.get())) addCollider(pc);
            else if (auto* w = dynamic_cast<WheelCollider*>(c.get())) addWheel(w);
            else if (auto* j = dynamic_cast<Joint*>(c.get())) addJoint(j);
        }
    }
}

PhysicsWorld::~PhysicsWorld() {
    PhysicsImpl& I = *impl_;
    I.engine.moved().watch(Watcher::Physics, false);
    while (!I.joints.empty()) removeJoint(I.joints.back()->j);
    while (!I.wheels.empty()) removeWheel(I.wheels.back()->w);
    while (!I.colliders.empty()) removeCollider(I.colliders.back()->c);
    while (!I.bodies.empty()) removeBody(I.bodies.back()->rb);
    I.world.reset();
    I.solver.reset();
    I.broadphase.reset();
    I.dispatcher.reset();
    I.config.reset();
}

PhysicsWorld* PhysicsWorld::of(Engine& e) { return dynamic_cast<PhysicsWorld*>(e.physics()); }

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }
void PhysicsWorld::setGravity(Vec3 g) {
    impl_->gravity = g;
    impl_->world->setGravity(toBt(g));
    for (auto& b : impl_->bodies)
        if (b->body && b->gravity) b->body->setGravity(toBt(g));
}
double PhysicsWorld::pendingTime() const { return impl_->accumulator; }
unsigned long long PhysicsWorld::stepCount() const { return impl_->steps; }

void PhysicsWorld::clear() {
    // The engine ran every destroyed hook already; sweep what is left of the
    // old scene and forget events in flight. Survivors keep their bodies.
    PhysicsImpl& I = *impl_;
    auto gone = [](const Component* c) {
        return c->isDead() || c->isDestroying() || !c->gameObject() || c->gameObject()->isDestroying() ||
               c->gameObject()->isDead();
    };
    for (size_t i = I.joints.size(); i-- > 0;)
        if (i < I.joints.size() && gone(I.joints[i]->j)) removeJoint(I.joints[i]->j);
    for (size_t i = I.wheels.size(); i-- > 0;)
        if (i < I.wheels.size() && gone(I.wheels[i]->w)) removeWheel(I.wheels[i]->w);
    for (size_t i = I.colliders.size(); i-- > 0;)
        if (i < I.colliders.size() && gone(I.colliders[i]->c)) removeCollider(I.colliders[i]->c);
    for (size_t i = I.bodies.size(); i-- > 0;)
        if (i < I.bodies.size() && gone(I.bodies[i]->rb)) removeBody(I.bodies[i]->rb);
    I.events.clear();
}

// ---------------------------------------------------------------------------
// Registration.
void PhysicsWorld::addBody(Rigidbody* rb) {
    PhysicsImpl& I = *impl_;
    if (!rb || rb->world_) return;
    auto rec = std::make_unique<BodyRec>();
    rec->rb = rb;
    rec->id = ++I.nextId;
    rec->tag.body = rec.get();
    rb->world_ = this;
    rb->rec_ = rec.get();
    if (!I.bodyByObject.get(rb->gameObject())) I.bodyByObject.set(rb->gameObject(), rec.get());
    I.bodies.push_back(std::move(rec));
    I.bodiesDirty = true;  // a new body is built at the next sync
    I.membershipDirty = true;
}

void PhysicsWorld::removeBody(Rigidbody* rb) {
    PhysicsImpl& I = *impl_;
    if (!rb || rb->world_ != this || !rb->rec_) return;
    BodyRec* b = rb->rec_;
    if (b->body && b->inWorld) {
        settleVelocity(*b);
        rb->storedVelocity_ = toGlm(b->body->getLinearVelocity());
        rb->storedAngular_ = toGlm(b->body->getAngularVelocity());
    }
    I.removeBodyFromWorld(*b);
    for (auto& j : I.joints)
        if (j->a == b || j->b == b) {
            I.destroyJoint(*j);
            if (j->a == b) j->a = nullptr;
            if (j->b == b) j->b = nullptr;
        }
    for (auto& c : I.colliders)
        if (c->body == b) {
            I.dropPairsOf(c.get());
            I.removeObject(*c);
            c->body = nullptr;
            c->childIndex = -1;
            c->needsResolve = true;
        }
    for (auto& w : I.wheels)
        if (w->body == b) {
            w->body = nullptr;
            w->stamp = ~0ull;
        }
    if (I.bodyByObject.get(rb->gameObject()) == b) {
        I.bodyByObject.erase(rb->gameObject());
        // Another body on the same object takes over.
        for (auto& o : I.bodies)
            if (o.get() != b && o->rb->gameObject() == rb->gameObject()) {
                I.bodyByObject.set(rb->gameObject(), o.get());
                break;
            }
    }
    rb->world_ = nullptr;
    rb->rec_ = nullptr;
    eraseRec(I.bodies, b);
    I.membershipDirty = true;
}

void PhysicsWorld::addCollider(PhysicsCollider* c) {
    PhysicsImpl& I = *impl_;
    if (!c || c->world_) return;
    auto rec = std::make_unique<ColliderRec>();
    rec->c = c;
    rec->id = ++I.nextId;
    rec->tag.collider = rec.get();
    rec->needsResolve = true;
    c->world_ = this;
    c->rec_ = rec.get();
    I.fresh.push_back(rec.get());
    I.colliders.push_back(std::move(rec));
}

void PhysicsWorld::removeCollider(PhysicsCollider* c) {
    PhysicsImpl& I = *impl_;
    if (!c || c->world_ != this || !c->rec_) return;
    ColliderRec* r = c->rec_;
    I.wakeTouching(r);
    I.dropPairsOf(r);
    I.fresh.erase(std::remove(I.fresh.begin(), I.fresh.end(), r), I.fresh.end());
    if (r->body) {
        // Its compound points at the shape about to go.
        I.removeBodyFromWorld(*r->body);
        r->body->dirty = true;
        I.bodiesDirty = true;
        auto& s = r->body->solids;
        s.erase(std::remove(s.begin(), s.end(), r), s.end());
        auto& t = r->body->triggers;
        t.erase(std::remove(t.begin(), t.end(), r), t.end());
    }
    I.removeObject(*r);
    c->world_ = nullptr;
    c->rec_ = nullptr;
    eraseRec(I.colliders, r);
}

void PhysicsWorld::colliderChanged(PhysicsCollider* c) {
    if (c && c->rec_) {
        c->rec_->stamp = ~0ull;
        c->rec_->attempted = false;
    }
}

void PhysicsWorld::addWheel(WheelCollider* w) {
    PhysicsImpl& I = *impl_;
    if (!w || w->registered_) return;
    auto rec = std::make_unique<WheelRec>();
    rec->w = w;
    w->world_ = this;
    w->registered_ = true;
    I.wheels.push_back(std::move(rec));
}

void PhysicsWorld::removeWheel(WheelCollider* w) {
    PhysicsImpl& I = *impl_;
    if (!w || !w->registered_ || w->world_ != this) return;
    for (size_t i = 0; i < I.wheels.size(); ++i)
        if (I.wheels[i]->w == w) {
            WheelRec* r = I.wheels[i].get();
            if (r->body) {
                auto& v = r->body->wheels;
                v.erase(std::remove(v.begin(), v.end(), r), v.end());
            }
            I.wheels.erase(I.wheels.begin() + (long)i);
            break;
        }
    w->world_ = nullptr;
    w->registered_ = false;
    w->grounded_ = false;
    w->hit_ = WheelHit{};
}

void PhysicsWorld::addJoint(Joint* j) {
    PhysicsImpl& I = *impl_;
    if (!j || j->world_) return;
    auto rec = std::make_unique<JointRec>();
    rec->j = j;
    j->world_ = this;
    j->rec_ = rec.get();
    I.joints.push_back(std::move(rec));
}

void PhysicsWorld::removeJoint(Joint* j) {
    PhysicsImpl& I = *impl_;
    if (!j || j->world_ != this || !j->rec_) return;
    JointRec* r = j->rec_;
    I.destroyJoint(*r);
    j->world_ = nullptr;
    j->rec_ = nullptr;
    eraseRec(I.joints, r);
}

void PhysicsWorld::sync() { impl_->syncAll(true); }

// ---------------------------------------------------------------------------
// Frame and steps.
void PhysicsWorld::simulate(double frameGameTime) {
    PhysicsImpl& I = *impl_;
    I.syncAll(true);
    if (frameGameTime > 0 && std::isfinite(frameGameTime)) I.accumulator += frameGameTime;
    int n = 0;
    while (I.accumulator >= kFixedStep - 1e-9 && n < kMaxStepsPerFrame) {
        I.step();
        I.accumulator -= kFixedStep;
        if (I.accumulator < 0) I.accumulator = 0;
        ++n;
    }
    // Time beyond the last allowed step is dropped, not carried.
    while (I.accumulator >= kFixedStep) I.accumulator -= kFixedStep;
    I.interpolate();
}

void PhysicsImpl::step() {
    const float dt = (float)PhysicsWorld::kFixedStep;
    if (eventsDelivered) {
        // Event handlers may have changed anything.
        eventsDelivered = false;
        syncAll(true);
    }
    pushBodies(dt);
    stepWheels(dt);
    world->stepSimulation(dt, 0, dt);
    ++steps;
    aabbsStale = true;
    rayGridMoved = true;
    pullBodies();
    gatherContacts();
    deliverEvents();
}

BodyRec* PhysicsImpl::findBody(const GameObject* o) const {
    for (const Transform* t = o ? o->transform() : nullptr; t; t = t->parent()) {
        if (BodyRec* b = bodyByObject.get(t->gameObject())) return b;
    }
    return nullptr;
}

btTransform PhysicsImpl::objectPose(const Transform* t) const { return toBt(t->position(), t->rotation()); }

btTransform PhysicsImpl::colliderWorld(const ColliderRec& c) const {
    const Transform* t = c.c->transform();
    return objectPose(t) * translation(c.built.desc.center * c.built.scale);
}


// ---------------------------------------------------------------------------
// Sync: scripts change fields and transforms freely; bring Bullet in line.
void PhysicsImpl::syncAll(bool full) {
    // Most rays of a frame follow one another with nothing moved or added
    // in between: a light sync then has nothing to bring in.
    if (!full && fresh.empty() && !membershipDirty && !bodiesDirty && engine.moved().none(Watcher::Physics)) return;
    ++syncs;
    // A full sync (each frame, and after events) also looks at every body
    // and its colliders, which move and change every step. A light one,
    // before a ray cast, only brings in what the game moved or added: a ray
    // then sees the poses the game set, and a level with many rays per
    // frame does not pay for all its bodies on each.
    if (full) {
        for (size_t i = 0; i < bodies.size();) {
            BodyRec* b = bodies[i].get();
            Rigidbody* rb = b->rb;
            if (rb->isDestroying() || !rb->gameObject() || rb->gameObject()->isDestroying()) {
                owner->removeBody(rb);
                continue;
            }
            pollBody(*b);
            ++i;
        }
    }
    // Only what can have changed is looked at: new colliders, those of
    // bodies, and those under a transform the game moved (the engine lists
    // them). A body joining or leaving can change which body any collider
    // belongs to, so then every one is looked at.
    engine.moved().take(Watcher::Physics, moved);
    if (membershipDirty) {
        for (size_t i = 0; i < colliders.size();) {
            ColliderRec* c = colliders[i].get();
            c->polled = syncs;
            bool removed = false;
            pollCollider(*c, removed);
            if (!removed) ++i;
        }
    } else {
        // Each record once, marked as it is listed (before any is polled):
        // polling may free it, and a second visit would read freed memory.
        scratch.clear();
        for (ColliderRec* c : fresh) listOnce(c);
        if (full)
            for (auto& b : bodies) {
                for (ColliderRec* c : b->solids) listOnce(c);
                for (ColliderRec* c : b->triggers) listOnce(c);
            }
        for (Transform* t : moved)
            if (t) collidersUnder(t, full);
        for (ColliderRec* c : scratch) {
            bool removed = false;
            pollCollider(*c, removed);
        }
    }
    fresh.clear();
    if (full)
        for (auto& w : wheels) syncWheel(*w);
    membershipDirty = false;
    // Rebuilding a body may mark another (a body that left takes its colliders along).
    if (bodiesDirty) {
        bodiesDirty = false;
        for (auto& b : bodies)
            if (b->dirty) rebuildBody(*b);
    }
    if (full) syncJoints();
}

void PhysicsImpl::collidersUnder(Transform* t, bool ofBodies) {
    // Colliders of a body follow it at the next step, not before: a light
    // sync leaves them (and everything below a body) to the full one.
    if (!ofBodies && bodyByObject.get(t->gameObject())) return;
    // Exact types: no RTTI walk for every component of everything that moved.
    static const void* const kColliderTypes[] = {BoxCollider::staticTypeId(), SphereCollider::staticTypeId(),
                                                 CapsuleCollider::staticTypeId(), MeshCollider::staticTypeId()};
    for (auto& comp : t->gameObject()->components()) {
        const void* id = comp->typeId();
        if (std::find(std::begin(kColliderTypes), std::end(kColliderTypes), id) == std::end(kColliderTypes)) continue;
        auto* pc = static_cast<PhysicsCollider*>(comp.get());
        if (pc->world_ == owner && pc->rec_ && (ofBodies || !pc->rec_->body)) listOnce(pc->rec_);
    }
    for (Transform* k : t->children()) collidersUnder(k, ofBodies);
}

void PhysicsImpl::pollBody(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    if (rb.isKinematic != b.kinematic && !b.dirty) {
        removeBodyFromWorld(b);
        b.dirty = true;
        bodiesDirty = true;
    }
    Vec3 com = rb.comExplicit_ ? rb.com_ : b.com;
    if (rb.comExplicit_ && com != b.com && !b.dirty) {
        removeBodyFromWorld(b);
        b.dirty = true;
        bodiesDirty = true;
    }
    if (!rb.comExplicit_ && b.comExplicitBuilt && !b.dirty) {
        removeBodyFromWorld(b);
        b.dirty = true;
        bodiesDirty = true;
    }
    if (b.dirty || !b.body) return;
    btRigidBody* body = b.body.get();
    float mass = std::isfinite(rb.mass) ? std::max(rb.mass, kMinMass) : 1.f;
    if (mass != b.mass && !b.kinematic) {
        btVector3 inertia(0, 0, 0);
        b.compound->calculateLocalInertia(mass, inertia);
        inertia.setMax(btVector3(mass * 1e-3f, mass * 1e-3f, mass * 1e-3f));
        body->setMassProps(mass, inertia);
        body->updateInertiaTensor();
        b.mass = mass;
    }
    if (rb.useGravity != b.gravity) {
        b.gravity = rb.useGravity;
        body->setGravity(b.gravity ? toBt(gravity) : btVector3(0, 0, 0));
        body->activate(true);
    }
    if (rb.constraints != b.constraints) {
        int f = b.constraints = rb.constraints;
        using namespace RigidbodyConstraints;
        body->setLinearFactor(btVector3((f & FreezePositionX) ? 0 : 1, (f & FreezePositionY) ? 0 : 1,
                                        (f & FreezePositionZ) ? 0 : 1));
        body->setAngularFactor(btVector3((f & FreezeRotationX) ? 0 : 1, (f & FreezeRotationY) ? 0 : 1,
                                         (f & FreezeRotationZ) ? 0 : 1));
    }
}

void PhysicsImpl::pollCollider(ColliderRec& c, bool& removed) {
    PhysicsCollider* pc = c.c;
    GameObject* o = pc->gameObject();
    if (!o || o->isDestroying() || pc->isDestroying()) {
        owner->removeCollider(pc);
        removed = true;
        return;
    }
    Transform* t = o->transform();
    unsigned long long st = t->hierarchyStamp();
    bool moved = st != c.stamp;
    // A collider on its body's own object stays with that body until bodies
    // join or leave: no search up the hierarchy each time the object moves.
    const bool onBodyObject = c.body && c.body->rb->gameObject() == o;
    if (c.needsResolve || membershipDirty || (moved && !onBodyObject)) {
        BodyRec* nb = findBody(o);
        if (nb != c.body || c.needsResolve) {
            // A collider that changes body starts afresh: its contacts go silently.
            if (nb != c.body) dropPairsOf(&c);
            if (c.body) {
                removeBodyFromWorld(*c.body);
                c.body->dirty = true;
                bodiesDirty = true;
            }
            removeObject(c);
            c.body = nb;
            c.childIndex = -1;
            if (nb) {
                nb->dirty = true;
                bodiesDirty = true;
            }
            c.needsResolve = false;
            c.attempted = false;
        }
    }
    ShapeDesc d = pc->describe();
    Vec3 scale = (moved || !c.attempted) ? t->lossyScale() : c.built.scale;
    bool trig = pc->isTrigger;
    bool forBody = c.body != nullptr;
    if (!c.attempted || !(d == c.built.desc) || scale != c.built.scale || trig != c.builtTrigger ||
        forBody != c.builtForBody) {
        if (c.body) {
            removeBodyFromWorld(*c.body);
            c.body->dirty = true;
            bodiesDirty = true;
        }
        removeObject(c);
        c.hasShape = buildShape(c.built, d, scale, forBody);
        c.built.desc = d;
        c.built.scale = scale;
        c.attempted = true;
        c.builtTrigger = trig;
        c.builtForBody = forBody;
        c.centreKept = false;
        moved = true;
    }
    if (moved) {
        c.stamp = st;
        if (c.body && onBodyObject && c.centreKept) {
            // On the body's own object the offset is the collider's centre, whatever
            // the pose: the same build gives the same offset, already taken in.
        } else if (c.body) {
            const bool onOwn = c.body->rb->gameObject() == o;
            btTransform loc = onOwn ? translation(c.built.desc.center * c.built.scale)
                                    : objectPose(c.body->rb->transform()).inverse() * colliderWorld(c);
            c.centreKept = onOwn;
            if (!sameTransform(loc, c.local)) {
                c.local = loc;
                if (!c.body->dirty && c.childIndex >= 0 && c.body->compound &&
                    c.childIndex < c.body->compound->getNumChildShapes()) {
                    c.body->compound->updateChildTransform(c.childIndex, translation(-c.body->com) * loc, true);
                    if (c.body->body) c.body->body->activate(true);
                }
            }
        } else if (c.object) {
            placeStatic(c);
        }
    }
    if (!c.body && !c.object && c.hasShape) buildStatic(c);
}

void PhysicsImpl::removeObject(ColliderRec& c) {
    rayGrid.drop(&c.tag);
    if (c.object && c.objectInWorld) world->removeCollisionObject(c.object.get());
    c.objectInWorld = false;
    c.object.reset();
}

void PhysicsImpl::buildStatic(ColliderRec& c) {
    removeObject(c);
    if (!c.hasShape) return;
    c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(c.built.shape.get());
    c.object->setUserPointer(&c.tag);
    c.object->setFriction(kFriction);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.builtTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c.object->setCollisionFlags(flags);
    btTransform T = colliderWorld(c);
    c.object->setWorldTransform(isFinite(T) ? T : btTransform::getIdentity());
    world->addCollisionObject(c.object.get(), c.builtTrigger ? kGroupStaticTrigger : kGroupStatic, kMaskStatic);
    BodyIslands::markStill(c.object.get());
    // Static things sleep: they are tested only against moving ones.
    c.object->setActivationState(ISLAND_SLEEPING);
    c.objectInWorld = true;
    rayGrid.file(c.object.get(), &c.tag, false);
}

void PhysicsImpl::placeStatic(ColliderRec& c) {
    if (!c.object) return;
    btTransform T = colliderWorld(c);
    if (!isFinite(T)) return;
    wakeTouching(&c);
    c.object->setWorldTransform(T);
    if (c.objectInWorld) {
        world->updateSingleAabb(c.object.get());
        rayGrid.file(c.object.get(), &c.tag, false);
    }
}

// ---------------------------------------------------------------------------
// Bodies.
void PhysicsImpl::removeBodyFromWorld(BodyRec& b) {
    for (auto& j : joints)
        if (j->a == &b || j->b == &b) destroyJoint(*j);
    rayGrid.drop(&b.tag);
    if (b.body && b.inWorld) world->removeRigidBody(b.body.get());
    b.inWorld = false;
    for (ColliderRec* t : b.triggers)
        if (t->object && t->objectInWorld) {
            rayGrid.drop(&t->tag);
            world->removeCollisionObject(t->object.get());
            t->objectInWorld = false;
        }
}

void PhysicsImpl::addBodyToWorld(BodyRec& b) {
    if (!b.body || b.inWorld) return;
    int group = b.kinematic ? kGroupKinematic : kGroupDynamic;
    int mask = b.solids.empty() ? 0 : kMaskMoving;
    if (b.solids.empty()) group = 0;
    world->addRigidBody(b.body.get(), group, mask);
    b.inWorld = true;
    rayGrid.file(b.body.get(), &b.tag, true);
    for (ColliderRec* t : b.triggers)
        if (t->object && !t->objectInWorld) {
            world->addCollisionObject(t->object.get(), kGroupBodyTrigger, kMaskMoving);
            t->objectInWorld = true;
            rayGrid.file(t->object.get(), &t->tag, true);
        }
}

void PhysicsImpl::rebuildBody(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    Transform* t = rb.transform();
    removeBodyFromWorld(b);

    // Keep the simulated pose unless the game set one (or the body follows
    // its transform anyway): an interpolated transform lags behind.
    unsigned long long st = t->hierarchyStamp();
    bool fromTransform = !b.body || st != b.stamp || rb.isKinematic || b.kinematic;
    btTransform objPose;
    if (fromTransform) {
        objPose = objectPose(t);
        if (!isFinite(objPose)) objPose = b.body ? b.body->getWorldTransform() * translation(-b.com) : btTransform::getIdentity();
        b.history = false;
    } else {
        objPose = b.body->getWorldTransform() * translation(-b.com);
    }
    b.stamp = st;

    b.solids.clear();
    b.triggers.clear();
    float volume = 0;
    Vec3 weighted(0), plain(0);
    int count = 0;
    for (auto& c : colliders) {
        if (c->body != &b || !c->hasShape) continue;
        if (c->builtTrigger) {
            b.triggers.push_back(c.get());
            continue;
        }
        c->childIndex = (int)b.solids.size();
        b.solids.push_back(c.get());
        Vec3 centre = toGlm(c->local * toBt(c->built.centroid));
        float v = std::max(c->built.volume, 1e-6f);
        weighted += centre * v;
        volume += v;
        plain += centre;
        ++count;
    }
    Vec3 autoCom = volume > 0 ? weighted / volume : (count ? plain / (float)count : Vec3(0));
    Vec3 oldCom = b.com;
    Vec3 com = rb.comExplicit_ ? rb.com_ : autoCom;
    b.comExplicitBuilt = rb.comExplicit_;

    auto compound = std::make_unique<btCompoundShape>(true, (int)b.solids.size() + 1);
    for (ColliderRec* c : b.solids) compound->addChildShape(translation(-com) * c->local, c->built.shape.get());
    if (b.solids.empty()) {
        // Bullet wants a shape with bounds; this one takes part in nothing.
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.01f);
        compound->addChildShape(btTransform::getIdentity(), b.placeholder.get());
    }

    bool kinematic = rb.isKinematic;
    float mass = std::isfinite(rb.mass) ? std::max(rb.mass, kMinMass) : 1.f;
    btVector3 inertia(0, 0, 0);
    compound->calculateLocalInertia(mass, inertia);
    inertia.setMax(btVector3(mass * 1e-3f, mass * 1e-3f, mass * 1e-3f));

    btVector3 linVel = toBt(rb.storedVelocity_), angVel = toBt(rb.storedAngular_);
    bool fresh = !b.body;
    if (fresh) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound.get(), inertia);
        info.m_friction = kFriction;
        info.m_linearSleepingThreshold = kSleepLinear;
        info.m_angularSleepingThreshold = kSleepAngular;
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b.tag);
    } else {
        settleVelocity(b);
        linVel = b.body->getLinearVelocity();
        angVel = b.body->getAngularVelocity();
        b.body->setCollisionShape(compound.get());
        // The same body moved its centre: keep the velocity of the new centre.
        if (!fromTransform && com != oldCom)
            linVel += angVel.cross(objPose.getBasis() * toBt(com - oldCom));
    }
    b.compound = std::move(compound);
    btRigidBody* body = b.body.get();

    if (kinematic) {
        body->setCollisionFlags((body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                                ~btCollisionObject::CF_STATIC_OBJECT);
        body->setMassProps(0, btVector3(0, 0, 0));
        body->forceActivationState(DISABLE_DEACTIVATION);
        linVel = angVel = btVector3(0, 0, 0);
    } else {
        body->setCollisionFlags(body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                              btCollisionObject::CF_STATIC_OBJECT));
        body->setMassProps(mass, inertia);
        if (b.kinematic) linVel = angVel = btVector3(0, 0, 0);  // released from kinematic: at rest
        body->forceActivationState(ACTIVE_TAG);
        body->activate(true);
    }
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(rb.useGravity && !kinematic ? toBt(gravity) : btVector3(0, 0, 0));
    body->setDamping(0, 0);
    btTransform bodyPose = objPose * translation(com);
    body->setWorldTransform(bodyPose);
    body->setInterpolationWorldTransform(bodyPose);
    body->setLinearVelocity(linVel);
    body->setAngularVelocity(angVel);
    body->setInterpolationLinearVelocity(linVel);
    body->setInterpolationAngularVelocity(angVel);
    body->updateInertiaTensor();
    {
        int f = rb.constraints;
        using namespace RigidbodyConstraints;
        body->setLinearFactor(btVector3((f & FreezePositionX) ? 0 : 1, (f & FreezePositionY) ? 0 : 1,
                                        (f & FreezePositionZ) ? 0 : 1));
        body->setAngularFactor(btVector3((f & FreezeRotationX) ? 0 : 1, (f & FreezeRotationY) ? 0 : 1,
                                         (f & FreezeRotationZ) ? 0 : 1));
        b.constraints = f;
    }
    // Fast small bodies would pass through thin walls in one step.
    {
        btVector3 lo, hi;
        b.compound->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 half = (hi - lo) * 0.5f;
        float minHalf = std::min({half.x(), half.y(), half.z()});
        if (!b.solids.empty() && minHalf > 0.01f) {
            body->setCcdMotionThreshold(minHalf);
            body->setCcdSweptSphereRadius(minHalf * 0.5f);
        } else {
            body->setCcdMotionThreshold(0);
        }
    }

    // Triggers of the body ride along as their own objects.
    for (ColliderRec* c : b.triggers) {
        removeObject(*c);
        c->object = std::make_unique<btCollisionObject>();
        c->object->setCollisionShape(c->built.shape.get());
        c->object->setUserPointer(&c->tag);
        c->object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                     btCollisionObject::CF_KINEMATIC_OBJECT);
        c->object->forceActivationState(DISABLE_DEACTIVATION);
        c->object->setIgnoreCollisionCheck(body, true);
        body->setIgnoreCollisionCheck(c->object.get(), true);
        c->objectInWorld = false;
    }

    b.com = com;
    b.mass = mass;
    b.kinematic = kinematic;
    b.gravity = rb.useGravity;
    b.dirty = false;
    ++b.generation;
    b.depth = 0;
    for (Transform* p = t->parent(); p; p = p->parent()) ++b.depth;
    if (!b.history) {
        Vec3 p = toGlm(objPose.getOrigin());
        Quat q = toGlm(objPose.getRotation());
        b.prevPos = b.currPos = p;
        b.prevRot = b.currRot = q;
        b.history = true;
    }
    addBodyToWorld(b);
    placeBodyTriggers(b);
}

void PhysicsImpl::placeBodyTriggers(BodyRec& b) {
    if (b.triggers.empty() || !b.body) return;
    btTransform objT = b.body->getWorldTransform() * translation(-b.com);
    for (ColliderRec* c : b.triggers) {
        if (!c->object) continue;
        c->object->setWorldTransform(objT * c->local);
        if (c->objectInWorld) {
            world->updateSingleAabb(c->object.get());
            // Only these moved: the grid's other entries stay as they are.
            rayGrid.file(c->object.get(), &c->tag, true);
        }
    }
}

void PhysicsImpl::pushBodies(float dt) {
    for (auto& bp : bodies) {
        BodyRec& b = *bp;
        if (!b.body || !b.inWorld) continue;
        Rigidbody& rb = *b.rb;
        btRigidBody* body = b.body.get();
        Transform* t = rb.transform();
        if (b.kinematic) {
            // Follows its transform; Bullet derives the velocity from the move.
            btTransform T = objectPose(t) * translation(b.com);
            if (isFinite(T) && !sameTransform(T, body->getWorldTransform())) body->setWorldTransform(T);
            b.stamp = t->hierarchyStamp();
            // The velocity of the last step's move, still to be worked out.
            b.pendingPreStep = b.pendingVelocity;
            if (b.pendingVelocity) b.preStepMove = b.pending;
            else b.preStepVelocity = toGlm(body->getLinearVelocity());
            rb.pending = Rigidbody::Pending{};
            placeBodyTriggers(b);
            continue;
        }
        unsigned long long st = t->hierarchyStamp();
        if (st != b.stamp) {
            // The game set the pose: teleport, keep the velocity, forget the history.
            btTransform objT = objectPose(t);
            btTransform T = objT * translation(b.com);
            if (!isFinite(T)) T = body->getWorldTransform();  // a broken pose is ignored
            body->setWorldTransform(T);
            body->setInterpolationWorldTransform(T);
            body->activate(true);
            b.stamp = st;
            b.prevPos = b.currPos = toGlm(objT.getOrigin());
            b.prevRot = b.currRot = toGlm(objT.getRotation());
            b.history = true;
        }
        Rigidbody::Pending& p = rb.pending;
        settleVelocity(b);
        btVector3 v = body->getLinearVelocity();
        btVector3 w = body->getAngularVelocity();
        b.preStepVelocity = toGlm(v);
        b.pendingPreStep = false;
        if (p.any) {
            float invMass = body->getInvMass();
            v += toBt(p.impulse) * invMass + toBt(p.deltaV);
            w += body->getInvInertiaTensorWorld() * toBt(p.angularImpulse) + toBt(p.deltaW);
            body->applyCentralForce(toBt(p.force));
            body->applyTorque(toBt(p.torque));
            body->activate(true);
        }
        if (rb.drag > 0 && std::isfinite(rb.drag)) v *= std::max(0.f, 1.f - rb.drag * dt);
        if (rb.angularDrag > 0 && std::isfinite(rb.angularDrag)) w *= std::max(0.f, 1.f - rb.angularDrag * dt);
        v *= body->getLinearFactor();
        w *= body->getAngularFactor();
        body->setLinearVelocity(v);
        body->setAngularVelocity(w);
        p = Rigidbody::Pending{};
        placeBodyTriggers(b);
    }
}

void PhysicsImpl::pullBodies() {
    pullOrder.clear();
    for (auto& b : bodies)
        if (b->body && b->inWorld && !b->kinematic) pullOrder.push_back(b.get());
    // Parents first, so a child body's pose is written against its parent's new one.
    std::stable_sort(pullOrder.begin(), pullOrder.end(), [](BodyRec* a, BodyRec* b) { return a->depth < b->depth; });
    for (BodyRec* b : pullOrder) {
        btTransform objT = b->body->getWorldTransform() * translation(-b->com);
        Vec3 p = toGlm(objT.getOrigin());
        Quat q = math::normalized(toGlm(objT.getRotation()));
        b->prevPos = b->history ? b->currPos : p;
        b->prevRot = b->history ? b->currRot : q;
        b->currPos = p;
        b->currRot = q;
        b->history = true;
        if (!b->interpolated()) b->rb->transform()->setWorldPoseSilently(p, q);
        placeBodyTriggers(*b);
    }
}

void PhysicsImpl::interpolate() {
    float alpha = (float)(accumulator / PhysicsWorld::kFixedStep);
    alpha = std::clamp(alpha, 0.f, 1.f);
    for (auto& b : bodies) {
        if (!b->body || !b->inWorld || !b->interpolated() || !b->history) continue;
        Vec3 p = glm::mix(b->prevPos, b->currPos, alpha);
        Quat q = glm::slerp(b->prevRot, b->currRot, alpha);
        b->rb->transform()->setWorldPoseSilently(p, math::normalized(q));
    }
}

bool PhysicsWorld::raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    RayQuery q;
    q.maxDistance = maxDistance;
    q.layerMask = layerMask;
    return impl_->raycast(ray, hit, q);
}

void PhysicsWorld::prepareQueries() { impl_->prepareRays(true); }

bool PhysicsWorld::raycast(const Ray& ray, RaycastHit& hit, const RayQuery& q) {
    return impl_->raycast(ray, hit, q, nullptr, q.sync);
}

// ---------------------------------------------------------------------------
std::unique_ptr<IPhysics> createPhysics(Engine& e) { return std::make_unique<PhysicsWorld>(e); }

void registerPhysicsTypes(TypeRegistry& reg) {
    reg.add<Rigidbody>();
    reg.add<BoxCollider>();
    reg.add<SphereCollider>();
    reg.add<CapsuleCollider>();
    reg.add<MeshCollider>();
    reg.add<WheelCollider>();
    reg.add<FixedJoint>();
    reg.add<HingeJoint>();
    reg.add<CharacterJoint>();
    reg.add<BallJoint>();
}

}  // namespace eng
