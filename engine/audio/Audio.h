#pragma once
// Audio backends: OpenAL Soft for the game, a silent one for headless runs.
// Both advance every enabled audio source of the active scene each frame, so
// isPlaying ends when a clip that does not loop has played through.
#include <memory>
#include <string>

#include "engine/core/Systems.h"

namespace eng {

class Engine;

// The default output device (or the one named). With none, logs one warning
// and runs silently.
std::unique_ptr<IAudio> createOpenALAudio(Engine& e, const std::string& device = "");
std::unique_ptr<IAudio> createSilentAudio();

// OpenAL Soft's loopback device: nothing reaches a speaker, the mix is read
// back with render(). For tests of what the game would sound like.
class LoopbackAudio : public IAudio {
public:
    // Mixes `frames` stereo frames (interleaved floats) of what is playing.
    virtual void render(float* stereo, int frames) = 0;
    virtual int sampleRate() const = 0;
};
// Null when the OpenAL library offers no loopback device.
std::unique_ptr<LoopbackAudio> createLoopbackAudio(Engine& e, int sampleRate = 44100);

}  // namespace eng
