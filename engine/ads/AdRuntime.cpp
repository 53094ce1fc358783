/*
 * Holds the process-wide advertising state: the current network, the engine being served and a
 * queue of calls waiting for the main thread. Other threads only add to the queue; the hook
 * installed on the engine ticks the network and then drains it at the input step. Host messages
 * travel through the same queue, so they keep their order relative to ad events.
 */
#include "engine/ads/AdRuntime.h"

#include <exception>
#include <mutex>
#include <vector>

#include "engine/ads/AdSdk.h"
#include "engine/ads/TestAdNetwork.h"
#include "engine/core/Engine.h"

namespace eng::ads {

namespace {

// Guards g_queue alone. The network and attachment pointers are used without it and belong to the
// main thread.
std::mutex g_queueMutex;
std::vector<std::function<void()>> g_queue;
std::shared_ptr<AdNetwork> g_network;

// Lives as long as the attached engine's input hook, so an engine that is
// gone is never served.
struct Attachment {
    Engine* engine = nullptr;
    ~Attachment();
};
Attachment* g_attached = nullptr;

Attachment::~Attachment() {
    // Clears the pointer only if it is still this one, so an older engine going away does not
    // detach a newer one.
    if (g_attached == this) g_attached = nullptr;
}

}  // namespace

AdNetwork& network() { return *networkPtr(); }

std::shared_ptr<AdNetwork> networkPtr() {
    if (!g_network) g_network = std::make_shared<TestAdNetwork>(TestAdNetwork::Config{});
    return g_network;
}

void setNetwork(std::shared_ptr<AdNetwork> n) { g_network = std::move(n); }

Engine* attachedEngine() { return g_attached ? g_attached->engine : nullptr; }

void runOnMainThread(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(g_queueMutex);
    g_queue.push_back(std::move(fn));
}

void deliverQueued() {
    // The queue is swapped out and the lock released before anything runs: a call that queues
    // another would otherwise lock the same mutex twice.
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        calls.swap(g_queue);
    }
    // What these calls queue waits for the next input step.
    for (auto& fn : calls) {
        // Caught per call, so one that throws does not stop those behind it.
        try {
            fn();
        } catch (const std::exception& ex) {
            if (Engine* e = attachedEngine()) e->logEngine(LogLevel::Error, std::string("Ad event failed: ") + ex.what());
        } catch (...) {
            if (Engine* e = attachedEngine()) e->logEngine(LogLevel::Error, "Ad event failed");
        }
    }
}

void attach(Engine& e) {
    // Read first because it can throw; the queue, network and attachment are then still unchanged.
    auto config = TestAdNetwork::configFrom(e.settings());
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        g_queue.clear();
    }
    auto net = std::make_shared<TestAdNetwork>(std::move(config));
    setNetwork(net);
    auto attachment = std::make_shared<Attachment>();
    attachment->engine = &e;
    g_attached = attachment.get();
    net->attachOverlay(e);
    // The hook's copy is what keeps the attachment alive once this function returns.
    e.addInputHook([attachment] {
        if (g_attached != attachment.get()) return;
        Engine& en = *attachment->engine;
        networkPtr()->tick(en);
        deliverQueued();
    });
}

}  // namespace eng::ads

namespace eng {

void postHostMessage(Engine& e, const std::string& object, const std::string& operation, const std::string& text) {
    if (ads::attachedEngine() != &e) {
        e.logEngine(LogLevel::Warning, "Host message " + operation + " to " + object + " dropped: no host side attached");
        return;
    }
    ads::runOnMainThread([object, operation, text] {
        // Looked up again at delivery, since the engine may have gone or been replaced since the
        // message was queued.
        Engine* en = ads::attachedEngine();
        if (!en) return;
        GameObject* target = en->find(object);
        if (!target) {
            en->logEngine(LogLevel::Warning, "Host message " + operation + " to " + object + ": no active object of that name");
            return;
        }
        target->sendMessage(operation, MsgArg{text});
    });
}

}  // namespace eng
