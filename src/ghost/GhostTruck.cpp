/*
 * Builds a see-through copy of a truck's meshes and moves it along a recorded track. Nothing
 * happens until track is filled and the named truck exists; update then builds the copy once,
 * advances elapsed and blends between the two poses around that time.
 */
#include "ghost/GhostTruck.h"

#include <algorithm>

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"

using namespace eng;

void GhostTruck::reflect(Reflector& r) {
    r.field("truckName", truckName);
    r.field("alpha", alpha);
    r.field("elapsed", elapsed);
}

bool GhostTruck::build() {
    GameObject* source = nullptr;
    // Only root objects qualify, and the last one with the name wins.
    for (auto& o : engine().objects())
        if (o->name == truckName && o->transform()->parent() == nullptr) source = o.get();
    if (!source) return false;
    // Every visible mesh of the truck, in the same place relative to its root.
    Transform* root = transform();
    root->setPositionAndRotation(source->transform()->position(), source->transform()->rotation());
    std::vector<Transform*> stack{source->transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        // Children are pushed before the mesh test, so a node without a visible mesh still has its
        // subtree searched.
        for (Transform* c : t->children()) stack.push_back(c);
        auto* mf = t->gameObject()->getComponent<MeshFilter>();
        auto* mr = t->gameObject()->getComponent<MeshRenderer>();
        if (!mf || !mr || !mf->mesh || !mr->enabled()) continue;
        GameObject* part = engine().createObject(t->gameObject()->name);
        part->transform()->setPositionAndRotation(t->position(), t->rotation());
        // The copy is flat, with each part directly under the ghost's root, so a part takes the
        // scale accumulated over all its former parents.
        part->transform()->setLocalScale(t->lossyScale());
        part->transform()->setParent(root);
        part->addComponent<MeshFilter>()->mesh = mf->mesh;
        auto* gr = part->addComponent<MeshRenderer>();
        gr->materials = mr->materials;
        // These are the ghost's own materials, so the real truck keeps its colours. A channel
        // value of 0.2 becomes 0.64 in red, 0.72 in green and 0.80 in blue.
        for (Material& m : gr->materials) {
            // Pale and see-through, so it never reads as a real truck.
            m.color = Color{0.55f + 0.45f * m.color.r, 0.65f + 0.35f * m.color.g, 0.75f + 0.25f * m.color.b, alpha};
            m.transparent = true;
            m.emission = Color{0.08f, 0.12f, 0.18f, 1};
        }
        gr->castShadows = false;
        gr->markChanged();
    }
    return true;
}

void GhostTruck::update() {
    if (track.empty()) return;
    // Retried every frame while the truck is missing; elapsed does not run until the copy exists.
    if (!built_) {
        built_ = build();
        if (!built_) return;
    }
    elapsed += engine().deltaTime();
    while (index_ + 1 < track.size() && track[index_ + 1].t <= elapsed) ++index_;
    const Pose& a = track[index_];
    const Pose& b = track[std::min(index_ + 1, track.size() - 1)];
    // Between poses at 1.0 and 1.2 s, an elapsed time of 1.05 gives k = 0.25. At the last pose a
    // and b are the same, so k is 0 and the ghost stays there.
    float k = b.t > a.t ? std::clamp((elapsed - a.t) / (b.t - a.t), 0.f, 1.f) : 0.f;
    transform()->setPositionAndRotation(glm::mix(a.position, b.position, k), glm::slerp(a.rotation, b.rotation, k));
}
