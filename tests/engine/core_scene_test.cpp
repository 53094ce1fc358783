// Scene files, templates, bad data and the preference store.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "support/HeadlessFixture.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Drives an Engine through scene files, inline JSON and preference stores, then checks the
// objects, errors, log entries and saved values that come out. The scene tests share SceneFixture,
// which gives each test a new engine that knows Probe. Probe's reflected fields cover several
// kinds of data, and its callbacks append to g_events, a global list that has to be emptied before
// a test reads it. Requests made with loadScene wait for the next frame, so those tests step the
// engine before they look. The preference tests work in their own folders and mostly reopen a
// store to see what reached the disk.
std::vector<std::string> g_events;

// Carries one field for each kind of value the loader is tested on: text, integer, reference to
// another object, list and asset. A test puts a label in the JSON to recognise which instance
// logged an event.
class Probe : public Behaviour {
    HAULER_COMPONENT(Probe)
public:
    std::string label;
    int count = 0;
    Ref<Transform> target;
    std::vector<Vec3> points;
    std::shared_ptr<Texture> sprite;
    // The names given here are the keys accepted in JSON and written by the dump. A key that is
    // not listed, such as "colour", makes the load fail with "unknown field".
    void reflect(Reflector& r) override {
        r.field("label", label);
        r.field("count", count);
        r.field("target", target);
        r.field("points", points);
        r.field("sprite", sprite);
    }
    // The label is part of the event, so an entry such as "awake new" also shows that fields are
    // filled in before awake runs.
    void awake() override { g_events.push_back("awake " + label); }
    void onDestroy() override { g_events.push_back("destroy " + label); }
};

std::string tmp(const std::string& name) { return testing_support::tempDir("core-" + name); }

struct SceneFixture : ::testing::Test {
    Engine e;
    SceneFixture() {
        // The list is global and outlives every fixture, so entries from an earlier test would
        // otherwise still be in it.
        g_events.clear();
        e.log().setEcho(false);
        // Has to come before any load that names Probe, because a type the engine does not know is
        // refused with "unknown component type".
        e.types().add<Probe>();
        // Scenes named by the tests, such as "First", are found below this root. Tests that need
        // other pictures or meshes set the root again themselves.
        e.resources().setRoot(std::string(HAULER_TEST_FIXTURES) + "/core");
    }
};

TEST_F(SceneFixture, SceneLoadKeepsSurvivorsAndDestroysTheRestFirst) {
    ASSERT_TRUE(e.loadSceneNow("First"));
    e.frame(1.0 / 60);
    // Drops what loading "First" logged, so that the comparison below covers the scene change
    // alone.
    g_events.clear();
    e.loadScene("Second");
    EXPECT_EQ(e.sceneName(), "First");  // takes effect after the frame
    e.frame(1.0 / 60);
    EXPECT_EQ(e.sceneName(), "Second");
    // Comparing the whole list checks order and completeness together: "old" is gone before
    // anything new wakes, and the kept object adds no entry.
    EXPECT_EQ(g_events, (std::vector<std::string>{"destroy old", "awake new", "awake box", "awake lid2"}));
    EXPECT_NE(e.find("Keeper"), nullptr);
    EXPECT_EQ(e.find("Old"), nullptr);
    GameObject* box = e.find("Box2");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->transform()->position(), Vec3(1, 2, 3));
    Transform* lid = box->transform()->find("Lid");
    ASSERT_NE(lid, nullptr);
    // The position is in world space: the lid sits 1 above its parent at (1, 2, 3).
    EXPECT_EQ(lid->position(), Vec3(1, 3, 3));
}

TEST_F(SceneFixture, MissingSceneLogsAndKeepsTheCurrentOne) {
    ASSERT_TRUE(e.loadSceneNow("First"));
    e.loadScene("Nowhere");
    // The request is only looked up during the frame, so the missing scene is reported here and
    // not by loadScene.
    e.frame(1.0 / 60);
    EXPECT_EQ(e.sceneName(), "First");
    EXPECT_TRUE(e.log().contains("Scene \"Nowhere\" does not exist; staying in \"First\""));
    // A name that climbs out of its folder gets no further than a missing one, even though a scene
    // called "First" exists.
    e.loadScene("../First");
    e.frame(1.0 / 60);
    EXPECT_EQ(e.sceneName(), "First");
}

