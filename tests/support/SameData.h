#pragma once
// Whether a data document holds exactly what the general reader made of the
// same text: the same kinds (whole, unsigned, floating), values to the bit,
// members in the same order.
#include <cstring>

#include "engine/core/JsonRead.h"

namespace testing_support {

inline bool sameData(const eng::DataNode& d, const nlohmann::json& j) {
    using K = eng::DataNode::Kind;
    using T = nlohmann::json::value_t;
    switch (j.type()) {
        case T::null: return d.kind() == K::Null;
        case T::boolean: return d.kind() == K::Bool && d.boolean() == j.get<bool>();
        case T::number_integer: return d.kind() == K::Integer && d.number() == j.get<double>();
        case T::number_unsigned: return d.kind() == K::Unsigned && d.number() == j.get<double>();
        case T::number_float: {
            double a = d.number(), b = j.get<double>();
            return d.kind() == K::Float && std::memcmp(&a, &b, sizeof a) == 0;
        }
        case T::string: return d.isString() && d.text() == j.get_ref<const std::string&>();
        case T::array:
            if (!d.isArray() || d.size() != j.size()) return false;
            for (size_t i = 0; i < j.size(); ++i)
                if (!sameData(d[i], j[i])) return false;
            return true;
        case T::object: {
            if (!d.isObject() || d.size() != j.size()) return false;
            const eng::DataMember* m = d.membersBegin();
            for (auto it = j.begin(); it != j.end(); ++it, ++m)
                if (m->name() != it.key() || !sameData(m->value, it.value())) return false;
            return true;
        }
        default: return false;
    }
}

}  // namespace testing_support
