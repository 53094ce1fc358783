// Decoding pictures and reading meshes is most of a level's first load; the
// files do not depend on each other or on the objects being built.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "engine/core/Assets.h"

namespace eng {

namespace {
// Enough to overlap the larger files of a level; more threads only cost.
constexpr unsigned kMaxReadThreads = 7;
}  // namespace

struct ReadAhead::State {
    struct Job {
        bool texture;
        bool shown;  // a texture an active object names keeps its pixels
        std::string path;
        std::shared_ptr<Asset> read;
    };
    std::mutex m;
    std::condition_variable wake;
    std::deque<Job> jobs;  // stays in place as it grows
    size_t next = 0;
    bool closed = false;
    std::unordered_map<std::string, size_t> keys;  // the job of each file
    std::vector<std::thread> threads;

    // The next job not taken, or null; waits for one while `wait` and open.
    Job* take(bool wait) {
        std::unique_lock lock(m);
        if (wait) wake.wait(lock, [&] { return next < jobs.size() || closed; });
        return next < jobs.size() ? &jobs[next++] : nullptr;
    }
    void run(const Resources& res, bool wait) {
        while (Job* j = take(wait)) {
            if (j->texture) {
                j->read = res.readTexture(j->path);
            } else {
                std::string error;
                j->read = res.readMesh(j->path, error);
            }
        }
    }
    void stop() {
        {
            std::lock_guard lock(m);
            closed = true;
        }
        wake.notify_all();
    }
};

ReadAhead::ReadAhead(Resources& res) : res_(res) {}

ReadAhead::~ReadAhead() {
    if (!s_) return;
    {
        std::lock_guard lock(s_->m);
        s_->next = s_->jobs.size();  // what is not started is not wanted
    }
    s_->stop();
    for (auto& t : s_->threads) t.join();
}

void ReadAhead::texture(std::string_view path, bool shown) { add(true, path, shown); }
void ReadAhead::mesh(std::string_view path) { add(false, path, true); }

void ReadAhead::add(bool texture, std::string_view path, bool shown) {
    std::string key = (texture ? "tex:" : "mesh:") + std::string(path);
    if (res_.cache_.count(key)) return;
    if (!s_) s_ = std::make_unique<State>();
    auto [at, fresh] = s_->keys.try_emplace(std::move(key), s_->jobs.size());
    if (!fresh) {
        if (shown) {
            std::lock_guard lock(s_->m);
            s_->jobs[at->second].shown = true;
        }
        return;
    }
    {
        std::lock_guard lock(s_->m);
        s_->jobs.push_back({texture, shown, std::string(path), nullptr});
    }
    s_->wake.notify_one();
    // One file alone is read by finish(); from the second on, threads help.
    if (s_->jobs.size() == 2 && s_->threads.empty()) {
        unsigned hw = std::thread::hardware_concurrency();
        unsigned n = std::clamp(hw > 1 ? hw - 1 : 1u, 1u, kMaxReadThreads);
        try {
            for (unsigned i = 0; i < n; ++i) s_->threads.emplace_back([st = s_.get(), &res = res_] { st->run(res, true); });
        } catch (const std::system_error&) {
            // No thread to be had: the ones started and finish() do it all.
        }
    }
}

void ReadAhead::finish() {
    if (!s_) return;
    s_->stop();
    s_->run(res_, false);
    for (auto& t : s_->threads) t.join();
    for (auto& j : s_->jobs) {
        if (!j.read) continue;
        // Counted as any read, so the renderer learns of pixels it may drop.
        if (j.texture) ++res_.textureReads_;
        // A hidden dialog's panel or a loading picture: decoded here, so a
        // damaged file is still refused by the load, but not held meanwhile.
        if (j.texture && !j.shown) {
            auto& t = static_cast<Texture&>(*j.read);
            t.pixels.clear();
            t.pixels.shrink_to_fit();
        }
        res_.cache_[(j.texture ? "tex:" : "mesh:") + j.path] = std::move(j.read);
    }
    s_.reset();
}

}  // namespace eng
