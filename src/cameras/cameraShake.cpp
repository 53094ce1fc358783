/*
 * Jitters the transform around a stored pose with an amplitude that shrinks each frame. Shake
 * stores the pose and sets the amplitude; update then offsets position and rotation from that
 * pose.
 */
#include "cameras/cameraShake.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "game/GameKeys.h"

using namespace eng;

void cameraShake::reflect(Reflector& r) {
    r.field("originPosition", originPosition);
    r.field("originRotation", originRotation);
    r.field("shake_decay", shake_decay);
    r.field("shake_intensity", shake_intensity);
}

void cameraShake::Shake() {
    originPosition = transform()->position();
    originRotation = transform()->rotation();
    shake_intensity = 0.1f;
    shake_decay = 0.002f;
}

void cameraShake::update() {
    // While the preference stays 1, each frame stores the current pose anew and refills the
    // amplitude, so the fading only gets under way once the value changes.
    if (engine().prefs().getInt(game::pref::shake) == 1) Shake();
    if (shake_intensity <= 0) return;
    Random& rnd = engine().random();
    transform()->setPosition(originPosition + rnd.insideUnitSphere() * shake_intensity);
    const float k = 0.15f;
    // The transform normalises the perturbed quaternion when it takes it.
    const float x = originRotation.x + rnd.range(-shake_intensity, shake_intensity) * k;
    const float y = originRotation.y + rnd.range(-shake_intensity, shake_intensity) * k;
    const float z = originRotation.z + rnd.range(-shake_intensity, shake_intensity) * k;
    const float w = originRotation.w + rnd.range(-shake_intensity, shake_intensity) * k;
    transform()->setRotation(Quat(w, x, y, z));
    // Dropping from 0.1 by 0.002 a frame, the tremble lasts about 50 frames.
    shake_intensity -= shake_decay;
}
