// Hostile scene and template data: every case stops with a message naming
// the file, object and field; none crashes, recurses without end or grows
// with the square of its depth; a bad scene asked for at run time leaves the
// current one working.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"
#include "engine/core/Settings.h"
#include "engine/core/TypeRegistry.h"
#include "support/HeadlessFixture.h"

using namespace testing_support;

namespace {

// Kept outside the component so that the count does not depend on a watcher outliving the scene
// change. A test sets it to zero before it counts.
int g_failedLoads = 0;

class LoadWatcher : public eng::Behaviour {
    HAULER_COMPONENT(LoadWatcher)
public:
    LoadWatcher() {
        // The upper bound is one below INT_MAX, so 2147483647 fits an int and must still be
        // refused.
        onMessageInt("pick", INT_MIN, INT_MAX - 1, [this](int n) { picked.push_back(n); });
    }
    std::vector<int> picked;
    void reflect(eng::Reflector&) override {}
    void onSceneLoadFailed(const std::string&) override { ++g_failedLoads; }
};

// The scenes and templates named in these tests, such as "Good" and "Loop/A", are looked up under
// this fixture folder and not among the game's own data.
HeadlessOptions loaderAssets() {
    HeadlessOptions o;
    o.run.assets = std::string(HAULER_TEST_FIXTURES) + "/loader";
    o.run.echoLog = false;
    return o;
}

// Repeats the opening text, puts the inner text in the middle and closes as often: nested("[",
// "]", 3, "1") gives [[[1]]].
std::string nested(const std::string& open, const std::string& close, int depth, const std::string& inner) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += inner;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

// Turns the outcome into text that can be compared. Only DataError is caught, so any other
// exception escapes and fails the test.
std::string loadError(Headless& h, const std::string& scene) {
    try {
        h.load(scene);
    } catch (const eng::DataError& e) {
        return e.what();
    }
    return "(loaded)";
}

TEST(LoaderLimits, BadDataIsRefusedWithFileObjectAndField) {
    // One engine serves all the cases, so a refused scene must also leave it fit to judge the
    // next.
    Headless h(loaderAssets());
    // The body follows the name inside the object, so it has to start with its own comma. comp
    // wraps a single component into such a body.
    auto obj = [](const std::string& body) { return R"({"objects": [{"name": "A")" + body + "}]}"; };
    auto comp = [&](const std::string& c) { return obj(R"(, "components": [)" + c + "]"); };
    struct Case {
        std::string scene;
        std::vector<std::string> says;
    };
    // 1e999 does not fit a double and fails in the JSON reader, while 1e300 does fit and is
    // stopped by the range check of its field. For child depth, 66 nested objects are a root with
    // 65 levels below it, one too many, and 65 objects are exactly at the limit. Each object adds
    // only two JSON levels, so 66 of them stay well under 256 and the child limit is the one that
    // answers.
    const Case cases[] = {
        {obj(R"(, "position": [1e999, 0, 0])"), {"test scene", "unreadable JSON", "1e999"}},
        {obj(R"(, "position": [1e300, 0, 0])"), {"object \"A\"", "field \"position\"", "1e9"}},
        {comp(R"({"type": "Rigidbody", "mass": 1e300})"), {"Rigidbody.mass", "out of range"}},
        {comp(R"({"type": "Rigidbody", "mass": 0})"), {"Rigidbody.mass", "above 0"}},
        {comp(R"({"type": "Rigidbody", "mass": -3})"), {"Rigidbody.mass", "above 0"}},
        {comp(R"({"type": "BoxCollider", "size": [1, -1, 1]})"), {"BoxCollider.size", "at least 0"}},
        {comp(R"({"type": "SphereCollider", "radius": -0.5})"), {"SphereCollider.radius", "at least 0"}},
        {comp(R"({"type": "Rigidbody", "mass": "heavy"})"), {"Rigidbody.mass", "expected a number"}},
        {obj(R"(, "components": 5)"), {"field \"components\"", "expected a list"}},
        {R"({"objects": [{"template": "Loop/A"}]})", {"contains itself", "\"Loop/A\" > \"Loop/B\" > \"Loop/A\""}},
        {R"({"objects": [{"template": "Loop/Self"}]})", {"contains itself"}},
        {R"({"objects": [{"template": "Broken/NotJson"}]})", {"resources/Broken/NotJson.json", "unreadable JSON"}},
        {R"({"objects": [{"template": "Broken/Number"}]})", {"resources/Broken/Number.json"}},
        {R"({"objects": [{"template": "Broken/OddTypes", "overrides": {"X": {"Probe": {}}}}]})", {"no child \"X\""}},
        {R"({"objects": [{"template": ")" + std::string(5000, 'p') + R"("}]})", {"missing template"}},
        {R"({"objects": [)" + nested(R"({"name": "n", "children": [)", "]}", 66, "") + "]}", {"deeper than 64 levels of children"}},
        {comp(R"({"type": "BoxCollider", "size": )" + nested("[", "]", 300, "1") + "}"), {"nested deeper than 256"}},
        {obj(R"(, "tag": )" + nested("[", "]", 200000, "") ), {"nested deeper than 256"}},
    };
    for (const Case& c : cases) {
        std::string err = loadError(h, c.scene);
        // Each fragment must occur somewhere in the message. The output is cut, since some cases
        // carry thousands of characters.
        for (auto& s : c.says) EXPECT_NE(err.find(s), std::string::npos) << "wanted: " << s << "\ngot: " << err.substr(0, 400);
    }
    // At the limit a scene still loads.
    EXPECT_EQ(loadError(h, R"({"objects": [)" + nested(R"({"name": "n", "children": [)", "]}", 65, "") + "]}"), "(loaded)");
}

TEST(LoaderLimits, ABadOrMissingSceneAtRunTimeLeavesTheCurrentOneWorking) {
    Headless h(loaderAssets());
    // Registered before "Good" is loaded, whose object "Stay" carries this component.
    h->types().add<LoadWatcher>();
    ASSERT_TRUE(h.scene("Good"));
    h.step();
    g_failedLoads = 0;
    for (const std::string& next : std::vector<std::string>{"BadData", "Nowhere", std::string(5000, 'x')}) {
        h->loadScene(next);
        h.step();
        EXPECT_EQ(h->sceneName(), "Good") << next.substr(0, 20);
        EXPECT_NE(h->find("Stay"), nullptr);
        // "Truck" belongs to BadData, so finding it would mean that part of a refused scene was
        // left behind in the current one.
        EXPECT_EQ(h->find("Truck"), nullptr);
    }
    // One notice for each of the three refused names, neither lost nor repeated.
    EXPECT_EQ(g_failedLoads, 3);
    EXPECT_TRUE(h->log().contains("scenes/BadData.json: object \"Truck\": field \"Rigidbody.mass\": expected a value above 0; staying in \"Good\""));
}

TEST(LoaderLimits, SettingsRefuseOverflowingNumbersAndOddValues) {
    std::string dir = tempDir("settings");
    struct Case {
        std::string text, says;
    };
    const Case cases[] = {
        {R"({"a": 1e999})", "unreadable JSON"},
        {R"({"a": [1]})", "field \"a\""},
        {nested("{\"a\": ", "}", 300, "1"), "nested deeper than 256"},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // loadFile opens it.
        std::ofstream(dir + "/s.json") << c.text;
        eng::Settings s;
        try {
            s.loadFile(dir + "/s.json");
            ADD_FAILURE() << "loaded " << c.text.substr(0, 40);
        } catch (const eng::DataError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("s.json"), std::string::npos) << e.what();
        }
    }
    eng::Settings s;
    s.set("big", "99999999999");
    s.set("inf", "1e999");
    // 99999999999 is above the largest int and 1e999 is beyond a float. Both getters then return
    // the default passed in, not a clamped or wrapped number.
    EXPECT_EQ(s.getInt("big", 7), 7);
    EXPECT_EQ(s.getFloat("inf", 2.f), 2.f);
}

TEST(LoaderLimits, WholeNumberMessagesRefuseTextOutOfRange) {
    Headless h(loaderAssets());
    h->types().add<LoadWatcher>();
    ASSERT_TRUE(h.scene("Good"));
    h.step();
    eng::GameObject* stay = h->find("Stay");
    ASSERT_NE(stay, nullptr);
    // Only "7" may arrive: the others are too large or too small, have trailing letters, or are
    // empty. 7 comes after them, which shows that refused messages do not stop later ones.
    for (const char* text : {"2147483647", "999999999999", "-99999999999999999999", "1e999", "12x", "", "7"})
        stay->sendMessage("pick", eng::MsgArg{std::string(text)});
    // The argument is a number here and not text, so the range check has to cover both kinds.
    stay->sendMessage("pick", eng::MsgArg{1e300});
    EXPECT_EQ(stay->getComponent<LoadWatcher>()->picked, std::vector<int>{7});
    EXPECT_TRUE(h->log().contains("Message pick to Stay: \"999999999999\" is not a whole number in range; ignored"));
}

}  // namespace
