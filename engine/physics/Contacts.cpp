// Contact and trigger events from Bullet's manifolds, by pairs of colliders,
// told to behaviours at most once per pair of objects.
#include <algorithm>

#include "engine/physics/WorldInternal.h"

namespace eng {

namespace {

// A new pair must really touch; a known one lasts while Bullet keeps a point
// (up to its breaking distance), so resting contacts do not flicker.
constexpr float kEnterDistance = 0.005f;

// An object with its own collider record answers directly and the index is ignored. A body's
// object is a compound whose children follow the order of solids, as rebuildBody fills them, so
// Bullet's child index picks the collider. A body without solids holds one placeholder child at
// index 0, which is out of range here and gives null.
ColliderRec* colliderOf(const ObjTag* tag, int childIndex) {
    if (!tag) return nullptr;
    if (tag->collider) return tag->collider;
    if (tag->body) {
        if (childIndex < 0 || childIndex >= (int)tag->body->solids.size()) return nullptr;
        return tag->body->solids[childIndex];
    }
    return nullptr;
}

// A collider speaks for the object of its body, or for its own object when it has no body. The
// same rule names the other side in a ListenerKey.
GameObject* receiverOf(const ColliderRec* c) { return c->body ? c->body->rb->gameObject() : c->c->gameObject(); }

bool objectLive(const GameObject* o) { return o && !o->isDead() && !o->isDestroying() && o->activeInHierarchy(); }

}  // namespace

// rec_ is null once removeCollider has run, so a collider taken out of the world fails here even
// while its object is still active.
bool PhysicsImpl::colliderLive(const PhysicsCollider* c) const {
    return c && c->rec_ && c->enabled() && !c->isDestroying() && objectLive(c->gameObject());
}

// Runs after each Bullet step, in three passes: collect touching pairs into current, sort and
// merge them by key, then walk them against the pairs known from before. Differences become queued
// events; handlers run later in deliverEvents, so no script changes the records during the walk.
void PhysicsImpl::gatherContacts() {
    current.clear();
    int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int np = m->getNumContacts();
        if (np == 0) continue;
        auto* t0 = static_cast<const ObjTag*>(m->getBody0()->getUserPointer());
        auto* t1 = static_cast<const ObjTag*>(m->getBody1()->getUserPointer());
        if (!t0 || !t1) continue;
        int last = -1;
        for (int k = 0; k < np; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            ColliderRec* c0 = colliderOf(t0, pt.m_index0);
            ColliderRec* c1 = colliderOf(t1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            if (c0->body && c0->body == c1->body) continue;
            // At least one side needs a body: two static colliders never start or end a contact by
            // themselves.
            if (!c0->body && !c1->body) continue;
            // The lower id goes first, so colliders 7 and 3 give the key {3, 7} whichever way
            // round Bullet holds the two objects.
            bool swap = c0->id > c1->id;
            ColliderRec* a = swap ? c1 : c0;
            ColliderRec* b = swap ? c0 : c1;
            PairKey key{a->id, b->id};
            // Consecutive points of a manifold often belong to the same pair, so the last entry is
            // tried before any search.
            if (last < 0 || !(current[(size_t)last].key == key)) {
                last = -1;
                // Looks back over the last 8 entries at most: with 20 entries, j runs from 19 down
                // to 12. A pair missed by this short search is added twice and joined again by the
                // merge below.
                for (size_t j = current.size(); j-- > 0 && j + 8 >= current.size();)
                    if (current[j].key == key) {
                        last = (int)j;
                        break;
                    }
                if (last < 0) {
                    current.push_back(CurrentPair{});
                    last = (int)current.size() - 1;
                    current.back().key = key;
                    current.back().a = a;
                    current.back().b = b;
                }
            }
            CurrentPair& cp = current[(size_t)last];
            float d = pt.getDistance();
            cp.minDistance = std::min(cp.minDistance, d);
            // Points past the sample capacity still count towards minDistance above; just their
            // details are left out.
            if (cp.sampleCount < (int)cp.samples.size()) {
                // Bullet's normal points from body 1 to body 0.
                Vec3 nrm = toGlm(pt.m_normalWorldOnB);
                // Stored normals point towards a. When a is body 1's collider, Bullet's direction
                // is the opposite one and must be turned.
                if (a != c0) nrm = -nrm;
                cp.samples[(size_t)cp.sampleCount++] =
                    ContactSample{toGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f), nrm, d};
            }
        }
    }
    // Both the merge below, which compares neighbours, and the final walk against pairs depend on
    // this order.
    std::sort(current.begin(), current.end(), [](const CurrentPair& x, const CurrentPair& y) { return x.key < y.key; });
    // Merge pairs reported by several manifolds.
    size_t w = 0;
    // Compacts in place: w counts the entries kept and r reads ahead. A repeated key folds its
    // distance and as many samples as still fit into the entry already kept.
    for (size_t r = 0; r < current.size(); ++r) {
        if (w > 0 && current[w - 1].key == current[r].key) {
            CurrentPair& dst = current[w - 1];
            const CurrentPair& src = current[r];
            dst.minDistance = std::min(dst.minDistance, src.minDistance);
            for (int s = 0; s < src.sampleCount && dst.sampleCount < (int)dst.samples.size(); ++s)
                dst.samples[(size_t)dst.sampleCount++] = src.samples[(size_t)s];
        } else {
            if (w != r) current[w] = current[r];
            ++w;
        }
    }
    current.resize(w);

