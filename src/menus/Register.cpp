#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "menus/CentredRow.h"
#include "menus/GameOverController.h"
#include "menus/GameOverScript.h"
#include "menus/LevelSelection.h"
#include "menus/LevelSelectionScript.h"
#include "menus/MainMenuScript.h"
#include "menus/MenuButton.h"
#include "menus/MenuFocus.h"
#include "menus/ModeSelectionScript.h"
#include "menus/OverlayFit.h"
#include "menus/PanelInMotion.h"
#include "menus/PauseMenuScript.h"
#include "menus/SceneLayout.h"
#include "menus/ScreenAnchor.h"
#include "menus/Splash.h"
#include "menus/StoreLink.h"
#include "menus/TileStars.h"
#include "menus/TruckMainMenu.h"

// Component types of this subsystem, by their scene-data names.
void register_menus(eng::TypeRegistry& reg) {
    reg.add<Splash>();
    reg.add<MainMenuScript>();
    reg.add<ModeSelectionScript>();
    reg.add<TruckMainMenu>();
    reg.add<LevelSelection>();
    reg.add<LevelSelectionScript>();
    reg.add<GameOverScript>();
    reg.add<GameOverController>();
    reg.add<MenuButton>();
    reg.add<MenuFocus>();
    reg.add<ScreenAnchor>();
    reg.add<OverlayFit>();
    reg.add<PauseMenuScript>();
    reg.add<TileStars>();
    reg.add<PanelInMotion>();
    reg.add<CentredRow>();
}

// Process-wide set-up of this subsystem, once the engine exists.
void install_menus(eng::Engine& e) {
    // One "layout" setting picks the scene variants of the menu screens.
    menus::applySceneLayout(e.settings());
    menus::checkStorePackage(e.settings());
}
