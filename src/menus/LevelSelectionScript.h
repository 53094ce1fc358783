#pragma once
// Level selection as a strip of pictures dragged sideways, with numbered
// buttons that scroll it; a tap selects, the drive button starts.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Physics.h"

class LevelSelectionScript : public eng::Behaviour {
    HAULER_COMPONENT(LevelSelectionScript)
public:
    LevelSelectionScript();
    void reflect(eng::Reflector& r) override;
    void start() override;
    void update() override;
    void onSceneLoadFailed(const std::string& scene) override;

    void setLevelDefault();
    void levelSelect(int level);
    void unlockLevels(int num);
    void buttonFunctions(const eng::RaycastHit& mhit);

    eng::Ref<eng::GameObject> imagesObj, levelBtnObj;
    std::vector<eng::Ref<eng::GameObject>> LevelImages;
    std::vector<eng::Ref<eng::GameObject>> Buttons;
    eng::Ref<eng::GameObject> leftBtn, rightBtn, backBtn, driveBtn;
    eng::Ref<eng::GameObject> lockDialog, lockDialogOkButton, loadingImage;
    eng::Rect touchRect;  // GUI coordinates, origin top-left
    int levelNum = 1;
    int unlockLevelNum = 0;
    eng::RaycastHit hit;

    // Strip geometry of the layout: 4 units per picture.
    static constexpr float kPictureStep = 4.0f;
    // The spacing of the level pictures along the strip: a numbered button
    // scrolls the strip by it, so its picture comes to the middle.
    float pictureStep = kPictureStep;
    static constexpr float kLastPictureX = -72.0f;
    static constexpr float kStripMaxX = 8.0f, kStripMinX = -63.0f;
    static constexpr float kStripHomeX = 0.0f, kStripEndX = -57.0f;
    static constexpr float kDragFactor = 0.01f;
    static constexpr float kFlickPixels = 20.0f;
    static constexpr float kFlickStep = 10.0f;
    static constexpr float kButtonRowRightX = -7.7f;
    static constexpr float kDialogHiddenY = -5.0f;

private:
    void drag();
    void keepStripInBounds();
};