    // Builds one event as seen by self. A trigger event carries just the two colliders; a
    // collision also gets its velocities and contacts. An exit passes a null cp, as there are no
    // points left to report, so its contact list stays empty.
    auto queue = [&](bool enter, bool trigger, GameObject* receiver, ColliderRec* self, ColliderRec* other,
                     const CurrentPair* cp, bool selfIsA) {
        PendingEvent ev;
        ev.enter = enter;
        ev.trigger = trigger;
        ev.receiver = receiver;
        ev.self = self->c;
        ev.other = other->c;
        if (!trigger) {
            Collision& col = ev.collision;
            col.collider = other->c;
            col.thisCollider = self->c;
            col.colliderObject = other->c->gameObject();
            col.rigidbody = other->body ? other->body->rb : nullptr;
            col.gameObject = col.rigidbody ? col.rigidbody->gameObject() : col.colliderObject;
            // On enter the solver has already changed the velocities, so those from before the
            // step are used to show the speed of the impact. A body at 3 m/s hitting a static wall
            // reports 3 m/s even if it has now stopped. An exit uses the present velocities.
            Vec3 vSelf = self->body ? (enter ? preStepVelocity(*self->body) : self->body->rb->velocity()) : Vec3(0);
            Vec3 vOther =
                other->body ? (enter ? preStepVelocity(*other->body) : other->body->rb->velocity()) : Vec3(0);
            col.relativeVelocity = vOther - vSelf;
            if (cp) {
                col.contacts.reserve((size_t)cp->sampleCount);
                for (int s = 0; s < cp->sampleCount; ++s) {
                    const ContactSample& smp = cp->samples[(size_t)s];
                    ContactPoint p;
                    p.point = smp.point;
                    p.normal = selfIsA ? smp.normal : -smp.normal;  // towards this collider
                    p.thisCollider = self->c;
                    p.otherCollider = other->c;
                    p.separation = smp.separation;
                    col.contacts.push_back(p);
                }
            }
        }
        events.push_back(std::move(ev));
    };

    // Records a new pair and counts it for its listeners: on each side the body's object, and the
    // collider's own object if that is a different one. That makes two to four listeners per pair.
    auto begin = [&](const CurrentPair& cp) {
        PairState ps;
        ps.a = cp.a;
        ps.b = cp.b;
        // The kind is fixed when the pair starts and kept in its state, so the exit matches the
        // enter and finds the same listener key.
        ps.trigger = cp.a->builtTrigger || cp.b->builtTrigger;
        for (int side = 0; side < 2; ++side) {
            ColliderRec* self = side == 0 ? cp.a : cp.b;
            ColliderRec* other = side == 0 ? cp.b : cp.a;
            GameObject* otherKey = receiverOf(other);
            GameObject* receivers[2] = {receiverOf(self), self->c->gameObject()};
            for (int r = 0; r < 2; ++r) {
                if (r == 1 && receivers[1] == receivers[0]) continue;
                ListenerKey k{receivers[r], otherKey, ps.trigger};
                ps.listeners[(size_t)ps.listenerCount++] = PairListener{k, side == 0};
                int& cnt = listeners[k];
                // Only the first pair under a key sends the enter. A car body with two boxes
                // landing on one floor collider takes the count to 2 but hears of it once.
                if (++cnt == 1) queue(true, ps.trigger, receivers[r], self, other, &cp, side == 0);
            }
        }
        pairs.emplace(cp.key, ps);
    };