TEST_F(SceneFixture, LastRequestOfAFrameWins) {
    ASSERT_TRUE(e.loadSceneNow("First"));
    e.loadScene("Second");
    e.loadScene("First");
    e.frame(1.0 / 60);
    EXPECT_EQ(e.sceneName(), "First");
    // The name alone could be right over the wrong contents. "Old" belongs to "First" and is
    // absent once "Second" is loaded, so finding it tells the two apart.
    EXPECT_NE(e.find("Old"), nullptr);
}

TEST_F(SceneFixture, FieldsReferencesListsAndAssetsLoad) {
    // A refers to id "b" before the object with that id appears, so references can only be
    // resolved once the whole list has been read.
    e.loadObjectsFromJson(R"({"objects": [
        {"name": "A", "components": [{"type": "Probe", "label": "x", "count": 3, "target": "b", "points": [[1,2,3],[4,5,6]]}]},
        {"name": "B", "id": "b"}]})", "inline");
    auto* p = e.find("A")->getComponent<Probe>();
    EXPECT_EQ(p->count, 3);
    ASSERT_TRUE(p->target);
    EXPECT_EQ(p->target->gameObject()->name, "B");
    ASSERT_EQ(p->points.size(), 2u);
    EXPECT_EQ(p->points[1], Vec3(4, 5, 6));
    e.destroy(e.find("B"));
    e.frame(1.0 / 60);
    EXPECT_FALSE(p->target);  // references go empty with their target
}

// A scene's pictures and meshes are read on other threads while it is built:
// every field holds the one asset of its path, read as when read alone, and a
// missing one still stops the load at its field.
TEST_F(SceneFixture, AssetsReadAheadAreTheOnesTheFieldsHold) {
    e.resources().setRoot(HAULER_TEST_ASSETS);
    // Entry i here must be the picture of entry i in held below; the loop compares the two arrays
    // by index.
    const char* paths[] = {"Textures/grass", "Textures/checker", "2D/UI/loading", "Textures/sidewalk"};
    // "Textures/grass" is named by both A and B so that sharing can be checked, and D's second
    // material has an explicit null texture.
    e.loadObjectsFromJson(R"({"objects": [
        {"name": "A", "components": [{"type": "Probe", "sprite": "Textures/grass"}]},
        {"name": "B", "components": [{"type": "MeshRenderer", "materials": [{"texture": "Textures/checker"}, {"texture": "Textures/grass"}]}]},
        {"name": "C", "components": [{"type": "SpriteRenderer", "sprite": "2D/UI/loading"}]},
        {"name": "D", "components": [{"type": "MeshRenderer", "materials": [{"texture": "Textures/sidewalk"}, {"texture": null}]}]},
        {"name": "M1", "components": [{"type": "MeshFilter", "mesh": "Traffic/VanBody"}]},
        {"name": "M2", "components": [{"type": "MeshFilter", "mesh": "Level/ArrowMesh"}]},
        {"name": "M3", "components": [{"type": "MeshFilter", "mesh": "Cube"}]}]})",
                          "inline");
    for (const char* m : {"M1", "M2", "M3"}) {
        SCOPED_TRACE(m);
        auto mesh = e.find(m)->getComponent<MeshFilter>()->mesh;
        ASSERT_NE(mesh, nullptr);
        // Compares pointers, not contents: asking for the path again must return the very mesh the
        // field holds.
        EXPECT_EQ(mesh, e.resources().mesh(mesh->path));
        std::string error;
        // readMesh gives a separate copy read on its own, against which the contents are compared
        // array by array.
        auto alone = e.resources().readMesh(mesh->path, error);
        ASSERT_NE(alone, nullptr) << error;
        EXPECT_EQ(mesh->vertices, alone->vertices);
        EXPECT_EQ(mesh->normals, alone->normals);
        EXPECT_EQ(mesh->uv, alone->uv);
        EXPECT_EQ(mesh->triangles, alone->triangles);
    }
    auto* b = e.find("B")->getComponent<MeshRenderer>();
    auto* d = e.find("D")->getComponent<MeshRenderer>();
    const std::shared_ptr<Texture> held[] = {e.find("A")->getComponent<Probe>()->sprite, b->materials[0].texture,
                                             e.find("C")->getComponent<SpriteRenderer>()->sprite, d->materials[0].texture};
    // One path used by two objects gives one shared texture, not two equal ones.
    EXPECT_EQ(b->materials[1].texture, held[0]);
    // A null in the JSON is a valid "no texture" and does not count as a missing asset.
    EXPECT_EQ(d->materials[1].texture, nullptr);
    for (size_t i = 0; i < std::size(paths); ++i) {
        SCOPED_TRACE(paths[i]);
        ASSERT_NE(held[i], nullptr);
        EXPECT_EQ(held[i], e.resources().texture(paths[i]));
        EXPECT_EQ(held[i]->path, paths[i]);
        std::string bytes;
        Texture alone;
        // Reads and decodes the file directly, without asking for the shared texture, so the
        // comparison does not test an asset against itself.
        ASSERT_TRUE(Resources::readFile(e.resources().resolve(std::string("resources/") + paths[i] + ".png"), bytes));
        ASSERT_TRUE(decodePng(bytes, alone));
        EXPECT_EQ(held[i]->width, alone.width);
        EXPECT_EQ(held[i]->height, alone.height);
        EXPECT_EQ(held[i]->pixels, alone.pixels);
        EXPECT_EQ(held[i]->version, alone.version);
    }
    try {
        // The missing picture sits between two others, one before it in the same list and one on a
        // later object. The error must still name E and its second material, which is index 1
        // because list positions count from 0.
        e.loadObjectsFromJson(R"({"objects": [
            {"name": "E", "components": [{"type": "MeshRenderer", "materials": [{"texture": "Textures/grass"}, {"texture": "Textures/none"}]}]},
            {"name": "F", "components": [{"type": "Probe", "sprite": "Textures/cone_stripes"}]}]})",
                              "bad.json");
        ADD_FAILURE() << "loaded";
    } catch (const DataError& err) {
        EXPECT_EQ(err.object, "E");
        EXPECT_EQ(err.field, "MeshRenderer.materials[1].texture");
        EXPECT_NE(err.problem.find("missing texture \"Textures/none\""), std::string::npos) << err.what();
    }
}

