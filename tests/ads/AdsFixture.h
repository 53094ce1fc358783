/*
 * Runs one headless engine per test, stepped by hand at 0.1 s a frame, so ad delays can be counted
 * in frames. Options become run settings before the engine starts, and what the start logs is
 * dropped. A test then calls the ad manager, steps, and compares two traces: the captured game
 * lines, which can be cleared, and the network's record, which is read from a noted position
 * instead. Close notifications are observed by a probe on the shared notification bus, declared
 * after the fixture so that it leaves the bus first.
 */
#pragma once
// A headless engine on the small advertising asset root, with helpers to
// read the game's log lines and the test network's record.
#include <memory>
#include <string>
#include <vector>

#include "ads/GameAdManager.h"
#include "ads/NotificationCenter.h"
#include "engine/ads/AdRuntime.h"
#include "engine/ads/TestAdNetwork.h"
#include "support/HeadlessFixture.h"

namespace adstest {

inline std::string fixtureRoot() { return std::string(HAULER_TEST_FIXTURES) + "/ads"; }

struct Options {
    bool touch = true;
    std::vector<std::pair<std::string, std::string>> settings = {};
};

class AdsFixture {
public:
    explicit AdsFixture(Options o = {}) {
        testing_support::HeadlessOptions h;
        h.run.assets = fixtureRoot();
        h.run.touch = o.touch;
        h.run.settings = o.settings;
        h.dt = 0.1;
        run_ = std::make_unique<testing_support::Headless>(h);
        e().log().clearCapture();
    }
    eng::Engine& e() { return run_->e(); }
    testing_support::Headless& run() { return *run_; }
    void step(int n = 1) { run_->step(n); }
    // Dereferences the cast unchecked, so the installed network must be the test one.
    eng::ads::TestAdNetwork& net() {
        return *std::dynamic_pointer_cast<eng::ads::TestAdNetwork>(eng::ads::networkPtr());
    }
    GameAdManager& ads() { return GameAdManager::instance(); }

    // The game's own lines, in order.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (auto& l : run_->e().log().entries())
            if (l.source == eng::LogSource::Game) out.push_back(l.text);
        return out;
    }
    std::vector<std::string> lines(eng::LogLevel level) const {
        std::vector<std::string> out;
        for (auto& l : run_->e().log().entries())
            if (l.source == eng::LogSource::Game && l.level == level) out.push_back(l.text);
        return out;
    }
    void clear() { e().log().clearCapture(); }
    // The test network's record from entry `from` on.
    std::vector<std::string> activity(size_t from = 0) {
        // The start is clamped to the record's size: `from` = 9 on 6 entries gives an empty list,
        // not an iterator past the end.
        auto& a = net().activity();
        return {a.begin() + std::min(from, a.size()), a.end()};
    }

    // Null while no overlay object can be found, so a test that dereferences the result must be
    // sure that one exists.
    eng::ads::TestAdOverlay* overlay() {
        auto* o = e().find(eng::ads::TestAdOverlay::kObjectName);
        return o ? o->getComponent<eng::ads::TestAdOverlay>() : nullptr;
    }

private:
    std::unique_ptr<testing_support::Headless> run_;
};

// Counts "ViewAd" posts and keeps the last payload.
struct ViewAdProbe {
    int calls = 0;
    bool last = false;
    bool lastWasBool = false;
    ViewAdProbe() {
        // The probe's own address is both the bus target and the captured pointer; the destructor
        // has to remove that same target, or a later post would write into a dead probe.
        NotificationCenter::Default().Register(NotificationKey::ViewAd, this, [this](const NotificationMessage& m) {
            ++calls;
            // The pointer form of any_cast gives null for an empty or non-bool payload instead of
            // throwing, which lets lastWasBool tell a wrong type from a plain false.
            auto* b = std::any_cast<bool>(&m.objectInfo);
            lastWasBool = b != nullptr;
            last = b && *b;
        });
    }
    ~ViewAdProbe() { NotificationCenter::Default().RemoveRegister(NotificationKey::ViewAd, this); }
};

}  // namespace adstest
