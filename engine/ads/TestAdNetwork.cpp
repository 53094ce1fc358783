/*
 * Simulates an ad network inside the game. The ad objects handed out by the create methods log
 * each request and pass loads and shows on to the network, which keeps the pending fills and at
 * most one full-screen ad. Tick drives the rest: it moves the clock, completes due loads, grants
 * the reward and closes the ad. Ads and network refer to each other weakly, so neither keeps the
 * other alive, and events are queued for the main thread instead of being raised inside the call
 * that caused them. The overlay only reads the network's state and paints it.
 */
#include "engine/ads/TestAdNetwork.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/ads/AdRuntime.h"
#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"

namespace eng::ads {

// ---- the network's ad objects ----

// State the network keeps on each of its ads, whatever the format.
class TestAd {
public:
    virtual ~TestAd() = default;
    virtual AdObject& object() = 0;
    virtual void raiseLoaded() = 0;
    virtual void raiseFailedToLoad(const std::string& msg) = 0;
    virtual void raiseOpening() = 0;
    virtual void raiseClosed() = 0;
    // Empty by default so that tick can grant a reward through TestAd without knowing the concrete
    // format.
    virtual void raiseReward(const Reward&) {}

    // Locked on every use. Once the network is gone, load and show do nothing, while destroy and
    // hide still change the ad's own flags.
    std::weak_ptr<TestAdNetwork> net;
    // Set by tick when a fill succeeds. Cleared by a new load, by going full screen and by
    // destroy; a banner keeps it while it is shown.
    bool loaded = false;
    // Set once by destroy and never cleared, so a destroyed ad cannot be loaded or shown again.
    bool dead = false;
    bool visible = false;  // banners: asked to show
};

namespace {

// Builds the lines of the activity list; a load of the rewarded unit "bonus" gives "load rewarded
// bonus".
std::string describe(const char* verb, AdFormat f, const std::string& unit) {
    return std::string(verb) + " " + formatName(f) + " " + unit;
}

// Joins the public ad interface of one format with the state the network needs. Instances must be
// owned by a shared_ptr, because loading, showing and raising events all call shared_from_this;
// makeAd takes care of that.
template <class Base>
class TestAdImpl final : public Base, public TestAd, public std::enable_shared_from_this<TestAdImpl<Base>> {
public:
    template <class... A>
    explicit TestAdImpl(A&&... args) : Base(std::forward<A>(args)...) {}

    AdObject& object() override { return *this; }

    void loadAd(const AdRequest& request) override {
        if (dead) return;
        if (auto n = net.lock()) n->scheduleFill(this->shared_from_this(), request);
    }
    bool isLoaded() const override { return loaded && !dead; }
    // The request is recorded even when nothing can be shown. A rewarded ad that cannot be shown
    // reports it through onFailedToShow.
    void show() override {
        if (dead) return;
        auto n = net.lock();
        if (!n) return;
        n->record(describe("show", this->format(), this->unitId()));
        // The branch is chosen at compile time, so a member such as onFailedToShow need only exist
        // on the format whose branch uses it.
        if constexpr (std::is_same_v<Base, BannerView>) {
            // A banner may be shown before it has loaded: the flag waits, and the banner appears
            // once a fill arrives.
            visible = true;
        } else if constexpr (std::is_same_v<Base, RewardedAd>) {
            if (!loaded) later([](TestAdImpl& s) { s.onFailedToShow.raise("The ad has not loaded"); });
            else if (!n->showFullScreen(this->shared_from_this()))
                later([](TestAdImpl& s) { s.onFailedToShow.raise("Another ad is on screen"); });
        } else {
            // An interstitial that has not loaded shows nothing and says nothing.
            if (loaded) n->showFullScreen(this->shared_from_this());
        }
    }
    // Takes effect once; a second call records nothing. If the ad is on screen, the network sees
    // the dead flag on its next tick and takes it down there.
    void destroy() override {
        if (dead) return;
        if (auto n = net.lock()) {
            n->record(describe("destroy", this->format(), this->unitId()));
            // Drops a fill that is still waiting, so the load never completes.
            n->cancel(this);
        }
        dead = true;
        loaded = false;
        visible = false;
    }
    bool destroyed() const override { return dead; }
    // Overrides BannerView::hide; a plain member for the other formats.
    void hide() {
        if (dead) return;
        if (auto n = net.lock()) n->record(describe("hide", this->format(), this->unitId()));
        // The loaded flag stays, so a later show brings the banner back without another load.
        visible = false;
    }

