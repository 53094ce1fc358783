#pragma once
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/Object.h"

namespace eng {

// Bad data: the message names the file, the object and the field.
class DataError : public std::runtime_error {
public:
    DataError(const std::string& file, const std::string& object, const std::string& field,
              const std::string& problem);
    std::string file, object, field, problem;
};

// Component types by their scene-data name.
class TypeRegistry {
public:
    using Factory = std::function<std::shared_ptr<Component>()>;
    template <class T> void add() { factories_[T::kTypeName] = [] { return std::make_shared<T>(); }; }
    void add(const std::string& name, Factory f) { factories_[name] = std::move(f); }
    std::shared_ptr<Component> create(const std::string& name) const;
    bool has(const std::string& name) const { return factories_.count(name) != 0; }
    const std::map<std::string, Factory>& all() const { return factories_; }

private:
    std::map<std::string, Factory> factories_;
};

}  // namespace eng
