#pragma once
// The test ad network, the default everywhere: fills after a short delay (or
// fails with a configured message) and shows a full-screen test advertisement
// over the game that owns the input until it is closed. It counts unscaled
// time, so it works while the game is paused at time scale 0.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads/AdSdk.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace eng {
class Settings;
class Texture;
}

namespace eng::ads {

class TestAd;

class TestAdNetwork : public AdNetwork, public std::enable_shared_from_this<TestAdNetwork> {
public:
    struct Config {
        double fillDelay = 1.0;        // seconds of unscaled time from load to fill
        std::string failMessage;       // non-empty: every load fails with it
        double rewardCountdown = 5.0;  // seconds before a rewarded ad can be closed
        double rewardAmount = 10;
        std::string rewardType = "coins";
        std::string rewardLabel;  // what the player is told; empty: amount and type
    };
    // Settings "ads.test.fillDelay", "ads.test.failMessage",
    // "ads.test.rewardCountdown", "ads.test.rewardAmount", "ads.test.rewardType",
    // "ads.test.rewardLabel".
    // Throws DataError naming the key on a bad value.
    static Config configFrom(const Settings& s);

    explicit TestAdNetwork(Config c) : config_(std::move(c)) {}

    void initialize(const std::string& appId) override;
    std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size, AdPosition pos) override;
    std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId) override;
    std::shared_ptr<RewardedAd> createRewarded(const std::string& unitId) override;
    void tick(Engine& e) override;

    const Config& config() const { return config_; }
    bool initialized() const { return initialized_; }
    const std::string& appId() const { return appId_; }

    // What the game asked for, in order ("create banner unit", "load ...",
    // "show ...", "destroy ..."), and the request of every load.
    const std::vector<std::string>& activity() const { return activity_; }
    struct Load {
        AdFormat format;
        std::string unitId;
        AdRequest request;
    };
    const std::vector<Load>& loads() const { return loads_; }

    // The full-screen advertisement on screen, if any.
    struct Showing {
        AdFormat format = AdFormat::Interstitial;
        std::string unitId;
        double countdownEnd = 0;  // unscaled time; rewarded only
        bool rewarded = false;    // the reward was granted
        bool closable = false;
    };
    const std::optional<Showing>& showing() const { return showing_; }
    double secondsLeft() const;
    // The line the full-screen ad shows the player ("" when none is on screen).
    std::string statusText() const;
    // Banners shown and loaded.
    struct VisibleBanner {
        std::string unitId;
        AdPosition position;
    };
    std::vector<VisibleBanner> visibleBanners() const;
    // Where things are drawn and hit, GUI coordinates of a screen.
    static Rect closeButtonRect(int screenW, int screenH);
    static Rect bannerRect(int screenW, int screenH, AdPosition pos);

    // Creates the overlay object if there is none (attach and every tick).
    void attachOverlay(Engine& e);

    // Used by the network's own ad objects.
    void record(std::string line) { activity_.push_back(std::move(line)); }
    void scheduleFill(const std::shared_ptr<TestAd>& ad, const AdRequest& request);
    void cancel(const TestAd* ad);
    bool showFullScreen(const std::shared_ptr<TestAd>& ad);

private:
    void close();

    Config config_;
    bool initialized_ = false;
    std::string appId_;
    double now_ = 0;
    std::vector<std::string> activity_;
    std::vector<Load> loads_;
    struct Pending {
        std::weak_ptr<TestAd> ad;
        double due;
    };
    std::vector<Pending> pending_;
    std::vector<std::weak_ptr<TestAd>> banners_;
    std::optional<Showing> showing_;
    std::weak_ptr<TestAd> showingAd_;
    bool pressOnClose_ = false;
    bool unblockNextFrame_ = false;
    Ref<GameObject> overlay_;
};

// Draws the test network's advertisements in the GUI pass, above everything
// else, and mirrors their state in its fields for dumps. Lives on an object
// that survives scene loads.
class TestAdOverlay final : public Behaviour {
    HAULER_COMPONENT(TestAdOverlay)
public:
    static constexpr const char* kObjectName = "Test Ad Overlay";
    static constexpr int kGuiDepth = -1000000;

    std::string showing;  // "", "interstitial" or "rewarded"
    std::string unit;
    bool closable = false;
    bool rewarded = false;
    float secondsLeft = 0;
    std::string status;
    std::vector<std::string> banners;

    void reflect(Reflector& r) override;
    void lateUpdate() override { sync(); }
    void onGUI() override;
    void sync();

private:
    std::shared_ptr<Texture> white_;
};

}  // namespace eng::ads