// A picture only objects inactive at load show (a hidden dialog, a loading
// overlay) is read and checked with the scene but keeps only its size until
// it is drawn; one an active object shows too keeps its pixels.
TEST_F(SceneFixture, PicturesOfObjectsInactiveAtLoadKeepTheirSizeOnly) {
    const std::string root = tmp("hidden");
    fs::create_directories(root + "/resources");
    for (auto [from, to] : {std::pair{"Textures/checker", "Only"}, {"Textures/grass", "Shared"}})
        fs::copy_file(std::string(HAULER_TEST_ASSETS) + "/resources/" + from + ".png", root + "/resources/" + to + ".png");
    // The file exists but cannot be decoded. The temporary stream closes at the end of the
    // statement, so the text is on disk before anything loads it.
    std::ofstream(root + "/resources/Bad.png") << "not a picture";
    e.resources().setRoot(root);
    // Picture is not marked inactive itself; it is hidden through its parent Panel. Off uses
    // "Shared" before On does, so whether to keep the pixels cannot be settled by the first object
    // that names a picture.
    e.loadObjectsFromJson(R"({"objects": [
        {"name": "Panel", "active": false, "children": [
            {"name": "Picture", "components": [{"type": "SpriteRenderer", "sprite": "Only"}]}]},
        {"name": "Off", "active": false, "components": [{"type": "Probe", "sprite": "Shared"}]},
        {"name": "On", "components": [{"type": "Probe", "sprite": "Shared"}]}]})",
                          "inline");
    // Uses EXPECT inside because gtest's ASSERT macros return without a value and so do not
    // compile in a function that returns one.
    auto decoded = [&](const char* path) {
        std::string bytes;
        Texture t;
        EXPECT_TRUE(Resources::readFile(root + "/resources/" + path + ".png", bytes));
        EXPECT_TRUE(decodePng(bytes, t));
        return t;
    };
    auto named = [&](const char* name) -> GameObject* {  // find() sees active objects only
        for (auto& o : e.objects())
            if (o->name == name) return o.get();
        return nullptr;
    };
    ASSERT_NE(named("Picture"), nullptr);
    auto only = named("Picture")->getComponent<SpriteRenderer>()->sprite;
    ASSERT_NE(only, nullptr);
    const Texture onlyAlone = decoded("Only");
    EXPECT_EQ(only->width, onlyAlone.width);
    EXPECT_EQ(only->height, onlyAlone.height);
    EXPECT_TRUE(only->pixels.empty());
    // Fills in the pixels of the same texture object, so whoever already holds the pointer sees
    // them without a new lookup.
    ASSERT_TRUE(e.resources().rereadPixels(*only));
    EXPECT_EQ(only->pixels, onlyAlone.pixels);
    auto shared = e.find("On")->getComponent<Probe>()->sprite;
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(named("Off")->getComponent<Probe>()->sprite, shared);
    EXPECT_EQ(shared->pixels, decoded("Shared").pixels);
    try {
        // Being hidden does not postpone the check: the undecodable picture stops the load, and is
        // reported with the same "missing texture" wording as an absent file.
        e.loadObjectsFromJson(R"({"objects": [{"name": "Hidden", "active": false, "components": [{"type": "Probe", "sprite": "Bad"}]}]})",
                              "bad.json");
        ADD_FAILURE() << "loaded";
    } catch (const DataError& err) {
        EXPECT_EQ(err.object, "Hidden");
        EXPECT_EQ(err.field, "Probe.sprite");
        EXPECT_NE(err.problem.find("missing texture \"Bad\""), std::string::npos) << err.what();
    }
    fs::remove_all(root);
}

