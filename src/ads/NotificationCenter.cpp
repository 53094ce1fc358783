/*
 * Keeps a list of target and handler pairs for each name and calls them in order on a post.
 * Register checks its arguments and leaves the storing to AddValue; Post and RemoveRegister look a
 * name up without creating it. A name stays in the map after its last handler is removed, so a
 * later post to it is silent instead of logged.
 */
#include "ads/NotificationCenter.h"

#include <algorithm>

#include "ads/AdsHost.h"

namespace {
std::unique_ptr<NotificationCenter> g_center;
}

NotificationCenter& NotificationCenter::Default() {
    if (!g_center) g_center = std::make_unique<NotificationCenter>();
    return *g_center;
}

void NotificationCenter::reset() { g_center.reset(); }

void NotificationCenter::Register(const char* name, const void* target, NotificationDelegate action) {
    if (!name) throw ArgumentNullError("name");
    if (!target) throw ArgumentNullError("target");
    AddValue(name, target, std::move(action));
}

void NotificationCenter::AddValue(const std::string& key1, const void* key2, NotificationDelegate val) {
    auto& inner = map_[key1];
    // Erasing before appending moves a re-registered target to the end: after A and B, registering
    // A again gives the order B, A.
    std::erase_if(inner, [key2](const Entry& e) { return e.target == key2; });
    inner.push_back({key2, std::make_shared<NotificationDelegate>(std::move(val))});
}

void NotificationCenter::RemoveRegister(const std::string& name, const void* target) {
    auto it = map_.find(name);
    if (it == map_.end()) {
        adshost::info("移除操作：没有这个通知");
        return;
    }
    std::erase_if(it->second, [target](const Entry& e) { return e.target == target; });
}

void NotificationCenter::Post(const std::string& name, std::any obj) {
    auto it = map_.find(name);
    if (it == map_.end()) {
        adshost::info("抛通知操作：没有这个通知");
        return;
    }
    NotificationMessage msg{name, std::move(obj)};
    // Handlers may register or remove while the post runs: walk a snapshot,
    // and skip a handler removed or replaced meanwhile (its target may be gone).
    std::vector<Entry> snapshot = it->second;
    for (auto& e : snapshot) {
        auto now = map_.find(name);
        if (now == map_.end()) break;
        // Compares handler pointers, not targets: AddValue allocates a new one each time, so a
        // replaced handler is skipped and its successor waits for the next post.
        bool current = std::any_of(now->second.begin(), now->second.end(),
                                   [&](const Entry& x) { return x.action == e.action; });
        if (current && e.action && *e.action) (*e.action)(msg);
    }
}

size_t NotificationCenter::handlerCount(const std::string& name) const {
    auto it = map_.find(name);
    return it == map_.end() ? 0 : it->second.size();
}
