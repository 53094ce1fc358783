/*
 * Feeds one text to the scene, settings or input-script reader and then uses whatever was
 * accepted, so that faults behind the parsing stage surface too. Scenes and templates are stepped
 * for a few frames, settings are read back through every getter, and scripts drive a small scene.
 * Each headless engine is local to its call.
 */
#include "FuzzTargets.h"

#include <algorithm>
#include <cstdlib>

#include "InputScript.h"
#include "engine/core/Assets.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Settings.h"
#include "engine/core/TypeRegistry.h"
#include "support/HeadlessFixture.h"
#include "support/SameData.h"

namespace fuzz {

namespace {

testing_support::HeadlessOptions options() {
    testing_support::HeadlessOptions o;
    o.run.assets = HAULER_TEST_ASSETS;  // fuzzed scenes may name the shipped templates
    o.run.echoLog = false;
    return o;
}

constexpr int kFrames = 3;
constexpr long long kScriptFrames = 30;

}  // namespace

void scene(const std::string& text) {
    {
        // The scene reader and the general reader agree on every text.
        nlohmann::json j;
        std::string whyGeneral, whyData;
        eng::DataDoc d;
        bool general = eng::parseJson(text, j, whyGeneral);
        // Both readers must accept or both refuse; after that the trees must match, or on refusal
        // the reasons. The parseData call comes first because the second half reads the d and
        // whyData it fills. A mismatch aborts, so the fuzzer sees it as a crash.
        if (general != eng::parseData(text, d, whyData) || (general ? !testing_support::sameData(d.root, j) : whyGeneral != whyData))
            std::abort();
    }
    {
        testing_support::Headless h(options());
        try {
            h.load(text, "fuzz scene");
            // Stepping stays inside the try, so a DataError raised in the first frames counts as a
            // refusal too.
            h.step(kFrames);
        } catch (const eng::DataError&) {
        }
    }
    auto doc = std::make_shared<eng::DataDoc>();
    std::string why;
    // Only a text with "object" at its root goes on as a template; a scene that has just "objects"
    // stops here.
    if (!eng::parseData(text, *doc, why) || !doc->root.find("object")) return;
    testing_support::Headless h(options());
    eng::ObjectTemplate tpl;
    tpl.data = std::move(doc);
    tpl.file = "fuzz template";
    h->instantiate(tpl, eng::Vec3(0), eng::Quat(1, 0, 0, 0), nullptr);
    h.step(kFrames);
}

void settings(const std::string& text) {
    eng::Settings s;
    try {
        s.loadText(text, "fuzz settings");
    } catch (const eng::DataError&) {
        return;
    }
    for (auto& [k, v] : s.all()) {
        (void)s.getInt(k, 1);
        (void)s.getFloat(k, 1.f);
        (void)s.getBool(k, true);
        (void)s.getString(k);
    }
}

void inputScript(const std::string& text) {
    std::vector<hauler::ScriptEvent> events;
    std::string err;
    if (!hauler::parseInputScript(text, "fuzz input", events, err)) return;
    testing_support::Headless h(options());
    h.load(R"({"objects": [{"name": "Main Camera", "position": [0, 1, -10], "components": [{"type": "Camera", "isMain": true}]},
                           {"name": "Hud", "components": [{"type": "TextMesh", "text": "Hello"}]}]})");
    size_t next = 0;
    // Frames count from 1. next carries the position in events from one frame to the following
    // one, and events go in before the step that should see them.
    for (long long f = 1; f <= kScriptFrames; ++f) {
        next = hauler::applyInputScript(h.e(), events, next, f);
        h.step();
    }
}

}  // namespace fuzz