TEST_F(SceneFixture, EveryKindOfBadDataNamesFileObjectAndField) {
    // File, object and field must match exactly, while problem only has to occur somewhere in the
    // message.
    struct Case { const char* json; const char* object; const char* field; const char* problem; };
    // Objects are named by their path from the root ("P/C") and fields by component type, name and
    // index. JSON that cannot be parsed has neither, as no object was reached. An unknown type is
    // named by its place, "components[0]", and a duplicate id is blamed on the second object that
    // uses it.
    const Case cases[] = {
        {R"({"objects": [ {"name": "A" ]})", "", "", "unreadable JSON"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", "A", "components[0]", "unknown component type \"Nope\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "colour": 1}]}]})", "A", "Probe.colour", "unknown field"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "count": "three"}]}]})", "A", "Probe.count", "expected an integer"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "count": 1.5}]}]})", "A", "Probe.count", "expected an integer"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "target": "ghost"}]}]})", "A", "Probe.target", "dangling reference \"ghost\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "sprite": "2D/None"}]}]})", "A", "Probe.sprite", "missing texture \"2D/None\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "points": [[1,2]]}]}]})", "A", "Probe.points[0]", "expected a list of 3 numbers"},
        {R"({"objects": [{"name": "A", "position": [1, 2]}]})", "A", "position", "expected a list of 3 numbers"},
        {R"({"objects": [{"name": "A", "speed": 2}]})", "A", "speed", "unknown field"},
        {R"({"objects": [{"name": "P", "children": [{"name": "C", "active": 1}]}]})", "P/C", "active", "expected true or false"},
        {R"({"objects": [{"template": "T/Missing", "name": "I"}]})", "I", "template", "missing template \"T/Missing\""},
        {R"({"objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})", "B", "id", "duplicate id \"x\""},
        {R"({"objects": [{"name": "C", "components": [{"type": "Camera", "clearFlags": 7}]}]})", "C", "Camera.clearFlags", "expected a value from 0 to 3"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Animation", "clips": [{"name": "x", "curves": [{"property": "localPos.x"}]}]}]}]})",
         "A", "Animation.clips[0].curves[0].property", "unknown property"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // All cases run on the same engine, so the count is taken afresh before each load.
        size_t before = e.objects().size();
        try {
            e.loadObjectsFromJson(c.json, "bad.json");
            ADD_FAILURE() << "loaded";
        } catch (const DataError& err) {
            EXPECT_EQ(err.file, "bad.json");
            EXPECT_EQ(err.object, c.object);
            EXPECT_EQ(err.field, c.field);
            EXPECT_NE(err.problem.find(c.problem), std::string::npos) << err.what();
        }
        // Runs a frame before counting, so that anything the failed load left for the frame to
        // finish would show up in the count.
        e.frame(1.0 / 60);
        EXPECT_EQ(e.objects().size(), before);  // nothing half-built is left
    }
}

