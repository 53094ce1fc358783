// What the level scenes must carry for the code: the HUD object, six wired
// trucks, the course markers, obstacles and trash cans.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Components.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/WheelCollider.h"
#include "level/HudCameraScript.h"
#include "support/HeadlessFixture.h"
#include "vehicle/DriveScript.h"

using namespace eng;
using testing_support::Headless;

// Each level scene from Level0 to Level20 is loaded into a fresh engine and checked by name, tag
// and component. One pass over the objects fills the counts, then the HUD script's references lead
// to the trucks. A failed ASSERT leaves the whole test body, so the levels after it go unchecked,
// while a failed EXPECT lets the loop go on.
TEST(LevelScenes, CarryTheSceneContract) {
    for (int level = 0; level <= 20; ++level) {
        Headless h;
        const std::string name = "Level" + std::to_string(level);
        ASSERT_TRUE(h.scene(name)) << name;
        // Reading a missing key with operator[] yields 0, so an absent name or tag shows up below
        // as a count of 0.
        std::map<std::string, int> names, tags;
        int trashColliders = 0;
        for (auto& o : h->objects()) {
            ++names[o->name];
            ++tags[o->tag];
            if (o->tag == "trashCan") {
                ++trashColliders;
                // A can at the root has no parent, and the next line would dereference null.
                ASSERT_TRUE(o->transform()->parent()) << name;
                EXPECT_EQ(o->transform()->parent()->gameObject()->name, "Trash Can") << name;
                EXPECT_TRUE(o->getComponent<BoxCollider>()) << name;
            }
        }
        EXPECT_EQ(names["Hud Camera"], 1) << name;
        EXPECT_EQ(tags["Hud Camera"], 1) << name;
        GameObject* hudObj = h->find("Hud Camera");
        ASSERT_TRUE(hudObj && hudObj->tag == "Hud Camera") << name;
        auto* hud = hudObj->getComponent<HudCameraScript>();
        ASSERT_TRUE(hud) << name;
        // Slot i must hold the object named "Truck" plus i + 1, so two references swapped in the
        // scene fail on the name.
        const Ref<GameObject>* trucks[] = {&hud->Truck1, &hud->Truck2, &hud->Truck3, &hud->Truck4, &hud->Truck5, &hud->Truck6};
        for (int i = 0; i < 6; ++i) {
            GameObject* t = trucks[i]->get();
            ASSERT_TRUE(t) << name << " Truck" << i + 1;
            EXPECT_EQ(t->name, "Truck" + std::to_string(i + 1));
            EXPECT_EQ(t->tag, "Truck");
            auto* ds = t->getComponent<DriveScript>();
            ASSERT_TRUE(ds);
            // The size is asserted first because the loop below indexes wheels up to 9.
            ASSERT_EQ(ds->wheels.size(), 10u);
            for (int w = 0; w < 10; ++w) EXPECT_TRUE(ds->wheels[w]) << name << " wheel " << w;
            for (int w = 0; w < 4; ++w) EXPECT_TRUE(ds->GetCollider(w)) << name << " collider " << w;
            EXPECT_TRUE(ds->tailLights && ds->reverseLights && ds->Parasuit && ds->revSound && ds->crash);
            EXPECT_GT(ds->TopSpeed, 0);
            EXPECT_TRUE(t->getComponent<AudioSource>() && t->getComponent<AudioSource>()->clip);
        }
        EXPECT_TRUE(hud->OutSideCamera && hud->OutSideCamera1 && hud->hudControls && hud->Mirror && hud->levelStrip);
        EXPECT_TRUE(hud->timeBar && hud->timeText && hud->lifesNumber && hud->objectiveText);
        EXPECT_TRUE(hud->startButton && hud->startButtonHelp && hud->skipBtn);
        // Exact counts mark objects that must be unique in a scene; the lower bounds leave a level
        // free to have more.
        EXPECT_EQ(tags["startPosition"], 1) << name;
        EXPECT_EQ(tags["endPosition"], 1) << name;
        EXPECT_GE(tags["Hardle"], 3) << name;
        EXPECT_GE(names["ReSpawnPosition"], 3) << name;
        EXPECT_EQ(names["Cube"], 1) << name;
        EXPECT_GE(names["Road"], 10) << name;
        EXPECT_GE(names["Ground"], 1) << name;
        EXPECT_GE(trashColliders, 2) << name;
    }
}
