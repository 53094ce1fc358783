// OpenAL Soft backend: one AL source per audio source, one per one-shot,
// one buffer per clip. The audio sources keep the truth (playing, time);
// this follows them every frame and then advances them.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Components.h"
#include "engine/core/Engine.h"

namespace eng {

namespace {

// Moves playback time without touching AL, so clips also end on time when there is no sound
// output.
void advanceAll(Engine& e, double dt) {
    for (AudioSource* s : e.audioSources())
        if (s->isActiveAndEnabled()) s->advance(dt);
}

class SilentAudio final : public IAudio {
public:
    void update(Engine& e, double dt) override { advanceAll(e, dt); }
};

class OpenALBackend : public LoopbackAudio {
public:
    // Takes ownership of the device and context (either may be null: silent).
    OpenALBackend(ALCdevice* dev, ALCcontext* ctx, int rate) : dev_(dev), ctx_(ctx), rate_(rate) {}
    ~OpenALBackend() override { shutdown(); }

    void update(Engine& e, double dt) override;
    void clear() override;
    void render(float* stereo, int frames) override;
    int sampleRate() const override { return rate_; }
    bool hasDevice() const { return ctx_ != nullptr; }
    ALCdevice* device() const { return dev_; }

    // Set only by createLoopbackAudio; while it is null, render writes silence.
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;

private:
    // The AL source that follows one AudioSource. The serial and clip record what was last
    // started, so update restarts the sound only when one of them changes.
    struct Voice {
        // The map is keyed by raw address, which a new object may reuse; the weak owner tells the
        // two apart.
        std::weak_ptr<Object> owner;
        ALuint source = 0;
        unsigned long long serial = 0;
        const AudioClip* clip = nullptr;
        bool seen = false;
    };
    // One playing one-shot, keyed by its id. The source is 0 if none was free when it started.
    struct Shot {
        ALuint source = 0;
        bool seen = false;
    };
    struct Buffer {
        // Weak, so the cache does not keep a clip's samples in memory.
        std::weak_ptr<AudioClip> clip;
        ALuint id = 0;
    };

    ALuint buffer(const std::shared_ptr<AudioClip>& clip);
    ALuint newSource();
    void freeSource(ALuint s);
    void shutdown();