TEST_F(SceneFixture, DumpListsObjectsFieldsPrefsAndLog) {
    e.loadObjectsFromJson(R"({"objects": [{"name": "Hud", "children": [
        {"name": "Time", "active": false, "position": [1, 0, 0], "components": [{"type": "Probe", "label": "t", "target": "hud"}]}],
        "id": "hud", "position": [0, 2, 0]}]})", "inline");
    e.prefs().setInt("Level", 3);
    e.prefs().setFloat("f", 0.5f);
    e.prefs().setString("GameOver", "TimeUp");
    e.log().info("Spawn");
    auto d = nlohmann::json::parse(e.dumpJson());
    EXPECT_EQ(d["prefs"]["Level"], 3);
    // 0.5 is exact in binary, so the float equals the double read back without a tolerance.
    EXPECT_EQ(d["prefs"]["f"], 0.5);
    EXPECT_EQ(d["prefs"]["GameOver"], "TimeUp");
    EXPECT_EQ(d["log"].back()["text"], "Spawn");
    EXPECT_EQ(d["log"].back()["source"], "game");
    // The inactive child counts too, and the parent comes first, which is why Time is entry 1
    // below.
    ASSERT_EQ(d["objects"].size(), 2u);
    auto& t = d["objects"][1];
    EXPECT_EQ(t["path"], "Hud/Time");
    EXPECT_EQ(t["active"], false);
    // The dump gives the world position: the child's own [1, 0, 0] plus the parent's [0, 2, 0].
    EXPECT_EQ(t["position"], nlohmann::json::parse("[1,2,0]"));
    EXPECT_EQ(t["components"][0]["type"], "Probe");
    EXPECT_EQ(t["components"][0]["fields"]["label"], "t");
    // A reference is written as the target's name, not as the id "hud" that the JSON used.
    EXPECT_EQ(t["components"][0]["fields"]["target"], "Hud");
}

TEST(Prefs, TypedValuesDefaultsAndRestart) {
    std::string dir = tmp("prefs");
    {
        Prefs p;
        ASSERT_TRUE(p.open(dir + "/prefs.db", nullptr));
        EXPECT_EQ(p.getInt("missing"), 0);
        EXPECT_EQ(p.getFloat("missing"), 0.f);
        EXPECT_EQ(p.getString("missing"), "");
        p.setInt("Level", 7);
        p.setFloat("RemaningTime", 12.5f);
        p.setString("GameOver", "Crash");
        p.setInt("Time", 5);
        p.setString("Time", "638000000000000000");  // a write replaces value and type
        // The integer 5 must not survive beside the string that replaced it, so the key now reads
        // as the integer default.
        EXPECT_EQ(p.getInt("Time"), 0);
        p.setInt("big", 2147483647);
        p.commit();
    }
    // The first store went out of scope with the block above, so the values below can only come
    // from the file.
    Prefs p;
    ASSERT_TRUE(p.open(dir + "/prefs.db", nullptr));
    EXPECT_EQ(p.getInt("Level"), 7);
    EXPECT_EQ(p.getFloat("RemaningTime"), 12.5f);
    EXPECT_EQ(p.getString("GameOver"), "Crash");
    // Text made only of digits stays a string across the restart and is not turned into a number.
    EXPECT_EQ(p.getString("Time"), "638000000000000000");
    EXPECT_EQ(p.getInt("big"), 2147483647);
    EXPECT_EQ(p.getInt("GameOver"), 0);  // another type reads as that type's default
}

