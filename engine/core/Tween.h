#pragma once
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Value.h"

namespace eng {

enum class Ease {
    Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
    InSine, OutSine, InOutSine, InBack, OutBack, InOutBack
};
// "linear", "easeInBack", "easeOutBack", "easeInOutQuad", ... (also "ease-out-back").
bool easeFromName(const std::string& name, Ease& out);
float easeValue(Ease e, float t);  // t in [0, 1]

enum class LoopMode { None, Loop, PingPong };

struct TweenParams {
    float time = 1;
    float delay = 0;
    Ease ease = Ease::OutQuad;
    LoopMode loop = LoopMode::None;
    bool local = false;          // move in local space
    bool x = true, y = true, z = true;  // chosen axes
    Ref<GameObject> completeTarget;     // default: the tweened object
    std::string onComplete;             // named message, "" for none
    MsgArg onCompleteArg;
};

// Move, scale and rotate tweens in game time. A tween's start value is taken
// when its delay ends; then it stops the running tweens of the same kind on
// that object.
class Tweens {
public:
    enum class Kind { Move, Scale, Rotate, RotateBy };
    int move(GameObject* obj, Vec3 to, const TweenParams& p);
    int scale(GameObject* obj, Vec3 to, const TweenParams& p);
    int rotate(GameObject* obj, Vec3 eulerTo, const TweenParams& p);  // to these local/world Euler angles
    int rotateBy(GameObject* obj, Vec3 eulerBy, const TweenParams& p);

    void stop(GameObject* obj);
    void stop(GameObject* obj, Kind kind);
    void stopAll() { tweens_.clear(); }
    int count(const GameObject* obj) const;
    int count() const { return (int)tweens_.size(); }

    void update(float dt);

private:
    struct Tween {
        int id;
        Kind kind;
        Ref<GameObject> obj;
        Vec3 from{0}, to{0};
        Quat qfrom{1, 0, 0, 0}, qto{1, 0, 0, 0};
        TweenParams p;
        float elapsed = 0;  // negative while in delay
        bool begun = false;
        bool done = false;
    };
    int add(Kind k, GameObject* obj, Vec3 to, const TweenParams& p);
    void begin(Tween& t);
    void apply(Tween& t, float e);
    std::vector<Tween> tweens_;
    int nextId_ = 1;
};

}  // namespace eng
