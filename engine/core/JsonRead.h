#pragma once
// The one way data files become JSON: bounded in nesting, numbers in range,
// every problem reported with the file it came from.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

// Nesting levels of arrays and objects a data file may use.
constexpr int kMaxJsonDepth = 256;

// False with the reason on invalid JSON, a number too large for a double
// ("1e999") or nesting deeper than kMaxJsonDepth. Never throws.
bool parseJson(const std::string& text, nlohmann::json& out, std::string& why);
// Throws DataError naming the file and the reason.
nlohmann::json parseJsonFile(const std::string& text, const std::string& file);

// A number that fits a float and is no absurd magnitude for scene data.
constexpr double kMaxDataMagnitude = 1e9;
bool dataFloat(const nlohmann::json& j, float& out);

// Scene and template data: the same JSON as parseJson reads, kept as
// read-only nodes in one arena (no allocation per value, freed at once).
// Members of an object are sorted by name and a repeated name keeps its last
// value, as in parseJson's objects.
struct DataMember;
class DataNode {
public:
    enum class Kind : uint8_t { Null, Bool, Integer, Unsigned, Float, String, Array, Object };
    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isBool() const { return kind_ == Kind::Bool; }
    bool isNumber() const { return kind_ == Kind::Integer || kind_ == Kind::Unsigned || kind_ == Kind::Float; }
    bool isInteger() const { return kind_ == Kind::Integer || kind_ == Kind::Unsigned; }
    bool isString() const { return kind_ == Kind::String; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isObject() const { return kind_ == Kind::Object; }

    bool boolean() const { return kind_ == Kind::Bool && bool_; }
    double number() const;  // any number as a double, 0 otherwise
    std::string_view text() const { return kind_ == Kind::String ? std::string_view(str_, size_) : std::string_view(); }
    std::string str() const { return std::string(text()); }

    // Elements of an array, members of an object.
    size_t size() const { return kind_ == Kind::Array || kind_ == Kind::Object ? size_ : 0; }
    const DataNode& operator[](size_t i) const { return items_[i]; }
    const DataNode* begin() const { return kind_ == Kind::Array ? items_ : nullptr; }
    const DataNode* end() const { return kind_ == Kind::Array ? items_ + size_ : nullptr; }
    const DataMember* membersBegin() const { return kind_ == Kind::Object ? members_ : nullptr; }
    const DataMember* membersEnd() const;
    // The member of that name, or null (also when this is no object).
    const DataNode* find(std::string_view key) const;

    static DataNode array(const DataNode* items, size_t n);
    static DataNode object(const DataMember* members, size_t n);  // sorted, unique names

private:
    friend struct DataParser;
    friend class DataArena;
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    uint32_t size_ = 0;
    union {
        int64_t int_;
        uint64_t uint_ = 0;
        double float_;
        const char* str_;
        const DataNode* items_;
        const DataMember* members_;
    };
};

struct DataMember {
    const char* key;
    uint32_t keyLength;
    DataNode value;
    std::string_view name() const { return {key, keyLength}; }
};
inline const DataMember* DataNode::membersEnd() const { return kind_ == Kind::Object ? members_ + size_ : nullptr; }

// Nodes, members and texts of documents, in large blocks.
class DataArena {
public:
    DataArena() = default;
    DataArena(const DataArena&) = delete;
    DataArena& operator=(const DataArena&) = delete;
    DataNode* nodes(size_t n) { return static_cast<DataNode*>(take(n * sizeof(DataNode))); }
    DataMember* members(size_t n) { return static_cast<DataMember*>(take(n * sizeof(DataMember))); }
    const char* text(std::string_view s);
    // A copy of an object with the members of `over` set on it (both sorted).
    DataNode merged(const DataNode& base, const DataNode& over);
    // A copy of an object with one member set, or of an array with one element replaced.
    DataNode withMember(const DataNode& base, std::string_view key, const DataNode& value);
    DataNode withElement(const DataNode& array, size_t i, const DataNode& value);
    // A node of the general reader's form, copied.
    DataNode copy(const nlohmann::json& j);

private:
    void* take(size_t bytes);
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* cur_ = nullptr;
    size_t left_ = 0;
};

struct DataDoc {
    DataArena arena;
    DataNode root;
};

bool dataFloat(const DataNode& j, float& out);

// As parseJson: the same bounds, the same reasons for what it refuses.
bool parseData(const std::string& text, DataDoc& out, std::string& why);
// Throws DataError naming the file and the reason.
std::shared_ptr<DataDoc> parseDataFile(const std::string& text, const std::string& file);

}  // namespace eng
