/*
 * Plans a run in a closed loop against a live headless engine. Each pass of touchDrive's loop
 * reads the truck, the wheel and the HUD, chooses the finger events for that frame and then steps
 * the engine. Fingers::put both injects an event and records it under the same frame number, so
 * the script mirrors what the live engine was given. The stages run in order: the help view if it
 * is up, the start button, the gear, then driving, until the truck's body turns kinematic and the
 * fingers lift.
 */
#include "e2e/touch_driver.h"

#include <algorithm>
#include <cmath>

#include "controls/Rotation.h"
#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "level/Autopilot.h"
#include "level/HudCameraScript.h"
#include "support/HeadlessFixture.h"
#include "vehicle/DriveScript.h"

namespace touch_e2e {

using json = nlohmann::json;
using namespace eng;

namespace {

// Read errors are not passed on: both callers take a line without points as no line at all.
hauler::DrivingLine lineOf(Engine& e, int level) {
    hauler::DrivingLine l;
    std::string err;
    hauler::readDrivingLine(e.resources().resolve(hauler::drivingLinePath(level)), l, err);
    return l;
}

enum class Pedal { None, Gas, Brake };

struct Fingers {
    Engine& e;
    json& script;
    // Stamped on each event, so the loop sets it before any put of that frame.
    long long frame = 0;
    void put(int id, const char* phase, Vec2 p) {
        script.push_back({{"frame", frame}, {"touch", id}, {"phase", phase}, {"pos", {p.x, p.y}}});
        // Any phase other than "began" and "moved" counts as an end.
        TouchPhase ph = std::string(phase) == "began" ? TouchPhase::Began
                        : std::string(phase) == "moved" ? TouchPhase::Moved : TouchPhase::Ended;
        e.input().injectTouch(id, ph, p);
    }
};

Vec2 screenOf(Camera* cam, GameObject* obj) {
    const Vec3 s = cam->worldToScreenPoint(obj->transform()->position());
    return {s.x, s.y};
}

}  // namespace

// Tries `from` to 20 inclusive and gives -1 when none fits, so a `from` of 21 gives -1 at once.
// The engine serves only to resolve the line's path.
int forwardOnlyLevel(int from) {
    testing_support::Headless h;
    for (int level = from; level <= 20; ++level) {
        const hauler::DrivingLine l = lineOf(h.e(), level);
        if (!l.points.empty() && l.reverseFrom < 0) return level;
    }
    return -1;
}

// A scene that does not load or a line without points returns early, with 0 frames and an empty
// outcome; running out of maxFrames also leaves the outcome empty.
TouchDrive touchDrive(int level, int truckNo, long long maxFrames) {
    TouchDrive r;
    testing_support::HeadlessOptions ho;
    ho.run.touch = true;
    ho.run.prefInts = {{"Level", level}, {"Truck", truckNo}};
    testing_support::Headless h(ho);
    Engine& e = h.e();
    if (!e.loadSceneNow("Level" + std::to_string(level))) return r;
    const hauler::DrivingLine line = lineOf(e, level);
    if (line.points.empty()) return r;

    // The raw `hud` pointer below is good only while this reference holds, which is why the loop
    // tests it before and after each step.
    Ref<HudCameraScript> hudRef(e.find("Hud Camera")->getComponent<HudCameraScript>());
    HudCameraScript* hud = hudRef.get();
    long long gearReleased = -1;
    Camera* cam = hud->HudCamera.get();
    Fingers f{e, r.script};
    // The taps use finger 0, so they are never confused with these two.
    const int kPedalId = 1, kWheelId = 2;
    Pedal pedal = Pedal::None, want = Pedal::None;
    // `want` is the pedal being changed to; `regrip` marks the single frame between lifting the
    // fingers and putting them back.
    bool wheelDown = false, regrip = false;
    float wheelAngle = 90;  // where the wheel finger is about the wheel's centre, degrees
    long long stateSince = 0, tapAt = -1;
    size_t index = 0;
    Rotation* rot = nullptr;

    for (long long fr = 1; fr <= maxFrames && hudRef; ++fr) {
        f.frame = fr;
        DriveScript* ds = hud->driveScript.get();
        GameObject* truck = ds ? ds->gameObject() : nullptr;
        Rigidbody* rb = truck ? truck->getComponent<Rigidbody>() : nullptr;
        const bool driving = e.prefs().getInt("selection") != 0;
        if (!rot)
            for (auto& o : e.objects())
                if (auto* c = o->getComponent<Rotation>()) rot = c;

        // The rect counts y from the top and touches count it from the bottom, hence the flip.
        // Angles run counterclockwise from the right: 90 is straight above the centre, 60 pixels
        // up for a rect 200 wide.
        auto wheelPos = [&](float deg) {
            const Rect& wr = rot->steeringRect;
            const float rad = 0.3f * wr.width;
            const Vec2 c{wr.x + wr.width * 0.5f, (float)Screen::height() - wr.y - wr.height * 0.5f};
            return c + rad * Vec2{std::cos(deg * math::kDeg2Rad), std::sin(deg * math::kDeg2Rad)};
        };
        // None would yield the brake's position, so callers test for it first.
        auto pedalPos = [&](Pedal p) {
            return screenOf(cam, (p == Pedal::Gas ? hud->raceButton : hud->breakButton).get());
        };

        // The body turning kinematic is taken as the finish; braking counts only if it came before
        // this frame.
        if (r.finishFrame < 0 && rb && rb->isKinematic) {
            r.finishFrame = fr;
            r.brakedBeforeFinish = r.brakeFrames > 0;
        }
        // The fingers lift once; later passes find nothing held and just step the engine until
        // "GameOver" is set.
        if (r.finishFrame >= 0) {
            // Hands off at the finish.
            if (pedal != Pedal::None) f.put(kPedalId, "ended", pedalPos(pedal));
            if (wheelDown) f.put(kWheelId, "ended", wheelPos(wheelAngle));
            pedal = Pedal::None;
            wheelDown = false;
        } else if (driving && ds && rb && rot) {
            if (GameObject* help = hud->helpView.get(); help && help->activeSelf()) {
                // Level 1's help view: a tap on it closes it.
                if (tapAt < 0 || fr > tapAt + 1) {
                    const Vec2 c = screenOf(cam, help);
                    f.put(0, "began", c);
                    tapAt = fr;
                } else if (fr == tapAt + 1) {
                    f.put(0, "ended", screenOf(cam, help));
                }
            } else if (!r.startTapped || gearReleased < 0) {
                // The engine, then the gear to F: a tap each by the first finger.
                GameObject* btn = (!r.startTapped ? hud->startButton : hud->gearButton).get();
                // A tap is down in one frame and up in the next, with an idle frame after it:
                // start down at 100 and up at 101, gear down at 103 and up at 104, driving from
                // 105.
                if (tapAt < 0 || fr > tapAt + 2) {
                    f.put(0, "began", screenOf(cam, btn));
                    tapAt = fr;
                } else if (fr == tapAt + 1) {
                    f.put(0, "ended", screenOf(cam, btn));
                    if (!r.startTapped) r.startTapped = true;
                    else gearReleased = fr;
                }
            } else {
                const Vec3 p3 = truck->transform()->position();
                const Vec2 p{p3.x, p3.z};
                const Vec3 fw3 = truck->transform()->forward();
                const Vec2 fw = glm::normalize(Vec2{fw3.x, fw3.z});
                const float v = glm::dot(rb->velocity(), fw3);
                const auto& pts = line.points;
                // The index only moves forward. The 0.5 lets it pass points about equally near: at
                // 3.0 from this point it moves on to one 3.4 away, but not to one 3.6 away.
                while (index + 1 < pts.size() && glm::length(pts[index + 1] - p) <= glm::length(pts[index] - p) + 0.5f)
                    ++index;
                // Looks farther ahead with speed: 7 at rest, 9 at a speed of 5, 14 from about 13.3
                // up.
                const float look = std::clamp(6.f + 0.6f * v, 7.f, 14.f);
                // Near the end no point is that far off, so the last one stays the target.
                Vec2 target = pts.back();
                for (size_t i = index; i < pts.size(); ++i)
                    if (glm::length(pts[i] - p) >= look) {
                        target = pts[i];
                        break;
                    }
                const Vec2 to = target - p;
                // Signed angle from heading to target: facing +z, a target toward +x gives a
                // positive angle.
                const float alpha = std::atan2(fw.y * to.x - fw.x * to.y, glm::dot(fw, to));
                // Pure pursuit: with alpha 30 degrees and look 8, atan(2 * 4 * 0.5 / 8) is about
                // 26.6 degrees, which the divider then scales to wheel degrees.
                const float steerDeg = std::atan(2 * 4.f * std::sin(alpha) / look) * math::kRad2Deg;
                const float wantTotal = std::clamp(steerDeg * ds->divider, -260.f, 260.f);

                // Speed: slower into turns and near the finish.
                float turn = 0;
                // Takes the sharpest angle between the current segment and up to ten later ones;
                // the clamp keeps rounding from pushing acos out of its domain.
                for (size_t i = index + 1, n = 0; i + 1 < pts.size() && n < 10; ++i, ++n) {
                    const Vec2 d0 = glm::normalize(pts[index + 1] - pts[index]);
                    const Vec2 d1 = glm::normalize(pts[i + 1] - pts[i]);
                    turn = std::max(turn, std::acos(std::clamp(glm::dot(d0, d1), -1.f, 1.f)) * math::kRad2Deg);
                }
                const float toFinish = glm::length(line.finish - p);
                float cruise = turn > 30 ? 5.5f : 10.f;
                if (toFinish < 30) cruise = 3.5f;
                // The gaps stop the pedals from flickering. At cruise 10, gas goes on below 9 and
                // off above 10.5, the brake on above 12.5 and off below 10; in between the held
                // pedal stays.
                Pedal next = pedal;
                if (v < cruise - 1.f) next = Pedal::Gas;
                else if (v > cruise + 2.5f) next = Pedal::Brake;
                else if ((pedal == Pedal::Gas && v > cruise + 0.5f) || (pedal == Pedal::Brake && v < cruise)) next = Pedal::None;
                // A new choice waits 12 frames after the last regrip: fingers back at 200 means no
                // change before 212.
                if (next != pedal && fr - stateSince >= 12) want = next;

                if (regrip) {
                    // The second frame of a change: the pedal finger first, then the wheel finger.
                    if (want != Pedal::None) f.put(kPedalId, "began", pedalPos(want));
                    f.put(kWheelId, "began", wheelPos(wheelAngle));
                    pedal = want;
                    wheelDown = true;
                    regrip = false;
                    stateSince = fr;
                } else if (want != pedal || !wheelDown) {
                    // Every finger up: the HUD lets go of the pedals; the next frame puts them back.
                    if (pedal != Pedal::None) f.put(kPedalId, "ended", pedalPos(pedal));
                    if (wheelDown) f.put(kWheelId, "ended", wheelPos(wheelAngle));
                    pedal = Pedal::None;
                    wheelDown = false;
                    regrip = true;
                } else {
                    // Turn the wheel toward the wanted turn; a drag applies the move before it.
                    const float pending = hauler::wheelDragTurn(rot->angle1, Rotation::GetAngleOfLineBetweenTwoPoints(
                                                                     Vec2{rot->steeringRect.x + rot->steeringRect.width * 0.5f,
                                                                          (float)Screen::height() - rot->steeringRect.y -
                                                                              rot->steeringRect.height * 0.5f},
                                                                     rot->p1));
                    // At most 12 degrees a frame, counting the move not yet applied: wanting 100
                    // with total 80 and pending 12 leaves 8. A positive turn is clockwise, so the
                    // finger's angle falls, from 90 to 82.
                    const float delta = std::clamp(wantTotal - (rot->total + pending), -12.f, 12.f);
                    float a = wheelAngle - delta;
                    // Keeps the angle in (-180, 180]: -187 becomes 173.
                    if (a > 180) a -= 360;
                    if (a <= -180) a += 360;
                    // Steps over angles that truncate to 0, in the direction of travel: 0.6
                    // reached with a positive delta becomes -1.5.
                    if ((int)a == 0) a = delta > 0 ? -1.5f : 1.5f;
                    wheelAngle = a;
                    f.put(kWheelId, "moved", wheelPos(wheelAngle));
                }
            }
        }

        e.frame(h.dt());
        r.frames = fr;
        // Read before the HUD test below, so the outcome is kept even when the HUD goes away in
        // the same frame.
        if (!e.prefs().getString("GameOver").empty()) {
            r.outcome = e.prefs().getString("GameOver");
            break;
        }
        if (!hudRef) break;
        if (fr == gearReleased) r.forwardGear = hud->direction == 1.f;
        if (rot && ds && ds->raceOn && pedal == Pedal::Gas && wheelDown && std::fabs(rot->total) > 1) ++r.twoFingerFrames;
        // Needs the truck's own brake value as well as the finger, so a press that had no effect
        // is not counted.
        if (pedal == Pedal::Brake && ds && ds->brake > 0) ++r.brakeFrames;
        if (rot) r.mostWheel = std::max(r.mostWheel, std::fabs(rot->total));
    }
    return r;
}

}  // namespace touch_e2e
