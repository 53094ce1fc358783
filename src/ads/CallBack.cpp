/*
 * Routes named host messages to member functions and passes two of them, ViewAdComplete and
 * sdkInit, on through NotificationCenter. exitApp quits the platform; the purchase and cash
 * messages are accepted without effect. start() settles which receiver stays when a scene brings
 * another.
 */
#include "ads/CallBack.h"

#include "ads/NotificationCenter.h"
#include "engine/core/Engine.h"

CallBack::CallBack() {
    onMessageArg("exitApp", [this](const eng::MsgArg& a) { exitApp(eng::msgArgText(a)); });
    onMessageArg("buySuccess", [this](const eng::MsgArg& a) { buySuccess(eng::msgArgText(a)); });
    onMessageArg("buyFailed", [this](const eng::MsgArg& a) { buyFailed(eng::msgArgText(a)); });
    onMessageArg("getCash", [this](const eng::MsgArg& a) { getCash(eng::msgArgText(a)); });
    onMessageArg("ViewAdComplete", [this](const eng::MsgArg& a) { ViewAdComplete(eng::msgArgText(a)); });
    onMessage("sdkInit", [this] { sdkInit(); });
}

void CallBack::start() {
    auto receivers = engine().findAllWithTag(kTag);
    // Any count but two, such as a lone receiver, marks this object to outlive scene loads.
    if (receivers.size() != 2) {
        gameObject()->dontDestroyOnLoad = true;
        return;
    }
    // Newest first: the first one is the newcomer of a scene that carries its
    // own receiver while the surviving one is still there.
    if (receivers[0]->name == gameObject()->name) engine().destroy(receivers[0]);
}

void CallBack::exitApp(const std::string&) { engine().platform().quit(); }
void CallBack::buySuccess(const std::string&) {}
void CallBack::buyFailed(const std::string&) {}
void CallBack::getCash(const std::string&) {}

void CallBack::ViewAdComplete(const std::string& str) {
    // The payload is a bool: empty text posts false, any other text, even "false", posts true.
    NotificationCenter::Default().Post(NotificationKey::ViewAd, !str.empty());
}

void CallBack::sdkInit() { NotificationCenter::Default().Post(NotificationKey::SdkSuccess, std::string("Success")); }
