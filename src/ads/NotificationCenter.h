#pragma once
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ads/NotificationKey.h"

// What a handler receives: the notification's name and the payload of the
// post (empty when none; a bool for "ViewAd", a string for "SdkSuccess").
struct NotificationMessage {
    std::string message;
    std::any objectInfo;
};

using NotificationDelegate = std::function<void(const NotificationMessage&)>;

// Refused Register arguments; paramName is "name" or "target".
class ArgumentNullError : public std::invalid_argument {
public:
    explicit ArgumentNullError(const std::string& param)
        : std::invalid_argument("Value cannot be null. (Parameter '" + param + "')"), paramName(param) {}
    std::string paramName;
};

// The process-wide bus of named notifications: one handler per name and
// target; targets are compared by identity. Used on the main thread only.
class NotificationCenter {
public:
    static NotificationCenter& Default();
    // Drops the single center with every registration (a fresh process, tests).
    static void reset();

    // Throws ArgumentNullError for a null name or target.
    void Register(const char* name, const void* target, NotificationDelegate action);
    void Register(const std::string& name, const void* target, NotificationDelegate action) {
        Register(name.c_str(), target, std::move(action));
    }
    // The newest handler of a (name, target) pair replaces the older one.
    void AddValue(const std::string& key1, const void* key2, NotificationDelegate val);
    void RemoveRegister(const std::string& name, const void* target);
    // Calls every handler of the name once, in the order they registered.
    void Post(const std::string& name, std::any obj = {});

    bool hasName(const std::string& name) const { return map_.count(name) != 0; }
    size_t handlerCount(const std::string& name) const;

private:
    struct Entry {
        const void* target;
        std::shared_ptr<NotificationDelegate> action;
    };
    std::map<std::string, std::vector<Entry>> map_;
};
