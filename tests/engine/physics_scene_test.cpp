// Physics components in scene data and in the dump.
#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"
#include "engine/physics/WorldInternal.h"
#include "physics_common.h"

namespace physics_test {
namespace {

using json = nlohmann::json;

// Checks physics components from both ends of scene data: JSON read in through load, and live
// state written out through dumpJson. The rig is loaded into a fresh World, its objects are looked
// up by name and compared with the values in the data. The simulation then runs before the dump is
// parsed and searched with component. Broken scenes are built inline, one component each, and must
// be refused with an error that names file, object and field.
const std::string kRig = std::string(HAULER_TEST_FIXTURES) + "/physics/rig.json";

// Returns a pointer into dump, so dump must outlive it. The first component of the given type on
// the object wins, and a missing object or type gives nullptr, which callers assert on before
// dereferencing. The const lookups need every key named here to be present.
const json* component(const json& dump, const std::string& path, const std::string& type) {
    for (auto& o : dump["objects"])
        if (o["path"] == path)
            for (auto& c : o["components"])
                if (c["type"] == type) return &c["fields"];
    return nullptr;
}

TEST(PhysicsScene, EveryComponentLoadsFromDataAndShowsInTheDump) {
    World w;
    w.h.load(testing_support::readText(kRig), "rig.json");
    GameObject* truck = w.e().find("Truck");
    ASSERT_NE(truck, nullptr);
    auto* rb = truck->getComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->mass, 1500);
    EXPECT_TRUE(rb->interpolate);
    EXPECT_TRUE(rb->hasExplicitCenterOfMass());
    EXPECT_EQ(rb->centerOfMass(), Vec3(0, -0.2f, 0));
    auto* fl = truck->transform()->find("FL")->gameObject()->getComponent<WheelCollider>();
    ASSERT_NE(fl, nullptr);
    EXPECT_EQ(fl->mass, 25);
    EXPECT_EQ(fl->sidewaysFriction.stiffness, 1.2f);
    EXPECT_EQ(fl->sidewaysFriction.asymptoteValue, 0.75f);
    EXPECT_EQ(fl->motorTorqueGain, 20);
    EXPECT_EQ(fl->brakeTorqueGain, 30);
    auto* hinge = w.e().find("Trailer")->getComponent<HingeJoint>();
    ASSERT_NE(hinge, nullptr);
    // The reference in the data has to resolve to this very Rigidbody, not to an equal one. In the
    // dump the same reference appears as the path "Truck".
    EXPECT_EQ(hinge->connectedBody.get(), rb);
    EXPECT_EQ(hinge->limits.min, -60);
    EXPECT_TRUE(w.e().find("Checkpoint")->getComponent<BoxCollider>()->isTrigger);
    EXPECT_NE(w.e().find("Props")->getComponent<MeshCollider>()->mesh, nullptr);
    // A body without a centre of mass in data computes its own.
    EXPECT_FALSE(w.e().find("Trailer")->getComponent<Rigidbody>()->hasExplicitCenterOfMass());

    for (auto* wc : truck->getComponentsInChildren<WheelCollider>()) wc->motorTorque = 300;
    w.seconds(2);
    EXPECT_TRUE(fl->isGrounded());
    json dump = json::parse(w.e().dumpJson());
    const json* body = component(dump, "Truck", "Rigidbody");
    ASSERT_NE(body, nullptr);
    // Compared as doubles, so the dump has to print the float as -0.2. Widened digits such as
    // -0.200000003 would not be equal.
    EXPECT_EQ((*body)["centerOfMass"], json::array({0, -0.2, 0}));
    EXPECT_GT((*body)["velocity"][2].get<double>(), 0.1);
    const json* wheel = component(dump, "Truck/FL", "WheelCollider");
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ((*wheel)["isGrounded"], true);
    EXPECT_GT((*wheel)["rpm"].get<double>(), 1);
    EXPECT_EQ((*wheel)["sidewaysFriction"]["stiffness"], 1.2);
    const json* joint = component(dump, "Trailer", "HingeJoint");
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ((*joint)["connectedBody"], "Truck");
    const json* trigger = component(dump, "Checkpoint", "BoxCollider");
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ((*trigger)["isTrigger"], true);
    // The trailer came along on its hinge.
    EXPECT_GT(w.e().find("Trailer")->transform()->position().z, -5);
}

TEST(PhysicsScene, CopiesOfPhysicsObjectsWork) {
    World w;
    w.h.load(testing_support::readText(kRig), "rig.json");
    w.seconds(1);
    // The source has already been simulated for a second, so the copy is made from a body in use.
    // At x = 10 it stands apart from the original.
    GameObject* copy = w.e().instantiate(w.e().find("Truck"), {10, 1, 0}, Quat(1, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    w.seconds(2);
    // Found below the copy, so this is the copy's own wheel and not the original's.
    auto* wheel = copy->transform()->find("FL")->gameObject()->getComponent<WheelCollider>();
    ASSERT_NE(wheel, nullptr);
    EXPECT_TRUE(wheel->isGrounded());
    EXPECT_EQ(wheel->motorTorqueGain, 20);
    EXPECT_NEAR(copy->transform()->position().x, 10, 0.05f);
}

TEST(PhysicsScene, BadPhysicsDataStopsTheLoadNamingTheField) {
    struct Case { const char* component; const char* field; };
    // Three kinds of mistake: a value of the wrong type, a key the component does not know (also
    // inside a nested curve), and a reference that resolves to nothing.
    const Case cases[] = {
        {R"({"type": "WheelCollider", "radius": "big"})", "radius"},
        {R"({"type": "WheelCollider", "forwardFriction": {"stiff": 1}})", "stiff"},
        {R"({"type": "Rigidbody", "mass": [1]})", "mass"},
        {R"({"type": "BoxCollider", "sizes": [1, 1, 1]})", "sizes"},
        {R"({"type": "HingeJoint", "connectedBody": "nobody"})", "connectedBody"},
        {R"({"type": "MeshCollider", "mesh": "No/Such/Mesh"})", "mesh"},
    };
    for (const Case& c : cases) {
        // A new World for each case keeps one failed load from affecting the next.
        World w;
        std::string scene = std::string(R"({"objects": [{"name": "Broken", "components": [)") + c.component + "]}]}";
        try {
            w.h.load(scene, "broken.json");
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "loaded " << c.component;
        } catch (const DataError& e) {
            EXPECT_EQ(e.file, "broken.json");
            EXPECT_NE(e.object.find("Broken"), std::string::npos) << e.what();
            // A substring search, so the reported field may carry a longer path around the name.
            EXPECT_NE(e.field.find(c.field), std::string::npos) << e.what();
        }
        w.step(2);  // and nothing of it lingers
        EXPECT_EQ(w.e().find("Broken"), nullptr);
    }
}

TEST(PhysicsScene, EveryPhysicsTypeIsRegistered) {
    World w;
    for (const char* t : {"Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider",
                          "WheelCollider", "FixedJoint", "HingeJoint", "CharacterJoint", "BallJoint"})
        EXPECT_TRUE(w.e().types().has(t)) << t;
}

}  // namespace
}  // namespace physics_test