    // The reverse of begin: the exit goes out when the last pair under a key ends. ps.a and ps.b
    // can still be read here because removeCollider drops a collider's pairs before it frees the
    // record.
    auto end = [&](const PairState& ps) {
        for (int i = 0; i < ps.listenerCount; ++i) {
            const PairListener& l = ps.listeners[(size_t)i];
            auto it = listeners.find(l.key);
            if (it == listeners.end()) continue;
            if (--it->second <= 0) {
                listeners.erase(it);
                ColliderRec* self = l.sideA ? ps.a : ps.b;
                ColliderRec* other = l.sideA ? ps.b : ps.a;
                queue(false, ps.trigger, l.key.receiver, self, other, nullptr, l.sideA);
            }
        }
    };

    auto it = pairs.begin();
    size_t k = 0;
    // Walks two lists sorted by key side by side. A key found only in pairs has ended, one found
    // only in current is new, and one found in both goes on without an event.
    while (it != pairs.end() || k < current.size()) {
        if (k >= current.size() || (it != pairs.end() && it->first < current[k].key)) {
            end(it->second);
            it = pairs.erase(it);
        } else if (it == pairs.end() || current[k].key < it->first) {
            // A new pair with a gap of 0.008 is passed over and not stored, so it is judged afresh
            // next step; a known pair at that same gap would carry on.
            if (current[k].minDistance <= kEnterDistance) begin(current[k]);
            ++k;
        } else {
            ++it;
            ++k;
        }
    }
}

void PhysicsImpl::deliverEvents() {
    if (events.empty()) return;
    std::vector<PendingEvent> q;
    // The events are taken out before any handler runs, so a handler that gets to
    // PhysicsWorld::clear empties events and not the list being walked.
    q.swap(events);
    delivering = true;
    // Makes the next step start with a full sync, since handlers may have moved, changed or
    // removed things.
    eventsDelivered = true;
    std::vector<std::shared_ptr<Component>> snap;
    for (PendingEvent& ev : q) {
        auto live = [&] { return objectLive(ev.receiver) && colliderLive(ev.self) && colliderLive(ev.other); };
        if (!live()) continue;
        // A copy that shares ownership: handlers may add or destroy components of this object
        // without upsetting the loop. Those destroyed meanwhile are caught by isDead.
        snap = ev.receiver->components();
        for (auto& comp : snap) {
            if (!comp->isBehaviour() || comp->isDead()) continue;
            auto* bh = static_cast<Behaviour*>(comp.get());
            // A behaviour that has not started or is switched off misses the event; it is not sent
            // again later.
            if (!bh->started() || !bh->isActiveAndEnabled()) continue;
            // An earlier handler may have switched things off.
            if (!live()) break;
            const char* what = ev.trigger ? (ev.enter ? "onTriggerEnter" : "onTriggerExit")
                                          : (ev.enter ? "onCollisionEnter" : "onCollisionExit");
            engine.safeCall(what, bh, [&] {
                if (ev.trigger) {
                    if (ev.enter) bh->onTriggerEnter(ev.other);
                    else bh->onTriggerExit(ev.other);
                } else {
                    if (ev.enter) bh->onCollisionEnter(ev.collision);
                    else bh->onCollisionExit(ev.collision);
                }
            });
        }
    }
    delivering = false;
    // Keep the buffer for the next step.
    q.clear();
    if (events.empty()) events.swap(q);
}

void PhysicsImpl::dropPairsOf(const ColliderRec* c) {
    for (auto it = pairs.begin(); it != pairs.end();) {
        PairState& ps = it->second;
        if (ps.a != c && ps.b != c) {
            ++it;
            continue;
        }
        // Silently: deactivation, destruction and re-parenting send no exit.
        for (int i = 0; i < ps.listenerCount; ++i) {
            // Other pairs may share the key, so the count goes down by one and the listener stays
            // while any remain. If it reaches zero, a later touch sends a fresh enter.
            auto l = listeners.find(ps.listeners[(size_t)i].key);
            if (l != listeners.end() && --l->second <= 0) listeners.erase(l);
        }
        it = pairs.erase(it);
    }
}

// Works from pairs, so it must be called before dropPairsOf, as removeCollider does. Static and
// kinematic partners are left alone.
void PhysicsImpl::wakeTouching(const ColliderRec* c) {
    // Bullet leaves a sleeping body hanging when its support goes or moves.
    for (auto& [key, ps] : pairs) {
        const ColliderRec* other = ps.a == c ? ps.b : ps.b == c ? ps.a : nullptr;
        if (other && other->body && other->body->body && !other->body->kinematic) other->body->body->activate(true);
    }
}

void PhysicsImpl::dropPairsOfBody(const BodyRec* b) {
    for (auto& c : colliders)
        if (c->body == b) dropPairsOf(c.get());
}

}  // namespace eng
