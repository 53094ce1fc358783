// Audio: what OpenAL Soft mixes, read back from its loopback device, and the
// silent backend that headless runs use.
#include <gtest/gtest.h>

#include <cmath>

#include "support/HeadlessFixture.h"
#include "engine/audio/Audio.h"
#include "engine/core/Components.h"

using namespace eng;
using testing_support::Headless;
using testing_support::HeadlessOptions;

namespace {

// Clips and the loopback mix share this rate, so at pitch 1 a clip's samples and the mixed frames
// match one to one.
constexpr int kRate = 44100;

// Mono 16-bit samples. A clip meant to loop should hold whole cycles, as 700 Hz over 0.1 s holds
// 70; a broken cycle at the seam would disturb the measured frequency.
std::shared_ptr<AudioClip> sine(float hz, double seconds, float amplitude = 0.5f) {
    auto c = std::make_shared<AudioClip>();
    c->sampleRate = kRate;
    c->channels = 1;
    const int n = int(seconds * kRate);
    c->samples.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        c->samples[size_t(i)] = int16_t(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * i / kRate)));
    return c;
}

// The left channel of a rendered stretch, with the two measurements the tests compare. Both give 0
// for an empty one.
struct Mix {
    std::vector<float> left;
    double rms() const {
        double s = 0;
        for (float v : left) s += double(v) * v;
        return left.empty() ? 0 : std::sqrt(s / double(left.size()));
    }
    // Frequency from upward zero crossings.
    double frequency() const {
        // The first and last crossings span count - 1 periods: crossings at 100, 200 and 300 give
        // 2 * 44100 / 200 = 441 Hz. With fewer than two crossings there is no period to measure,
        // so the result is 0.
        int first = -1, last = -1, count = 0;
        for (size_t i = 1; i < left.size(); ++i)
            if (left[i - 1] < 0 && left[i] >= 0) {
                if (first < 0) first = int(i);
                last = int(i);
                ++count;
            }
        return count > 1 ? (count - 1) * double(kRate) / double(last - first) : 0;
    }
};

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessOptions o;
        o.run.dataDir = testing_support::tempDir("audio");
        h_ = std::make_unique<Headless>(o);
        audio_ = createLoopbackAudio(h_->e(), kRate);
        ASSERT_TRUE(audio_) << "OpenAL Soft without a loopback device";
    }
    // Leaves the source idle until a test calls play() or playOneShot(). The engine owns the
    // object; the pointer is only borrowed.
    AudioSource* source(const std::string& name, std::shared_ptr<AudioClip> clip, bool loop = false) {
        GameObject* o = h_->e().createObject(name);
        auto* s = o->addComponent<AudioSource>();
        s->playOnAwake = false;
        s->clip = std::move(clip);
        s->loop = loop;
        return s;
    }
    // One engine-side update of `seconds`, then that much of the mix.
    Mix run(double seconds) {
        // The update passes the sources' state on before anything is mixed, so a change to volume,
        // pitch or mute is heard from the next run() on.
        audio_->update(h_->e(), seconds);
        const int frames = int(seconds * kRate);
        std::vector<float> stereo(size_t(frames) * 2);
        audio_->render(stereo.data(), frames);
        Mix m;
        m.left.resize(size_t(frames));
        // The stereo frames are interleaved, so the left samples sit at the even indices.
        for (int i = 0; i < frames; ++i) m.left[size_t(i)] = stereo[size_t(i) * 2];
        return m;
    }
    std::unique_ptr<Headless> h_;
    // Declared after h_ and so destroyed before it, while the engine it was created with still
    // exists.
    std::unique_ptr<LoopbackAudio> audio_;
};

}  // namespace

TEST_F(AudioTest, PitchScalesTheMixedFrequency) {
    for (float pitch : {1.f, 2.f, 0.5f}) {
        SCOPED_TRACE(pitch);
        // Gives each pitch a new engine and mixer; otherwise the looping source of the previous
        // pitch would sound in the same mix.
        SetUp();
        AudioSource* s = source("Engine", sine(440, 2.0), true);
        s->pitch = pitch;
        s->play();
        run(0.05);  // past the start
        // Within one percent: at pitch 0.5 that is 220 Hz give or take 2.2.
        EXPECT_NEAR(run(0.25).frequency(), 440 * pitch, 440 * pitch * 0.01);
    }
}

