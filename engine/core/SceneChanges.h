#pragma once
// What changed in the scene since a system last looked, so the renderer and
// the physics never poll every object each frame: the transforms that moved
// (each listed once; their descendants moved with them) and the renderable
// components that are enabled on active objects.
#include <cstdint>
#include <vector>

namespace eng {

class Component;
class MeshRenderer;
class Transform;

// Systems that read the moved transforms, each at its own pace.
enum class Watcher : uint8_t { Physics = 0, Renderer = 1 };
constexpr int kWatchers = 2;
constexpr unsigned kAllWatchers = (1u << kWatchers) - 1;

class MovedTransforms {
public:
    // A system that does not watch gets nothing listed.
    void watch(Watcher w, bool on);
    bool watching(Watcher w) const { return (watching_ >> unsigned(w)) & 1u; }
    // Lists t for the given watchers (bits of 1 << Watcher).
    void mark(Transform* t, unsigned watchers);
    // Nothing listed for w since its last take.
    bool none(Watcher w) const { return lists_[int(w)].empty(); }
    // Hands over what moved since the last take; `out` is replaced.
    void take(Watcher w, std::vector<Transform*>& out);
    // A transform about to be destroyed leaves every list.
    void forget(Transform* t);

private:
    std::vector<Transform*> lists_[kWatchers];
    unsigned watching_ = 0;
};

enum class RenderKind : uint8_t { Mesh, Sprite, Text, Light, Settings, Canvas, ScreenTexture };
constexpr int kRenderKinds = 7;

// Told at once when a mesh renderer joins (enabled on an active object),
// leaves, or changes its look (materials, mesh) without moving.
class RenderListener {
public:
    virtual ~RenderListener() = default;
    virtual void meshJoined(MeshRenderer* m) = 0;
    virtual void meshLeft(MeshRenderer* m) = 0;
    virtual void meshChanged(MeshRenderer* m) = 0;
};

class RenderRegistry {
public:
    void add(RenderKind k, Component* c);
    void remove(RenderKind k, Component* c);
    // Meshes in no particular order; every other kind in the order it joined.
    const std::vector<Component*>& list(RenderKind k) const { return lists_[int(k)]; }
    // Bumped by every join and leave of that kind.
    unsigned long long version(RenderKind k) const { return versions_[int(k)]; }
    void meshChanged(MeshRenderer* m);
    void setListener(RenderListener* l) { listener_ = l; }
    RenderListener* listener() const { return listener_; }

private:
    std::vector<Component*> lists_[kRenderKinds];
    unsigned long long versions_[kRenderKinds] = {};
    RenderListener* listener_ = nullptr;
};

}  // namespace eng