// A resolved key reads what a lookup by name would, through every change of
// which keys exist: absent, written, of another type, a store opened anew.
TEST(Prefs, KeyReadsAsTheNameDoes) {
    std::string dir = tmp("prefs-key");
    Prefs p;
    ASSERT_TRUE(p.open(dir + "/prefs.db", nullptr));
    // Built once, before the name exists in the store, and used unchanged for both stores below.
    const Prefs::Key k("pausetouch");
    EXPECT_EQ(p.getInt(k), 0);
    p.setInt("other", 3);
    // Writing a different name changes the set of keys; the resolved key must still read as absent
    // and not pick up the 3.
    EXPECT_EQ(p.getInt(k), 0);
    p.setInt("pausetouch", 1);
    EXPECT_EQ(p.getInt(k), 1);
    p.setInt("pausetouch", 0);
    EXPECT_EQ(p.getInt(k), 0);
    p.setString("pausetouch", "x");
    EXPECT_EQ(p.getInt(k), 0);
    p.setInt("pausetouch", 4);
    p.commit();
    EXPECT_EQ(p.getInt(k), 4);
    Prefs q;
    ASSERT_TRUE(q.open(tmp("prefs-key2") + "/prefs.db", nullptr));
    EXPECT_EQ(q.getInt(k), 0);  // another store: looked up there
    // Reading through the other store must not change what the key gives for this one.
    EXPECT_EQ(p.getInt(k), 4);
    ASSERT_TRUE(p.open(dir + "/prefs.db", nullptr));  // read back from the file
    EXPECT_EQ(p.getInt(k), 4);
    ASSERT_TRUE(p.open("", nullptr));
    EXPECT_EQ(p.getInt(k), 0);
}

TEST(Prefs, KilledProcessLosesAtMostTheLastFrameAndNeverHalfAChange) {
    std::string dir = tmp("kill");
    // Lets the child report that it has finished frame 200, so the parent knows how much must
    // already be saved.
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        Engine e;
        e.log().setEcho(false);
        e.prefs().open(dir + "/prefs.db", nullptr);
        // The child keeps writing after its report, so the kill lands at an unplanned point in
        // some later frame. It never leaves this loop normally and so never runs on into the
        // parent's checks.
        for (int f = 1;; ++f) {
            // A multi-key change: both keys always move together.
            e.prefs().setInt("a", f);
            e.prefs().setInt("b", f);
            // No commit is called in the loop; the frame itself has to save the two changes.
            e.frame(1.0 / 60);
            if (f == 200) { char c = 1; if (write(pipefd[1], &c, 1) < 0) _exit(3); }
        }
    }
    // While the parent held its own copy of the write end, a child that died early would leave the
    // read below waiting for ever. With it closed, the read returns 0 and the test fails.
    close(pipefd[1]);
    char c;
    ASSERT_EQ(read(pipefd[0], &c, 1), 1);
    // SIGKILL cannot be caught, so the child gets no chance to flush or close its store.
    kill(pid, SIGKILL);
    int st;
    // Waits until the child is really gone, so that it no longer has the store open when the
    // parent opens it.
    waitpid(pid, &st, 0);
    Prefs p;
    ASSERT_TRUE(p.open(dir + "/prefs.db", nullptr));
    // The report came after frame 200, and one lost frame is allowed, hence 199. The value may be
    // higher, as the child ran on.
    EXPECT_GE(p.getInt("a"), 199);
    // Both keys are set to the same number within a frame, so unequal values would mean that half
    // a change was saved.
    EXPECT_EQ(p.getInt("a"), p.getInt("b"));
}

TEST(Prefs, CorruptFileIsMovedAsideWithAWarning) {
    std::string dir = tmp("corrupt");
    {
        std::ofstream f(dir + "/prefs.db");
        f << "this is not a database, it is a cabbage";
        for (int i = 0; i < 200; ++i) f << "garbage garbage garbage";
    }
    Log log;
    log.setEcho(false);
    Prefs p;
    // A damaged file is no reason for open to fail: it succeeds with an empty store and leaves a
    // warning in the log.
    EXPECT_TRUE(p.open(dir + "/prefs.db", &log));
    EXPECT_EQ(p.getInt("Level"), 0);
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ(log.entries()[0].level, LogLevel::Warning);
    EXPECT_TRUE(fs::exists(dir + "/prefs.db.corrupt"));
    p.setInt("Level", 2);
    p.commit();
    // Closes the store so that the next one reads from the file. This shows that the replacement
    // is a working database and not just something held in memory.
    p.close();
    Prefs again;
    ASSERT_TRUE(again.open(dir + "/prefs.db", &log));
    EXPECT_EQ(again.getInt("Level"), 2);
}

}  // namespace