TEST_F(AudioTest, VolumeMuteAndListenerVolume) {
    AudioSource* s = source("Horn", sine(300, 2.0), true);
    s->play();
    run(0.05);
    // Later levels are compared with this one as ratios, so the test does not depend on the
    // mixer's absolute gain.
    const double full = run(0.2).rms();
    ASSERT_GT(full, 0.05);
    s->volume = 0.5f;
    // The short run after each change is thrown away, to keep the transition out of the
    // measurement.
    run(0.05);
    EXPECT_NEAR(run(0.2).rms() / full, 0.5, 0.03);
    // Put back before the listener's volume is changed, so that each ratio shows one gain alone.
    s->volume = 1;
    h_->e().platform().setListenerVolume(0.25f);
    run(0.05);
    EXPECT_NEAR(run(0.2).rms() / full, 0.25, 0.03);
    h_->e().platform().setListenerVolume(1);
    s->mute = true;
    run(0.05);
    EXPECT_LT(run(0.2).rms(), full * 0.01);
}

TEST_F(AudioTest, LoopStopAndOneShot) {
    AudioSource* once = source("Once", sine(500, 0.1));
    AudioSource* looped = source("Loop", sine(700, 0.1), true);
    once->play();
    looped->play();
    // Three times the length of either clip, so only the looping one can still be playing.
    run(0.3);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_TRUE(looped->isPlaying());
    EXPECT_NEAR(run(0.2).frequency(), 700, 10);  // only the loop is left
    looped->stop();
    run(0.02);
    EXPECT_LT(run(0.1).rms(), 1e-4);
    // A one-shot plays on a source with no clip of its own, then is gone.
    AudioSource* clicker = source("Clicker", nullptr);
    clicker->playOneShot(sine(1000, 0.2), 1);
    EXPECT_GT(run(0.1).rms(), 0.05);
    // Brings the total to 0.3 s, past the one-shot's 0.2 s.
    run(0.2);
    EXPECT_TRUE(clicker->oneShots().empty());
    EXPECT_LT(run(0.1).rms(), 1e-4);
}

TEST_F(AudioTest, SourcesOfInactiveObjectsFallSilent) {
    AudioSource* s = source("Radio", sine(400, 2.0), true);
    s->play();
    EXPECT_GT(run(0.1).rms(), 0.05);
    // The source is never stopped; the inactive object alone must silence it.
    s->gameObject()->setActive(false);
    run(0.02);
    EXPECT_LT(run(0.1).rms(), 1e-4);
}

TEST(SilentAudio, AdvancesSourcesSoNonLoopedClipsEnd) {
    HeadlessOptions o;
    o.run.dataDir = testing_support::tempDir("silent");
    Headless h(o);
    auto audio = createSilentAudio();
    auto* once = h->createObject("Once")->addComponent<AudioSource>();
    auto* loop = h->createObject("Loop")->addComponent<AudioSource>();
    for (auto* s : {once, loop}) {
        s->clip = sine(440, 0.5);
        s->play();
    }
    // Set after play(), which works because the end of the clip is still ahead.
    loop->loop = true;
    // 27 and then 33 frames bracket the clip's 0.5 s; checking at exactly 30 would hang on
    // rounding.
    for (int i = 0; i < 27; ++i) audio->update(h.e(), 1.0 / 60);  // 0.45 s
    EXPECT_TRUE(once->isPlaying());
    for (int i = 0; i < 6; ++i) audio->update(h.e(), 1.0 / 60);  // 0.55 s
    EXPECT_FALSE(once->isPlaying());
    EXPECT_TRUE(loop->isPlaying());
}

TEST(OpenALAudio, NoDeviceWarnsOnceAndStaysSilent) {
    HeadlessOptions o;
    o.run.dataDir = testing_support::tempDir("nodevice");
    Headless h(o);
    auto audio = createOpenALAudio(h.e(), "no such output device");
    auto* s = h->createObject("Once")->addComponent<AudioSource>();
    s->clip = sine(440, 0.1);
    s->play();
    // 12 frames are 0.2 s, longer than the clip, so the source must end even without a device.
    for (int i = 0; i < 12; ++i) audio->update(h.e(), 1.0 / 60);
    EXPECT_FALSE(s->isPlaying());
    int warnings = 0;
    // Counts over the whole log, so a warning repeated on each update would show up here.
    for (auto& l : h->log().entries()) warnings += l.level == LogLevel::Warning && l.text.find("audio") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}
