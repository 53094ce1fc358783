/*
 * Keeps a list of moved transforms per watcher and a list of renderable components per kind. Each
 * listed item stores its own index, so a second mark or add costs one test and leaving needs no
 * search. take hands a moved list over and resets those indices, after which a new mark lists the
 * transform again.
 */
#include "engine/core/SceneChanges.h"

#include "engine/core/Components.h"
#include "engine/core/Object.h"

namespace eng {

void MovedTransforms::watch(Watcher w, bool on) {
    const unsigned bit = 1u << unsigned(w);
    if (on) {
        watching_ |= bit;
        return;
    }
    watching_ &= ~bit;
    // The slots go back to -1 before the list is cleared, or mark would take these transforms for
    // listed once watching resumes.
    for (Transform* t : lists_[int(w)])
        if (t) t->movedSlot_[int(w)] = -1;
    lists_[int(w)].clear();
}

void MovedTransforms::mark(Transform* t, unsigned watchers) {
    watchers &= watching_;
    for (int w = 0; w < kWatchers; ++w)
        if (((watchers >> w) & 1u) && t->movedSlot_[w] < 0) {
            t->movedSlot_[w] = int(lists_[w].size());
            lists_[w].push_back(t);
        }
}

void MovedTransforms::take(Watcher w, std::vector<Transform*>& out) {
    out.clear();
    out.swap(lists_[int(w)]);
    for (Transform* t : out)
        if (t) t->movedSlot_[int(w)] = -1;
}

void MovedTransforms::forget(Transform* t) {
    for (int w = 0; w < kWatchers; ++w)
        if (t->movedSlot_[w] >= 0) {
            // The entry is nulled, not erased, to keep the other slots right, so users of take
            // must skip nulls.
            lists_[w][size_t(t->movedSlot_[w])] = nullptr;
            t->movedSlot_[w] = -1;
        }
}

void RenderRegistry::add(RenderKind k, Component* c) {
    if (c->renderSlot_ >= 0) return;
    auto& l = lists_[int(k)];
    c->renderSlot_ = int(l.size());
    l.push_back(c);
    ++versions_[int(k)];
    if (k == RenderKind::Mesh && listener_) listener_->meshJoined(static_cast<MeshRenderer*>(c));
}

void RenderRegistry::remove(RenderKind k, Component* c) {
    const int slot = c->renderSlot_;
    auto& l = lists_[int(k)];
    if (slot < 0 || size_t(slot) >= l.size() || l[size_t(slot)] != c) return;
    if (k == RenderKind::Mesh) {
        // Order does not matter for meshes: the renderer sorts them.
        l[size_t(slot)] = l.back();
        // When c is itself the last entry, this gives it its own slot back, and the -1 set below
        // has the final word.
        l[size_t(slot)]->renderSlot_ = slot;
        l.pop_back();
    } else {
        l.erase(l.begin() + slot);
        for (size_t i = size_t(slot); i < l.size(); ++i) l[i]->renderSlot_ = int(i);
    }
    c->renderSlot_ = -1;
    ++versions_[int(k)];
    if (k == RenderKind::Mesh && listener_) listener_->meshLeft(static_cast<MeshRenderer*>(c));
}

void RenderRegistry::meshChanged(MeshRenderer* m) {
    if (listener_ && m->renderSlot_ >= 0) listener_->meshChanged(m);
}

}  // namespace eng
