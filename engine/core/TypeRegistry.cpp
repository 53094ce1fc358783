/*
 * Builds the message of a data error from its parts and makes components from factories looked up
 * by name.
 */
#include "engine/core/TypeRegistry.h"

namespace eng {

static std::string describe(const std::string& file, const std::string& object, const std::string& field,
                            const std::string& problem) {
    // Empty parts are left out: no file, object "Door" and problem "bad" give: data: object
    // "Door": bad
    std::string m = file.empty() ? "data" : file;
    if (!object.empty()) m += ": object \"" + object + "\"";
    if (!field.empty()) m += ": field \"" + field + "\"";
    return m + ": " + problem;
}

DataError::DataError(const std::string& f, const std::string& o, const std::string& fi, const std::string& p)
    : std::runtime_error(describe(f, o, fi, p)), file(f), object(o), field(fi), problem(p) {}

std::shared_ptr<Component> TypeRegistry::create(const std::string& name) const {
    auto it = factories_.find(name);
    // An unknown name gives null and throws nothing.
    return it == factories_.end() ? nullptr : it->second();
}

}  // namespace eng
