// One "layout" setting picks the scene variants.
#include <gtest/gtest.h>

#include "engine/core/Settings.h"
#include "engine/core/TypeRegistry.h"
#include "menus/SceneLayout.h"

namespace {
// Builds settings holding two layouts and a default flow, then checks how the chosen layout turns
// "layout.<name>.<scene>" entries into "scene:<scene>" overrides. The layout has to be set before
// applySceneLayout runs, since that call reads it and writes the overrides into the same object.
eng::Settings settings(const std::string& layout) {
    eng::Settings s;
    s.set("layout." + std::string("a.Truck Selection"), "Garage A");
    s.set("layout.b.Game Over", "Results B");
    s.set("layout.b.Truck Selection", "Garage B");
    // This key makes "career" a known name without mapping a scene; "nope" has no key at all,
    // hence the error.
    s.set("layout.career", "the default flow");
    if (!layout.empty()) s.set("layout", layout);
    return s;
}
}  // namespace

TEST(SceneLayout, TheDefaultFlowMapsNothing) {
    for (const char* l : {"", "career"}) {
        eng::Settings s = settings(l);
        menus::applySceneLayout(s);
        EXPECT_FALSE(s.has("scene:Truck Selection")) << l;
    }
}

TEST(SceneLayout, ALayoutMapsItsScenesAndLaterOnesWin) {
    eng::Settings s = settings("a");
    menus::applySceneLayout(s);
    EXPECT_EQ(s.getString("scene:Truck Selection"), "Garage A");
    EXPECT_FALSE(s.has("scene:Game Over"));

    // The list is read left to right and the space after the comma is ignored. Both layouts map
    // Truck Selection, so b replaces a's garage.
    eng::Settings both = settings("a, b");
    menus::applySceneLayout(both);
    EXPECT_EQ(both.getString("scene:Truck Selection"), "Garage B");
    EXPECT_EQ(both.getString("scene:Game Over"), "Results B");
}

TEST(SceneLayout, AnUnknownLayoutIsAnErrorNamingTheSetting) {
    eng::Settings s = settings("career,nope");
    try {
        menus::applySceneLayout(s);
        FAIL() << "no error";
    } catch (const eng::DataError& e) {
        EXPECT_EQ(e.field, "layout");
        EXPECT_NE(std::string(e.what()).find("nope"), std::string::npos);
    }
}
