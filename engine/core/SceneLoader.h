#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Assets.h"
#include "engine/core/Math.h"

namespace eng {

class Engine;
class GameObject;
class Transform;
struct PreparedScene;

// Builds objects from scene and template JSON; dumps them back.
class SceneLoader {
public:
    // Throws DataError on bad data (naming file, object and field).
    static void loadFile(Engine& e, const std::string& relativeFile);
    static void loadJson(Engine& e, const std::string& json, const std::string& fileLabel);
    // A scene in two steps: build its objects and load every field first
    // (throws DataError and leaves nothing behind), wake them afterwards, so
    // a bad scene is refused before the current one is torn down.
    static std::shared_ptr<PreparedScene> prepareFile(Engine& e, const std::string& relativeFile);
    static std::shared_ptr<PreparedScene> prepareJson(Engine& e, const std::string& json, const std::string& fileLabel);
    static const std::vector<GameObject*>& roots(const PreparedScene& p);
    static void wake(Engine& e, PreparedScene& p);
    static GameObject* instantiate(Engine& e, const ObjectTemplate& tpl, Vec3 pos, Quat rot, Transform* parent);
    static GameObject* clone(Engine& e, GameObject* original, Vec3 pos, Quat rot, Transform* parent);
    // True while a load builds objects (activation waits until it is done).
    static bool loading(const Engine& e);

    // One object (and its children) as dump JSON.
    static nlohmann::json dumpObject(const GameObject* obj);
    // One component's reflected fields.
    static nlohmann::json dumpFields(class Component* c);
};

}  // namespace eng