    ALCdevice* dev_ = nullptr;
    ALCcontext* ctx_ = nullptr;
    int rate_ = 44100;
    std::unordered_map<const AudioSource*, Voice> voices_;
    std::unordered_map<unsigned long long, Shot> shots_;
    std::unordered_map<const AudioClip*, Buffer> buffers_;
    // Stopped sources kept for reuse, as a device offers only a limited number.
    std::vector<ALuint> spare_;
    unsigned long long frames_ = 0;
};

// Uploads a clip once and returns the cached buffer after that. A clip that is null, empty or
// neither mono nor stereo gives 0, which AL takes as no buffer.
ALuint OpenALBackend::buffer(const std::shared_ptr<AudioClip>& clip) {
    if (!clip || clip->samples.empty() || clip->sampleRate <= 0 || (clip->channels != 1 && clip->channels != 2))
        return 0;
    Buffer& b = buffers_[clip.get()];
    // A new clip can sit at the address of a freed one. Without the owner check it would play the
    // old clip's sound.
    if (b.id && b.clip.lock() == clip) return b.id;
    if (b.id) alDeleteBuffers(1, &b.id);
    b = Buffer{};
    alGenBuffers(1, &b.id);
    // Counts whole frames only: 5 stereo samples make 2 frames, so 8 bytes are uploaded and the
    // odd sample is left out.
    const size_t frames = clip->samples.size() / size_t(clip->channels);
    alBufferData(b.id, clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip->samples.data(),
                 ALsizei(frames * size_t(clip->channels) * sizeof(int16_t)), clip->sampleRate);
    b.clip = clip;
    return b.id;
}

ALuint OpenALBackend::newSource() {
    ALuint s = 0;
    if (!spare_.empty()) {
        s = spare_.back();
        spare_.pop_back();
    } else {
        // Clears any earlier error, so that the check below judges this call alone.
        alGetError();
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) return 0;  // the device's voices are used up
    }
    // Non-positional: at the listener.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    // A reused source still carries its last owner's settings, so each one is put back.
    alSource3f(s, AL_POSITION, 0, 0, 0);
    alSourcei(s, AL_LOOPING, AL_FALSE);
    alSourcef(s, AL_PITCH, 1);
    alSourcef(s, AL_GAIN, 1);
    return s;
}

// Stops first, because AL refuses to change the buffer of a playing source. Detaching matters too:
// a buffer still attached to a source cannot be deleted.
void OpenALBackend::freeSource(ALuint s) {
    if (!s) return;
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    spare_.push_back(s);
}

// Works by mark and sweep: clears every seen flag, marks what the scene still uses while copying
// its state to AL, then silences or frees the rest.
void OpenALBackend::update(Engine& e, double dt) {
    if (!ctx_) {
        advanceAll(e, dt);
        return;
    }
    alcMakeContextCurrent(ctx_);
    alListenerf(AL_GAIN, std::max(0.f, e.platform().listenerVolume()));
    for (auto& [k, v] : voices_) v.seen = false;
    for (auto& [k, s] : shots_) s.seen = false;

    const Camera* cam = e.mainCamera();
    for (AudioSource* src : e.audioSources()) {
        if (!src->isActiveAndEnabled()) continue;
        Voice& v = voices_[src];
        // A newly inserted voice has an empty owner, which counts as expired, so this branch also
        // sets up first-time entries.
        if (v.owner.expired() || v.owner.lock().get() != src) {
            if (v.source) freeSource(v.source);
            v = Voice{};
            v.owner = src->sharedSelf();
        }
        v.seen = true;
        // Tried again each frame while no source is free. The serial is not stored until then, so
        // the sound joins late at the clip's current time.
        if (!v.source) v.source = newSource();
        const float gain = src->mute ? 0.f : std::max(0.f, src->volume);
        // AL needs a pitch above zero, so zero and negative values play at 0.01.
        const float pitch = std::max(0.01f, src->pitch);
        if (v.source) {
            alSourcef(v.source, AL_GAIN, gain);
            alSourcef(v.source, AL_PITCH, pitch);
            alSourcei(v.source, AL_LOOPING, src->loop ? AL_TRUE : AL_FALSE);
            if (src->spatial && cam) {
                // Relative to the main camera; AL's frame looks down -z.
                Vec3 p = cam->transform()->inverseTransformPoint(src->transform()->position());
                // A point 3 units ahead of the camera has z 3 and becomes -3, in front of AL's
                // listener.
                alSource3f(v.source, AL_POSITION, p.x, p.y, -p.z);
            } else {
                alSource3f(v.source, AL_POSITION, 0, 0, 0);
            }
            ALint state = AL_INITIAL;
            alGetSourcei(v.source, AL_SOURCE_STATE, &state);
            if (src->isPlaying()) {
                if (v.serial != src->playSerial() || v.clip != src->clip.get()) {
                    // The buffer can be swapped only on a stopped source.
                    alSourceStop(v.source);
                    ALuint buf = buffer(src->clip);
                    alSourcei(v.source, AL_BUFFER, ALint(buf));
                    if (buf) {
                        if (src->time() > 0) alSourcef(v.source, AL_SEC_OFFSET, float(src->time()));
                        alSourcePlay(v.source);
                    }
                    // Stored even when the clip gave no buffer, so an unplayable clip is not tried
                    // again every frame.
                    v.serial = src->playSerial();
                    v.clip = src->clip.get();
                } else if (state == AL_PAUSED) {
                    alSourcePlay(v.source);
                }
            } else if (state == AL_PLAYING) {
                // Paused keeps the place; stopped starts over.
                if (src->time() > 0) alSourcePause(v.source);
                else alSourceStop(v.source);
            }
        }
        // A one-shot takes gain and pitch from its AudioSource when it starts and is not updated
        // afterwards.
        for (const AudioSource::OneShot& os : src->oneShots()) {
            auto it = shots_.find(os.id);
            if (it == shots_.end()) {
                Shot s;
                s.source = newSource();
                if (s.source) {
                    alSourcei(s.source, AL_BUFFER, ALint(buffer(os.clip)));
                    alSourcef(s.source, AL_GAIN, gain * std::max(0.f, os.volume));
                    alSourcef(s.source, AL_PITCH, pitch);
                    alSourcePlay(s.source);
                }
                // Entered even without a source, so a one-shot that found none free is dropped,
                // not started late.
                it = shots_.emplace(os.id, s).first;
            }
            it->second.seen = true;
        }
        // Comes after the AL calls, so they see the state from before this frame's step.
        src->advance(dt);
    }
    // Sources that left the scene (inactive, disabled, destroyed) fall silent.
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (!it->second.seen) {
            if (it->second.source) {
                ALint state = AL_INITIAL;
                alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
                if (state == AL_PLAYING || state == AL_PAUSED) alSourceStop(it->second.source);
            }
            // A disabled source keeps its voice for its return; only a destroyed one gives it
            // back.
            if (it->second.owner.expired()) {
                freeSource(it->second.source);
                it = voices_.erase(it);
                continue;
            }
            it->second.serial = 0;  // play again from the start when it comes back
        }
        ++it;
    }
    for (auto it = shots_.begin(); it != shots_.end();) {
        if (!it->second.seen) {
            // Reached when the owner no longer lists the one-shot, or is itself inactive or
            // disabled.
            freeSource(it->second.source);
            it = shots_.erase(it);
        } else {
            ++it;
        }
    }
    // Every 600 updates, about ten seconds at 60 frames per second, the buffers of released clips
    // are deleted.
    if (++frames_ % 600 == 0) {
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            if (it->second.clip.expired()) {
                alGetError();
                alDeleteBuffers(1, &it->second.id);
                // Deletion fails while a voice still holds the buffer. The entry then stays for a
                // later sweep.
                if (alGetError() == AL_NO_ERROR) {
                    it = buffers_.erase(it);
                    continue;
                }
            }
            ++it;
        }
    }
}

