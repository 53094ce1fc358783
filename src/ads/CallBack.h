#pragma once
#include <string>

#include "engine/core/Behaviour.h"

// Receives the host application's messages, addressed by this object's name.
// One receiver survives scene loads: a newcomer of the same name removes
// itself.
class CallBack : public eng::Behaviour {
    HAULER_COMPONENT(CallBack)
public:
    static constexpr const char* kTag = "CallBack";

    CallBack();
    void start() override;

    void exitApp(const std::string& msg);
    void buySuccess(const std::string& msg);
    void buyFailed(const std::string& msg);
    void getCash(const std::string& msg);
    void ViewAdComplete(const std::string& str);
    void sdkInit();
};
