// Textures read ahead for a scene: decoding the pictures is most of a first
// load, and they do not depend on each other.
#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "engine/core/Assets.h"

namespace eng {

namespace {
// Enough to overlap the larger pictures of a level; more threads only cost.
constexpr unsigned kMaxPreloadThreads = 8;
}  // namespace

void Resources::preloadTextures(const std::vector<std::string>& paths) {
    struct Job {
        std::string path, file;
        std::shared_ptr<Texture> tex;
    };
    std::vector<Job> jobs;
    for (const std::string& p : paths) {
        if (cache_.count("tex:" + p)) continue;
        std::string full = resolve("resources/" + p + ".png");
        if (!full.empty()) jobs.push_back({p, std::move(full), nullptr});
    }
    // One picture alone is read where it is asked for.
    if (jobs.size() < 2) return;
    std::atomic<size_t> next{0};
    auto work = [&] {
        std::string bytes;
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            auto t = std::make_shared<Texture>();
            if (readFile(jobs[i].file, bytes) && decodePng(bytes, *t)) jobs[i].tex = std::move(t);
        }
    };
    unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    size_t helpers = std::min<size_t>({jobs.size(), hw, kMaxPreloadThreads}) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    try {
        for (size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No thread to be had: the ones started and this one do it all.
    }
    work();
    for (auto& t : threads) t.join();
    for (Job& j : jobs) {
        if (!j.tex) continue;
        j.tex->path = j.path;
        cache_["tex:" + j.path] = std::move(j.tex);
    }
}

}  // namespace eng