    void raiseLoaded() override { later([](TestAdImpl& s) { s.onLoaded.raise(); }); }
    void raiseFailedToLoad(const std::string& msg) override {
        later([msg](TestAdImpl& s) { s.onFailedToLoad.raise(msg); });
    }
    void raiseOpening() override { later([](TestAdImpl& s) { s.onOpening.raise(); }); }
    void raiseClosed() override { later([](TestAdImpl& s) { s.onClosed.raise(); }); }
    void raiseReward(const Reward& r) override {
        // For the other formats the body compiles to nothing.
        if constexpr (std::is_same_v<Base, RewardedAd>)
            later([r](TestAdImpl& s) { s.onUserEarnedReward.raise(r); });
    }

private:
    // Events go through the main-thread queue like a real network's would;
    // an ad destroyed or released meanwhile raises nothing.
    template <class F>
    void later(F f) {
        // A weak pointer, so a queued event does not prolong the ad's life. The lock taken at
        // delivery then keeps the ad alive while its handlers run, even if one of them drops the
        // game's last reference.
        std::weak_ptr<TestAdImpl> w = this->shared_from_this();
        runOnMainThread([w, f] {
            if (auto s = w.lock(); s && !s->dead) f(*s);
        });
    }
};

using BannerImpl = TestAdImpl<BannerView>;
using InterstitialImpl = TestAdImpl<InterstitialAd>;
using RewardedImpl = TestAdImpl<RewardedAd>;

}  // namespace

// ---- settings ----

namespace {
// A missing key gives the default, but a key that is present must hold a number and nothing after
// it: "2.5" passes, "2.5s" throws.
double numberSetting(const Settings& s, const char* key, double def, bool allowZero) {
    if (!s.has(key)) return def;
    std::string text = s.getString(key);
    const char* b = text.c_str();
    char* end = nullptr;
    double v = std::strtod(b, &end);
    // Each test has its own case. Empty text would otherwise read as 0 and pass where zero is
    // allowed, the end check catches trailing characters, and isfinite rejects "inf" and "nan",
    // which strtod accepts.
    bool ok = !text.empty() && end && *end == '\0' && std::isfinite(v) && (allowZero ? v >= 0 : v > 0);
    if (!ok)
        throw DataError("settings", "", key,
                        std::string("expects a ") + (allowZero ? "non-negative" : "positive") +
                            " number, got \"" + text + "\"");
    return v;
}
}  // namespace

// Starts from the defaults in Config and passes each one on as the fallback, so they are written
// in one place only. Without a failMessage key the message is empty, and loads succeed.
TestAdNetwork::Config TestAdNetwork::configFrom(const Settings& s) {
    Config c;
    c.fillDelay = numberSetting(s, "ads.test.fillDelay", c.fillDelay, true);
    c.failMessage = s.getString("ads.test.failMessage", "");
    c.rewardCountdown = numberSetting(s, "ads.test.rewardCountdown", c.rewardCountdown, true);
    c.rewardAmount = numberSetting(s, "ads.test.rewardAmount", c.rewardAmount, true);
    c.rewardType = s.getString("ads.test.rewardType", c.rewardType);
    c.rewardLabel = s.getString("ads.test.rewardLabel", "");
    if (c.rewardLabel.size() > 64) throw DataError("settings", "", "ads.test.rewardLabel", "is longer than 64 characters");
    return c;
}

// ---- the network ----

void TestAdNetwork::initialize(const std::string& appId) {
    initialized_ = true;
    appId_ = appId;
    record("initialize " + appId);
}

// The network link is set after construction, since the constructor arguments go straight to the
// format's base class.
template <class Impl, class... A>
static std::shared_ptr<Impl> makeAd(const std::shared_ptr<TestAdNetwork>& net, A&&... args) {
    auto ad = std::make_shared<Impl>(std::forward<A>(args)...);
    ad->net = net;
    return ad;
}

std::shared_ptr<BannerView> TestAdNetwork::createBanner(const std::string& unitId, AdSize size, AdPosition pos) {
    record(describe("create", AdFormat::Banner, unitId));
    auto ad = makeAd<BannerImpl>(shared_from_this(), unitId, size, pos);
    // Banners are listed so that the overlay can find them. Pruning expired entries here keeps the
    // list from growing with every banner ever made.
    std::erase_if(banners_, [](const std::weak_ptr<TestAd>& b) { return b.expired(); });
    banners_.push_back(ad);
    return ad;
}

std::shared_ptr<InterstitialAd> TestAdNetwork::createInterstitial(const std::string& unitId) {
    record(describe("create", AdFormat::Interstitial, unitId));
    return makeAd<InterstitialImpl>(shared_from_this(), unitId);
}

std::shared_ptr<RewardedAd> TestAdNetwork::createRewarded(const std::string& unitId) {
    record(describe("create", AdFormat::Rewarded, unitId));
    return makeAd<RewardedImpl>(shared_from_this(), unitId);
}

// A new load replaces the one still waiting. With a delay of 1, a load at 10 is due at 11; another
// at 10.5 removes it and is due at 11.5, so the game gets one result, not two.
void TestAdNetwork::scheduleFill(const std::shared_ptr<TestAd>& ad, const AdRequest& request) {
    AdObject& o = ad->object();
    record(describe("load", o.format(), o.unitId()));
    loads_.push_back({o.format(), o.unitId(), request});
    cancel(ad.get());
    // The earlier fill is given up at once, so a visible banner disappears until the new fill
    // arrives.
    ad->loaded = false;
    pending_.push_back({ad, now_ + config_.fillDelay});
}

// Matches by address and sweeps out entries whose ad no longer exists.
void TestAdNetwork::cancel(const TestAd* ad) {
    std::erase_if(pending_, [ad](const Pending& p) {
        auto s = p.ad.lock();
        return !s || s.get() == ad;
    });
}

// Returns false and changes nothing when another ad is up, so the refused ad stays loaded and can
// be shown later.
bool TestAdNetwork::showFullScreen(const std::shared_ptr<TestAd>& ad) {
    if (showing_) return false;
    AdObject& o = ad->object();
    Showing s;
    s.format = o.format();
    s.unitId = o.unitId();
    // Counted from the last tick's time: an ad shown at 20 with a countdown of 5 pays out at 25.
    s.countdownEnd = now_ + config_.rewardCountdown;
    s.closable = s.format != AdFormat::Rewarded;
    showing_ = s;
    showingAd_ = ad;
    ad->loaded = false;  // an ad is shown once
    pressOnClose_ = false;
    // Cancels an input release left over from an ad that has just closed, because this one now
    // owns the input.
    unblockNextFrame_ = false;
    // The game loses the input from this moment, not from the next frame.
    if (Engine* e = attachedEngine()) e->input().setBlocked(true);
    ad->raiseOpening();
    return true;
}

std::string TestAdNetwork::statusText() const {
    if (!showing_) return "";
    if (showing_->format != AdFormat::Rewarded) return "Close it at any time";
    // The game's own words for the reward; the SDK's amount and type otherwise.
    const std::string reward = config_.rewardLabel.empty()
                                   ? formatDouble(config_.rewardAmount) + " " + config_.rewardType
                                   : config_.rewardLabel;
    if (showing_->rewarded) return "Reward earned: " + reward;
    // Rounded up, so the line does not read 0 before the time is over: with the label "a free
    // life" and 3.2 seconds left it says "a free life in 4 s".
    return reward + " in " + std::to_string(int(std::ceil(secondsLeft()))) + " s";
}

double TestAdNetwork::secondsLeft() const {
    if (!showing_ || showing_->format != AdFormat::Rewarded) return 0;
    // The clock runs on past the end while the ad stays open, hence the floor at zero.
    return std::max(0.0, showing_->countdownEnd - now_);
}

std::vector<TestAdNetwork::VisibleBanner> TestAdNetwork::visibleBanners() const {
    std::vector<VisibleBanner> out;
    for (auto& w : banners_) {
        auto b = w.lock();
        // Both flags matter: show before a fill leaves a banner visible but not loaded, and hide
        // leaves it loaded but not visible.
        if (!b || !b->visible || !b->loaded || b->dead) continue;
        auto* view = dynamic_cast<BannerView*>(&b->object());
        out.push_back({b->object().unitId(), view ? view->position() : AdPosition::Bottom});
    }
    return out;
}

// Used both to draw the button and to test clicks, so the two agree. On a 1280 by 720 screen the
// side is 65 and the margin 23, which puts the button at x 1192, y 23.
Rect TestAdNetwork::closeButtonRect(int w, int h) {
    float s = std::max(40.f, std::round(h * 0.09f));
    float m = std::round(s * 0.35f);
    return {w - m - s, m, s, s};
}

// The strip spans the full width, so the left and right positions differ from the middle one in
// nothing. At height 720 it is 58 high, with y at 662 for the bottom and 331 for the center;
// positions not listed go to the top.
Rect TestAdNetwork::bannerRect(int w, int h, AdPosition pos) {
    float bh = std::clamp(std::round(h * 0.08f), 32.f, 90.f);
    float y = 0;
    switch (pos) {
        case AdPosition::Bottom: case AdPosition::BottomLeft: case AdPosition::BottomRight: y = h - bh; break;
        case AdPosition::Center: y = std::round((h - bh) / 2); break;
        default: break;
    }
    return {0, y, float(w), bh};
}

void TestAdNetwork::attachOverlay(Engine& e) {
    if (overlay_) return;
    GameObject* o = e.createObject(TestAdOverlay::kObjectName);
    o->dontDestroyOnLoad = true;
    o->addComponent<TestAdOverlay>();
    overlay_ = Ref<GameObject>(o);
}

// Needs an ad on screen, since it reads showing_ without a check; tick tests that first. The ad is
// locked before the state is reset so that its closed event can still be raised.
void TestAdNetwork::close() {
    auto ad = showingAd_.lock();
    record(describe("close", showing_->format, showing_->unitId));
    showing_.reset();
    showingAd_.reset();
    pressOnClose_ = false;
    // The closing press or key is this frame's; the game gets the input back
    // from the next frame on, with what was held during the ad let go.
    unblockNextFrame_ = true;
    if (Engine* e = attachedEngine()) e->input().releaseAll();
    if (ad) ad->raiseClosed();
}

void TestAdNetwork::tick(Engine& e) {
    // Loads and shows made between ticks are timed from this stamp as well.
    now_ = e.time().unscaledTime;
    attachOverlay(e);
    Input& in = e.input();

    if (unblockNextFrame_ && !showing_) {
        unblockNextFrame_ = false;
        in.setBlocked(false);
    }

    // Fills that are due, in the order they were asked for.
    std::vector<Pending> due;
    // Keeps list order and takes entries due exactly now. A delay of 0 therefore still waits for
    // the next tick and never completes inside loadAd.
    std::erase_if(pending_, [&](const Pending& p) {
        if (p.due > now_) return false;
        due.push_back(p);
        return true;
    });
    for (auto& p : due) {
        auto ad = p.ad.lock();
        if (!ad || ad->dead) continue;
        if (config_.failMessage.empty()) {
            // Set before the event, so a handler that calls show at once finds the ad ready.
            ad->loaded = true;
            ad->raiseLoaded();
        } else {
            ad->raiseFailedToLoad(config_.failMessage);
        }
    }

    if (!showing_) return;
    auto ad = showingAd_.lock();
    // Dropping the last reference counts as destroying, because showingAd_ does not keep the ad
    // alive.
    if (!ad || ad->dead) {
        // Destroyed while on screen: it goes without a word.
        showing_.reset();
        unblockNextFrame_ = true;
        return;
    }
    // Repeated every frame, which also covers an ad that went up while no engine was attached.
    in.setBlocked(true);
    if (showing_->format == AdFormat::Rewarded && !showing_->rewarded && now_ >= showing_->countdownEnd) {
        // The flag makes the reward a one-time event, and the ad becomes closable in the same
        // step, so it cannot be closed before the reward is granted.
        showing_->rewarded = true;
        showing_->closable = true;
        ad->raiseReward({config_.rewardAmount, config_.rewardType});
    }

    int w = e.platform().screenWidth(), h = e.platform().screenHeight();
    Rect closeRect = closeButtonRect(w, h);
    Vec2 p = in.mousePosition();
    // The mouse counts y up from the bottom, the GUI down from the top: at height 720, mouse y 700
    // becomes 20.
    Vec2 gui{p.x, float(h) - p.y};
    bool clicked = false;
    // A click needs both press and release on the button, so a press begun elsewhere and dragged
    // onto it does not close the ad.
    if (in.rawMouseButtonDown(0)) pressOnClose_ = closeRect.contains(gui);
    if (in.rawMouseButtonUp(0)) {
        clicked = pressOnClose_ && closeRect.contains(gui);
        pressOnClose_ = false;
    }
    // Runs after the reward step, so when both fall in one tick the reward is queued before the
    // closed event.
    if (showing_->closable && (clicked || in.rawKeyDown(key::Escape))) close();
}

// ---- the overlay ----

void TestAdOverlay::reflect(Reflector& r) {
    r.field("showing", showing);
    r.field("unit", unit);
    r.field("closable", closable);
    r.field("rewarded", rewarded);
    r.field("secondsLeft", secondsLeft);
    r.field("status", status);
    r.field("banners", banners);
}

// When another kind of network is active the cast gives null, and the fields fall back to their
// empty values.
void TestAdOverlay::sync() {
    auto net = std::dynamic_pointer_cast<TestAdNetwork>(networkPtr());
    const auto* s = net && net->showing() ? &*net->showing() : nullptr;
    showing = s ? formatName(s->format) : "";
    unit = s ? s->unitId : "";
    closable = s && s->closable;
    rewarded = s && s->rewarded;
    secondsLeft = net ? float(net->secondsLeft()) : 0.f;
    status = net ? net->statusText() : "";
    banners.clear();
    if (net)
        for (auto& b : net->visibleBanners()) banners.push_back(b.unitId);
}

void TestAdOverlay::onGUI() {
    sync();
    auto net = std::dynamic_pointer_cast<TestAdNetwork>(networkPtr());
    if (!net) return;
    // One white pixel, made on first use and tinted by the current color, serves for every filled
    // rectangle.
    if (!white_) {
        white_ = std::make_shared<Texture>();
        white_->width = white_->height = 1;
        white_->pixels = {255, 255, 255, 255};
    }
    Gui& g = engine().gui();
    const int w = engine().platform().screenWidth(), h = engine().platform().screenHeight();
    g.depth = kGuiDepth;
    // The rectangles are in screen pixels and must match those tick tests clicks against, so a
    // matrix left by other GUI code is reset.
    g.matrix = GuiMatrix{};

    auto fill = [&](const Rect& r, Color c) {
        g.color = c;
        g.drawTexture(r, white_);
    };
    auto text = [&](const Rect& r, const std::string& t, float size, bool bold) {
        GuiStyle st;
        st.fontSize = std::max(10, int(std::round(size)));
        st.bold = bold;
        st.align = GuiStyle::Align::MiddleCenter;
        st.textColor = {1, 1, 1, 1};
        g.color = {1, 1, 1, 1};
        g.label(r, t, st);
    };

    if (!net->showing()) {
        // Banners sit at the edge of the screen; a full-screen ad hides them.
        for (auto& b : net->visibleBanners()) {
            Rect r = TestAdNetwork::bannerRect(w, h, b.position);
            fill(r, {0.12f, 0.14f, 0.2f, 1});
            fill({r.x, r.y, r.width, 2}, {0.95f, 0.75f, 0.2f, 1});
            text(r, "Test banner ad", r.height * 0.45f, true);
        }
        return;
    }

    const auto& s = *net->showing();
    const bool isRewarded = s.format == AdFormat::Rewarded;
    const float H = float(h), W = float(w);
    // Nearly opaque: the game behind stays faintly visible, as under a real ad's fade-in.
    fill({0, 0, W, H}, {0.05f, 0.06f, 0.09f, 0.82f});
    // Centered: on a 1000 by 500 screen the card is 640 by 300 at 180, 100.
    Rect card{W * 0.18f, H * 0.2f, W * 0.64f, H * 0.6f};
    Color accent = isRewarded ? Color{0.95f, 0.66f, 0.12f, 1} : Color{0.2f, 0.5f, 0.92f, 1};
    fill(card, accent);
    // Order matters, as each fill covers the last. The dark panel, inset by 6, leaves the accent
    // color as a frame, and the header band then goes over the panel.
    fill({card.x + 6, card.y + 6, card.width - 12, card.height - 12}, {0.13f, 0.15f, 0.2f, 1});
    fill({card.x + 6, card.y + 6, card.width - 12, card.height * 0.28f}, accent);
    text({card.x, card.y + 6, card.width, card.height * 0.28f}, "TEST ADVERTISEMENT", H * 0.07f, true);
    text({card.x, card.y + card.height * 0.36f, card.width, card.height * 0.16f},
         isRewarded ? "Rewarded video" : "Interstitial", H * 0.055f, false);
    const std::string status = net->statusText();
    text({card.x, card.y + card.height * 0.55f, card.width, card.height * 0.14f}, status, H * 0.045f, false);
    text({card.x, card.y + card.height * 0.78f, card.width, card.height * 0.12f}, "unit " + s.unitId, H * 0.03f,
         false);

    Rect c = TestAdNetwork::closeButtonRect(w, h);
    // Grey with the seconds left while the ad cannot be closed, red with an X once it can.
    fill(c, s.closable ? Color{0.85f, 0.2f, 0.2f, 1} : Color{0.3f, 0.32f, 0.38f, 1});
    text(c, s.closable ? "X" : std::to_string(int(std::ceil(net->secondsLeft()))), c.height * 0.55f, true);
}

// These names end up in the activity lines and the overlay's fields, so changing one changes what
// readers of either see.
const char* formatName(AdFormat f) {
    switch (f) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
    }
    return "?";
}

}  // namespace eng::ads
