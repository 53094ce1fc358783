#include "level/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Object.h"
#include "engine/core/Prefs.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/GameKeys.h"
#include "game/SceneContract.h"
#include "controls/Rotation.h"
#include "engine/core/Components.h"
#include "level/HudCameraScript.h"
#include "vehicle/Cargo.h"
#include "vehicle/DriveScript.h"

namespace hauler {

using namespace eng;

namespace {

constexpr size_t kMaxPoints = 20000;
constexpr size_t kMaxFileBytes = 4u << 20;
constexpr float kMaxCoord = 1e5f;

const char* const kKeyNames[] = {"up", "down", "left", "right", "space"};

bool readPoint(const nlohmann::json& j, Vec2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    const double x = j[0].get<double>(), z = j[1].get<double>();
    if (!std::isfinite(x) || !std::isfinite(z) || std::fabs(x) > kMaxCoord || std::fabs(z) > kMaxCoord) return false;
    out = {(float)x, (float)z};
    return true;
}

bool readPoints(const nlohmann::json& doc, const char* field, std::vector<Vec2>& out, const std::string& path,
                std::string& error) {
    out.clear();
    if (!doc.contains(field)) return true;
    const auto& a = doc[field];
    if (!a.is_array() || a.size() > kMaxPoints) {
        error = path + ": \"" + field + "\" must be a list of at most " + std::to_string(kMaxPoints) + " points";
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        Vec2 p;
        if (!readPoint(a[i], p)) {
            error = path + ": \"" + field + "\"[" + std::to_string(i) + "] is not a point [x, z]";
            return false;
        }
        out.push_back(p);
    }
    return true;
}

// Sideways pull (m/s^2) loose cargo stays on under, in a turn.
constexpr float kCargoSideways = 2.5f;

float cross2(Vec2 a, Vec2 b) { return a.y * b.x - a.x * b.y; }  // > 0: b lies to the right of a

}  // namespace

std::string drivingLinePath(int level) { return "levels/Level" + std::to_string(level) + ".line.json"; }

bool readDrivingLine(const std::string& path, DrivingLine& out, std::string& error) {
    std::string text;
    if (!Resources::readFile(path, text)) {
        error = path + ": cannot read the driving line";
        return false;
    }
    if (text.size() > kMaxFileBytes) {
        error = path + ": driving line larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const std::exception& ex) {
        error = path + ": " + ex.what();
        return false;
    }
    if (!doc.is_object()) {
        error = path + ": the driving line is not an object";
        return false;
    }
    DrivingLine l;
    if (!readPoints(doc, "points", l.points, path, error) || !readPoints(doc, "obstacles", l.obstacles, path, error))
        return false;
    if (l.points.size() < 2) {
        error = path + ": \"points\" needs at least two points";
        return false;
    }
    if (!doc.contains("finish") || !readPoint(doc["finish"], l.finish)) {
        error = path + ": \"finish\" is not a point [x, z]";
        return false;
    }
    if (doc.contains("reverseFrom")) {
        const auto& r = doc["reverseFrom"];
        if (!r.is_number_integer() || r.get<long long>() < -1 || r.get<long long>() >= (long long)l.points.size() ||
            r.get<long long>() == 0) {
            error = path + ": \"reverseFrom\" must be -1 or an index of \"points\" after the first";
            return false;
        }
        l.reverseFrom = r.get<int>();
    }
    out = std::move(l);
    return true;
}

void Autopilot::useLine(DrivingLine line) {
    line_ = std::move(line);
    fixedLine_ = true;
    index_ = 0;
}

void Autopilot::set(Key k, bool down) {
    if (held_[k] == down) return;
    held_[k] = down;
    if (touch_) return;  // the hands play them on the screen
    e_.input().injectKey(keyCode(kKeyNames[k]), down);
    if (onKey) onKey((long long)e_.frameCount() + 1, kKeyNames[k], down);
}

void Autopilot::releaseAll() {
    for (int k = 0; k < KeyCount; ++k) set((Key)k, false);
}

void Autopilot::beforeFrame() {
    if (e_.sceneName() != scene_) {
        scene_ = e_.sceneName();
        releaseAll();
        // The old scene's fingers went with it.
        pedal_ = Pedal::None;
        wheelDown_ = regrip_ = false;
        tapAt_ = -1;
        truck_ = nullptr;
        hud_ = nullptr;
        wheel_ = nullptr;
        touch_ = e_.input().touchMode();
        index_ = 0;
        stopped_ = backOff_ = 0;
        if (!fixedLine_) {
            line_ = {};
            const std::string prefix = "Level";
            if (scene_.size() > prefix.size() && scene_.compare(0, prefix.size(), prefix) == 0 &&
                scene_.find_first_not_of("0123456789", prefix.size()) == std::string::npos && scene_.size() < 9) {
                const std::string path = e_.resources().resolve(drivingLinePath(std::atoi(scene_.c_str() + 5)));
                std::string error;
                if (!readDrivingLine(path, line_, error)) e_.log().warning("autopilot: " + error);
            }
        }
    }
    if (line_.points.empty()) return;
    drive();
    if (touch_) touchHands();
}

// Degrees the line turns over the next `metres` from point `from`.
float Autopilot::turnAhead(size_t from, float metres) const {
    const auto& pts = line_.points;
    const size_t end = line_.reverseFrom > 0 && (int)from < line_.reverseFrom ? line_.reverseFrom : pts.size();
    if (from + 1 >= end) return 0;
    const Vec2 d0 = glm::normalize(pts[from + 1] - pts[from]);
    float run = 0, most = 0;
    for (size_t i = from + 1; i + 1 < end && run < metres; ++i) {
        run += glm::length(pts[i + 1] - pts[i]);
        const Vec2 d1 = glm::normalize(pts[i + 1] - pts[i]);
        most = std::max(most, std::acos(std::clamp(glm::dot(d0, d1), -1.f, 1.f)) * math::kRad2Deg);
    }
    return most;
}

void Autopilot::drive() {
    GameObject* truck = e_.findWithTag(game::tag::Truck);
    if (!truck) return;
    Rigidbody* rb = truck->getComponent<Rigidbody>();
    // At the finish the truck is held still: hands off.
    if (!rb || rb->isKinematic) {
        releaseAll();
        return;
    }
    // The controls are hidden in the intro and the slow-motion view: a player
    // can change nothing then.
    if (e_.prefs().getInt(game::pref::selection) == 0) return;

    if (truck_ != truck) {
        truck_ = truck;
        looseCargo_ = truck->getComponentInChildren<Cargo>(true) != nullptr;
    }
    const float dt = (float)e_.time().unscaledDeltaTime;
    Transform* t = truck->transform();
    const Vec3 p3 = t->position();
    const Vec2 p{p3.x, p3.z};
    const Vec3 fw3 = t->forward();
    Vec2 fw{fw3.x, fw3.z};
    if (glm::length(fw) < 1e-3f) return;
    fw = glm::normalize(fw);
    const float v = glm::dot(rb->velocity(), fw3);  // forward speed, m/s
    const auto& pts = line_.points;
    const bool hasReverse = line_.reverseFrom > 0;
    const size_t forwardEnd = hasReverse ? (size_t)line_.reverseFrom : pts.size();

    // Progress: the nearest point a little ahead, never backwards.
    const size_t limit = index_ < forwardEnd ? forwardEnd : pts.size();
    while (index_ + 1 < limit && glm::length(pts[index_ + 1] - p) <= glm::length(pts[index_] - p) + 0.5f) ++index_;

    bool reversing = hasReverse && index_ >= forwardEnd;
    if (hasReverse && !reversing && index_ + 1 >= forwardEnd && glm::length(pts[forwardEnd - 1] - p) < 4.f) {
        // At the end of the forward part: stop, then back into the bay.
        if (std::fabs(v) > 0.3f) {
            set(Up, false);
            set(Down, false);
            set(Left, false);
            set(Right, false);
            set(Brake, true);
            return;
        }
        index_ = forwardEnd;
        reversing = true;
    }

    // Stuck against something while trying to move: back away a little.
    const bool pushing = held_[Up] || held_[Down];
    stopped_ = pushing && std::fabs(v) < 0.3f ? stopped_ + dt : 0;
    if (stopped_ > 3.f && !reversing) {
        backOff_ = 1.5f;
        stopped_ = 0;
    }
    if (backOff_ > 0) {
        backOff_ -= dt;
        set(Up, false);
        set(Brake, false);
        set(Left, false);
        set(Right, false);
        set(Down, true);
        return;
    }

    const float speed = std::fabs(v);
    float steer;
    if (!reversing) {
        const float look = std::clamp(6.f + 0.6f * speed, 7.f, 14.f);
        Vec2 target = pts[forwardEnd - 1];
        for (size_t i = index_; i < forwardEnd; ++i)
            if (glm::length(pts[i] - p) >= look) {
                target = pts[i];
                break;
            }
        const Vec2 to = target - p;
        const float alpha = std::atan2(cross2(fw, to), glm::dot(fw, to));
        const float wheelbase = 4.f;
        steer = std::atan(2 * wheelbase * std::sin(alpha) / std::max(look, glm::length(to))) * math::kRad2Deg;
    } else {
        // Backwards the rear axle leads: it chases a point of the bay's line
        // behind it, then one straight on past the finish, and the front
        // wheels take the opposite lock. Measured from the truck's middle
        // with the fixed wheelbase, the long trucks swung wide of the bay
        // whenever the lock came a little late (as the wheel's does).
        Vec2 front = p + fw * 2.f, rear = p - fw * 1.4f;
        if (auto* ds = truck->getComponent<DriveScript>()) {
            WheelCollider* w[4] = {ds->GetCollider(0), ds->GetCollider(1), ds->GetCollider(2), ds->GetCollider(3)};
            if (w[0] && w[1] && w[2] && w[3]) {
                auto ground = [&](int i) {
                    const Vec3 q = w[i]->transform()->position();
                    return Vec2{q.x, q.z};
                };
                front = 0.5f * (ground(0) + ground(1));
                rear = 0.5f * (ground(2) + ground(3));
            }
        }
        const float wheelbase = std::max(1.f, glm::length(front - rear));
        constexpr float look = 7.5f;
        const Vec2 last = pts.back();
        Vec2 on = line_.finish - last;
        if (glm::length(on) < 1e-3f) on = last - pts[pts.size() - 2];
        if (glm::length(on) < 1e-3f) on = -fw;  // a line ending on repeated points: straight back
        Vec2 target = glm::length(line_.finish - rear) >= look ? line_.finish
                                                              : line_.finish + glm::normalize(on) * look;
        for (size_t i = index_; i < pts.size(); ++i)
            if (glm::length(pts[i] - rear) >= look) {
                target = pts[i];
                break;
            }
        const Vec2 to = target - rear;
        const float alpha = std::atan2(cross2(-fw, to), glm::dot(-fw, to));
        steer = -std::atan(2 * wheelbase * std::sin(alpha) / std::max(look, glm::length(to))) * math::kRad2Deg;
    }
    steerDeg_ = steer;
    const float want = std::clamp(steer / 25.f, -1.f, 1.f);
    const float axis = e_.input().getAxis("Horizontal");
    set(Right, want > axis + 0.08f);
    set(Left, want < axis - 0.08f);

    // Speed: cruise on straights, slow for turns and the finish, wait for traffic.
    // Loose cargo: slower everywhere, turns seen from further off, no hard braking.
    const float k = looseCargo_ ? 0.85f : 1.f;
    float cruise = 38 / 3.6f * k;
    const float turn = turnAhead(index_, looseCargo_ ? 50.f : 34.f);
    if (turn > 60) cruise = 17 / 3.6f * k;
    else if (turn > 30) cruise = 21 / 3.6f * k;
    else if (turn > 14) cruise = 30 / 3.6f * k;
    const float toFinish = glm::length((hasReverse ? pts[forwardEnd - 1] : line_.finish) - p);
    if (!reversing && toFinish < 35) cruise = std::min(cruise, hasReverse ? 10 / 3.6f : 16 / 3.6f);
    if (looseCargo_ && !reversing) {
        // Loose cargo in a turn: no faster than a gentle sideways pull allows.
        // The pedal gives full throttle at once, and pressed mid-turn it threw
        // the barrels off.
        const float tanSteer = std::tan(std::min(std::fabs(steer), 30.f) * math::kDeg2Rad);
        if (tanSteer > 1e-3f) cruise = std::min(cruise, std::sqrt(kCargoSideways * 4.f / tanSteer));
    }
    if (reversing) cruise = 2.5f;
    if (!reversing) {
        if (auto* world = PhysicsWorld::of(e_)) {
            RayQuery q;
            q.maxDistance = 7.f + speed * 1.6f;
            q.hitTriggers = false;
            q.ignoreBody = rb;
            RaycastHit hit;
            const Ray ray{p3 + Vec3{0, 1.0f, 0}, glm::normalize(Vec3{fw3.x, 0, fw3.z})};
            if (world->raycast(ray, hit, q))
                for (GameObject* o = hit.gameObject; o; o = o->transform()->parent() ? o->transform()->parent()->gameObject() : nullptr)
                    if (o->compareTag(game::tag::traffic)) {
                        cruise = 0;
                        break;
                    }
        }
    }

    if (reversing) {
        set(Up, false);
        set(Down, -v < cruise - 0.3f);
        set(Brake, -v > cruise + 1.5f);
    } else {
        set(Down, false);
        set(Up, v < cruise - 0.5f);
        set(Brake, v > cruise + (looseCargo_ ? 4.f : 2.5f) || (cruise == 0 && v > 0.2f));
    }
}

float wheelDragTurn(float from, float to) {
    const int o = (int)from, n = (int)to;
    if (n == o) return 0;
    if (n < 0 && o < 0) return (float)(std::abs(n) - std::abs(o));
    if (n >= 1 && o >= 1) return (float)(std::abs(o) - std::abs(n));
    return 0;
}

namespace {

Vec2 wheelCentre(const Rotation& rot) {
    const Rect& r = rot.steeringRect;
    return {r.x + r.width * 0.5f, (float)Screen::height() - r.y - r.height * 0.5f};
}

}  // namespace

void Autopilot::finger(int id, int phase, Vec2 pos) {
    e_.input().injectTouch(id, phase == 0 ? TouchPhase::Began : phase == 1 ? TouchPhase::Moved : TouchPhase::Ended, pos);
}

void Autopilot::liftFingers() {
    if (pedal_ != Pedal::None) finger(1, 2, pedalPos_);
    if (wheelDown_) finger(2, 2, pedalPos_);  // where it ends does not matter
    pedal_ = Pedal::None;
    wheelDown_ = regrip_ = false;
}

void Autopilot::touchHands() {
    // The scene's HUD and wheel, looked up once per scene.
    if (!hud_)
        if (GameObject* o = e_.find(game::objname::HudCamera)) hud_ = o->getComponent<HudCameraScript>();
    if (!wheel_)
        for (auto& o : e_.objects())
            if (auto* r = o->getComponent<Rotation>()) wheel_ = r;
    HudCameraScript* hud = hud_;
    Rotation* rot = wheel_;
    Camera* cam = hud ? hud->HudCamera.get() : nullptr;
    DriveScript* ds = hud ? hud->driveScript.get() : nullptr;
    GameObject* truck = ds ? ds->gameObject() : nullptr;
    Rigidbody* rb = truck ? truck->getComponent<Rigidbody>() : nullptr;
    if (!hud || !cam || !ds || !rot || !rb) return;
    const long long frame = (long long)e_.frameCount() + 1;
    auto screenOf = [&](GameObject* o) {
        const Vec3 s = cam->worldToScreenPoint(o->transform()->position());
        return Vec2{s.x, s.y};
    };
    if (rb->isKinematic) {
        liftFingers();
        return;
    }
    if (e_.prefs().getInt(game::pref::selection) == 0) return;
    // A tap in progress ends in the next frame.
    if (tapAt_ >= 0 && frame == tapAt_ + 1) {
        finger(0, 2, tapPos_);
        return;
    }
    const bool tapFree = tapAt_ < 0 || frame > tapAt_ + 2;
    auto tap = [&](GameObject* o) {
        tapPos_ = screenOf(o);
        finger(0, 0, tapPos_);
        tapAt_ = frame;
    };
    // Level 1's help view takes a tap to close.
    if (GameObject* help = hud->helpView.get(); help && help->activeSelf()) {
        if (tapFree) tap(help);
        return;
    }
    // The gear: forward for the accelerator, reverse to back up.
    const float wantGear = held_[Down] ? -1.f : held_[Up] ? 1.f : hud->direction == 0.f ? 1.f : hud->direction;
    if (hud->direction != wantGear) {
        // The gear takes the first finger on the screen: the others let go first.
        if (pedal_ != Pedal::None || wheelDown_) liftFingers();
        else if (GameObject* g = hud->gearButton.get(); g && tapFree) tap(g);
        return;
    }

    const Pedal want = held_[Brake] ? Pedal::Brake : (held_[Up] || held_[Down]) ? Pedal::Gas : Pedal::None;
    auto pedalAt = [&](Pedal p) { return screenOf((p == Pedal::Gas ? hud->raceButton : hud->breakButton).get()); };
    const float wantTotal = std::clamp(steerDeg_ * ds->divider, -260.f, 260.f);
    auto wheelAt = [&](float deg) {
        const float r = 0.3f * rot->steeringRect.width;
        return wheelCentre(*rot) + r * Vec2{std::cos(deg * math::kDeg2Rad), std::sin(deg * math::kDeg2Rad)};
    };
    if (regrip_) {
        // The second frame of a change: the pedal finger first, then the wheel finger.
        if (want != Pedal::None) {
            pedalPos_ = pedalAt(want);
            finger(1, 0, pedalPos_);
        }
        finger(2, 0, wheelAt(wheelAngle_));
        pedal_ = want;
        wheelDown_ = true;
        regrip_ = false;
        pedalSince_ = frame;
    } else if ((want != pedal_ && frame - pedalSince_ >= 12) || !wheelDown_) {
        // Every finger up: the HUD lets go of the pedals; the next frame puts them back.
        if (pedal_ != Pedal::None) finger(1, 2, pedalPos_);
        if (wheelDown_) finger(2, 2, wheelAt(wheelAngle_));
        pedal_ = Pedal::None;
        wheelDown_ = false;
        regrip_ = true;
    } else {
        // Turn the wheel toward the wanted lock; a drag applies the move before it.
        const float pending = wheelDragTurn(rot->angle1, Rotation::GetAngleOfLineBetweenTwoPoints(wheelCentre(*rot), rot->p1));
        const float delta = std::clamp(wantTotal - (rot->total + pending), -12.f, 12.f);
        float a = wheelAngle_ - delta;
        if (a > 180) a -= 360;
        if (a <= -180) a += 360;
        if ((int)a == 0) a = delta > 0 ? -1.5f : 1.5f;
        wheelAngle_ = a;
        finger(2, 1, wheelAt(wheelAngle_));
    }
}

}  // namespace hauler
