#pragma once
// The mobile advertising SDK as the game sees it: an ad network creates
// banner, interstitial and rewarded objects; each loads with a request, can be
// shown and destroyed, and raises events. Events always reach the game on its
// main thread, at the input step of a frame (see AdRuntime.h), whatever thread
// the network works on.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace eng {
class Engine;
}

namespace eng::ads {

// A list of handlers. Raising walks a snapshot, so a handler may add handlers
// or drop the object that raised it.
template <class... A>
class AdEvent {
public:
    using Handler = std::function<void(A...)>;
    void subscribe(Handler h) {
        if (h) handlers_.push_back(std::move(h));
    }
    AdEvent& operator+=(Handler h) {
        subscribe(std::move(h));
        return *this;
    }
    void raise(A... args) const {
        auto snapshot = handlers_;
        for (auto& h : snapshot) h(args...);
    }
    void clear() { handlers_.clear(); }
    size_t size() const { return handlers_.size(); }

private:
    std::vector<Handler> handlers_;
};

enum class Gender { Unknown, Male, Female };

struct Date {
    int year = 1, month = 1, day = 1;
    bool operator==(const Date&) const = default;
};

// What a load asks the network for. Built with AdRequest::Builder; a request
// is a value, so every load gets its own.
struct AdRequest {
    // The marker every network understands for emulators and simulators.
    static constexpr const char* kSimulator = "SIMULATOR";

    std::vector<std::string> testDevices;
    std::vector<std::string> keywords;
    Gender gender = Gender::Unknown;
    std::optional<Date> birthday;
    std::optional<bool> childDirected;  // unset: the publisher said nothing
    std::vector<std::pair<std::string, std::string>> extras;  // in the order added

    class Builder;
};

class AdRequest::Builder {
public:
    Builder& addTestDevice(std::string id) { r_.testDevices.push_back(std::move(id)); return *this; }
    Builder& addKeyword(std::string k) { r_.keywords.push_back(std::move(k)); return *this; }
    Builder& setGender(Gender g) { r_.gender = g; return *this; }
    Builder& setBirthday(Date d) { r_.birthday = d; return *this; }
    Builder& tagForChildDirectedTreatment(bool on) { r_.childDirected = on; return *this; }
    Builder& addExtra(std::string key, std::string value) {
        r_.extras.emplace_back(std::move(key), std::move(value));
        return *this;
    }
    AdRequest build() const { return r_; }

private:
    AdRequest r_;
};

// A banner's size in screen pixels; 0 means "the network decides" (a full
// width banner whose height suits the device is {kFullWidth, 0}).
struct AdSize {
    static constexpr int kFullWidth = -1;
    int width = kFullWidth;
    int height = 0;
    static AdSize fullWidthAdaptive() { return {kFullWidth, 0}; }
    bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

struct Reward {
    double amount = 0;
    std::string type;
};

enum class AdFormat { Banner, Interstitial, Rewarded };
const char* formatName(AdFormat f);  // "banner", "interstitial", "rewarded"

// Common to the three formats.
class AdObject {
public:
    explicit AdObject(std::string unitId) : unitId_(std::move(unitId)) {}
    virtual ~AdObject() = default;
    AdObject(const AdObject&) = delete;
    AdObject& operator=(const AdObject&) = delete;

    virtual AdFormat format() const = 0;
    const std::string& unitId() const { return unitId_; }
    virtual void loadAd(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    // After destroy the object raises nothing more and shows nothing.
    virtual void destroy() = 0;
    virtual bool destroyed() const = 0;

    AdEvent<> onLoaded;
    AdEvent<const std::string&> onFailedToLoad;  // the network's message
    AdEvent<> onOpening;
    AdEvent<> onClosed;

private:
    std::string unitId_;
};

class BannerView : public AdObject {
public:
    BannerView(std::string unitId, AdSize size, AdPosition pos)
        : AdObject(std::move(unitId)), size_(size), position_(pos) {}
    AdFormat format() const override { return AdFormat::Banner; }
    virtual void hide() = 0;
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }

    AdEvent<> onLeftApplication;

private:
    AdSize size_;
    AdPosition position_;
};

class InterstitialAd : public AdObject {
public:
    using AdObject::AdObject;
    AdFormat format() const override { return AdFormat::Interstitial; }

    AdEvent<> onLeftApplication;
};

class RewardedAd : public AdObject {
public:
    using AdObject::AdObject;
    AdFormat format() const override { return AdFormat::Rewarded; }

    AdEvent<const std::string&> onFailedToShow;
    AdEvent<const Reward&> onUserEarnedReward;
};

// An advertising network behind the SDK interface.
class AdNetwork {
public:
    virtual ~AdNetwork() = default;
    virtual void initialize(const std::string& appId) = 0;
    virtual std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size, AdPosition pos) = 0;
    virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId) = 0;
    virtual std::shared_ptr<RewardedAd> createRewarded(const std::string& unitId) = 0;
    // Runs at the input step of the attached engine, before events are
    // delivered (a network's own clock, its overlay).
    virtual void tick(Engine&) {}
};

// The process's network: the test network until another is set.
AdNetwork& network();
std::shared_ptr<AdNetwork> networkPtr();
void setNetwork(std::shared_ptr<AdNetwork> n);

}  // namespace eng::ads