// Frees the voices and one-shots but keeps the uploaded buffers; the next update builds new voices
// for whatever is still active.
void OpenALBackend::clear() {
    if (!ctx_) return;
    alcMakeContextCurrent(ctx_);
    for (auto& [k, v] : voices_) freeSource(v.source);
    for (auto& [k, s] : shots_) freeSource(s.source);
    voices_.clear();
    shots_.clear();
}

void OpenALBackend::render(float* stereo, int frames) {
    if (!ctx_ || !renderSamples || frames <= 0) {
        // The output is filled in every case, two floats per frame; a negative count writes
        // nothing.
        std::fill(stereo, stereo + 2 * std::max(0, frames), 0.f);
        return;
    }
    alcMakeContextCurrent(ctx_);
    renderSamples(dev_, stereo, frames);
}

// The order is fixed by AL: clear moves every source to the spare list and detaches its buffer, so
// sources and then buffers can be deleted, then the context goes and the device last. A second
// call finds null pointers and does nothing.
void OpenALBackend::shutdown() {
    if (ctx_) {
        alcMakeContextCurrent(ctx_);
        clear();
        for (ALuint s : spare_) alDeleteSources(1, &s);
        spare_.clear();
        for (auto& [k, b] : buffers_) alDeleteBuffers(1, &b.id);
        buffers_.clear();
        // A context should not be current when it is destroyed.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(ctx_);
        ctx_ = nullptr;
    }
    if (dev_) alcCloseDevice(dev_);
    dev_ = nullptr;
}

}  // namespace

std::unique_ptr<IAudio> createSilentAudio() { return std::make_unique<SilentAudio>(); }

// Never returns null. An empty name asks for the default device.
std::unique_ptr<IAudio> createOpenALAudio(Engine& e, const std::string& device) {
    ALCdevice* dev = alcOpenDevice(device.empty() ? nullptr : device.c_str());
    ALCcontext* ctx = dev ? alcCreateContext(dev, nullptr) : nullptr;
    if (!ctx) {
        if (dev) alcCloseDevice(dev);
        e.logEngine(LogLevel::Warning, "audio: no output device, the game runs silently");
        // Without a context this backend only advances the sources.
        return std::make_unique<OpenALBackend>(nullptr, nullptr, 44100);
    }
    ALCint rate = 44100;
    alcGetIntegerv(dev, ALC_FREQUENCY, 1, &rate);
    return std::make_unique<OpenALBackend>(dev, ctx, rate);
}

std::unique_ptr<LoopbackAudio> createLoopbackAudio(Engine&, int rate) {
    // Asked of the null device, since none is open yet.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported =
        reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto renderFn = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !supported || !renderFn) return nullptr;
    ALCdevice* dev = open(nullptr);
    if (!dev) return nullptr;
    // From here on each failure has to close the device itself; the backend takes it over only at
    // the end.
    if (!supported(dev, rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(dev);
        return nullptr;
    }
    // Pairs of name and value ended by 0. They must name the format checked above, which is also
    // the one render's callers expect.
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                            ALC_FREQUENCY, rate, 0};
    ALCcontext* ctx = alcCreateContext(dev, attrs);
    if (!ctx) {
        alcCloseDevice(dev);
        return nullptr;
    }
    auto b = std::make_unique<OpenALBackend>(dev, ctx, rate);
    b->renderSamples = renderFn;
    return b;
}

}  // namespace eng
