/*
 * Reads JSON text either into nlohmann values or into DataNode trees whose arrays, members and
 * strings lie in a DataArena. parseData tries DataParser first; if that refuses, the text goes
 * through parseJson and the result is copied into the same arena. Nodes are plain pointers into
 * arena blocks, so a tree is valid only as long as its arena. Objects are kept sorted by name
 * without repeats, and both DataNode::find and DataArena::merged depend on that order. The file
 * variants turn a refusal into a DataError.
 */
#include "engine/core/JsonRead.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/core/TypeRegistry.h"

namespace eng {

namespace {
// Deepest nesting of arrays and objects, strings skipped. Linear, no recursion:
// the parser and the copies after it never see a document deeper than allowed.
int nesting(const std::string& text) {
    // Only openings and closings are counted; whether they match is left to the parser. An array
    // holding an object gives 2, even if a string inside is full of brackets.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // The flag covers exactly one character after a backslash, so an escaped quote does
            // not end the string and an escaped backslash does not escape the quote after it.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}') --depth;
    }
    return deepest;
}

std::string tooDeep() { return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"; }

// Library exceptions stop here and become a reason. When the parse throws, the assignment never
// happens and out keeps its old value.
bool parseGeneral(const std::string& text, nlohmann::json& out, std::string& why) {
    try {
        out = nlohmann::json::parse(text);
        return true;
    } catch (const nlohmann::json::exception& e) {
        why = std::string("unreadable JSON: ") + e.what();
        return false;
    }
}

// The same byte order that find searches by and that the general reader's objects come in.
bool keyLess(const DataMember& a, const DataMember& b) { return a.name() < b.name(); }
}  // namespace

// A text exactly kMaxJsonDepth levels deep is still accepted, which matches the limit test in
// DataParser.
bool parseJson(const std::string& text, nlohmann::json& out, std::string& why) {
    if (nesting(text) > kMaxJsonDepth) {
        why = tooDeep();
        return false;
    }
    return parseGeneral(text, out, why);
}

nlohmann::json parseJsonFile(const std::string& text, const std::string& file) {
    nlohmann::json j;
    std::string why;
    if (!parseJson(text, j, why)) throw DataError(file, "", "", why);
    return j;
}

// Both checks run on the double, before narrowing, and out is written only on success, so a caller
// may preset a default.
bool dataFloat(const nlohmann::json& j, float& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > kMaxDataMagnitude) return false;
    out = (float)d;
    return true;
}

// ---- data documents ----
double DataNode::number() const {
    // Anything that is not a number reads as 0, so check isNumber first where that matters, as
    // dataFloat does. Integers beyond 53 bits may be rounded.
    switch (kind_) {
        case Kind::Integer: return (double)int_;
        case Kind::Unsigned: return (double)uint_;
        case Kind::Float: return float_;
        default: return 0;
    }
}

const DataNode* DataNode::find(std::string_view key) const {
    if (kind_ != Kind::Object) return nullptr;
    const DataMember* end = members_ + size_;
    // Small objects are scanned in full; larger ones use binary search, which works only because
    // the members are sorted. The test for an empty key comes first so that key[0] is never read
    // from an empty view.
    if (size_ <= 8) {
        // Most lookups ask for a field that is absent: length and first letter settle those.
        for (const DataMember* m = members_; m != end; ++m)
            if (m->keyLength == key.size() && (key.empty() || (m->key[0] == key[0] && std::memcmp(m->key, key.data(), key.size()) == 0)))
                return &m->value;
        return nullptr;
    }
    // The search stops at the first name not below the key, which may be a different name or the
    // end, hence the check that follows.
    const DataMember* m = std::lower_bound(members_, end, key, [](const DataMember& a, std::string_view k) { return a.name() < k; });
    return m != end && m->name() == key ? &m->value : nullptr;
}

// Stores the pointer without copying, so the items must outlive the node.
DataNode DataNode::array(const DataNode* items, size_t n) {
    DataNode d;
    d.kind_ = Kind::Array;
    d.size_ = (uint32_t)n;
    d.items_ = items;
    return d;
}

// The members must already be sorted by name and free of repeats; this is not checked here, and
// lookups in large objects would miss fields otherwise.
DataNode DataNode::object(const DataMember* members, size_t n) {
    DataNode d;
    d.kind_ = Kind::Object;
    d.size_ = (uint32_t)n;
    d.members_ = members;
    return d;
}

bool dataFloat(const DataNode& j, float& out) {
    if (!j.isNumber()) return false;
    double d = j.number();
    if (!std::isfinite(d) || std::fabs(d) > kMaxDataMagnitude) return false;
    out = (float)d;
    return true;
}

// Hands out memory by moving a cursor through the current block. There is no way to return a
// single piece, and adding a block never moves earlier ones, so pointers already given out stay
// valid.
void* DataArena::take(size_t bytes) {
    // Rounds up to a multiple of 8 so that the next piece starts aligned: 13 becomes 16, and 16
    // stays 16.
    bytes = (bytes + 7) & ~size_t(7);
    if (bytes > left_) {
        // The first block is 16 KiB, which keeps small documents cheap, and later ones are 256
        // KiB; a larger request gets a block of its own size. What was left in the previous block
        // is not used again.
        size_t block = std::max<size_t>(bytes, blocks_.empty() ? 16 * 1024 : 256 * 1024);
        blocks_.push_back(std::make_unique<char[]>(block));
        cur_ = blocks_.back().get();
        left_ = block;
    }
    void* p = cur_;
    cur_ += bytes;
    left_ -= bytes;
    return p;
}

// The copy has no terminating zero, so the length must be kept next to the pointer. An empty
// string takes no arena space.
const char* DataArena::text(std::string_view s) {
    if (s.empty()) return "";
    char* p = static_cast<char*>(take(s.size()));
    std::memcpy(p, s.data(), s.size());
    return p;
}

// Walks two sorted member lists side by side, so the result is sorted too. Base {a:1, c:2} with
// over {b:5, c:9} gives {a:1, b:5, c:9}. Neither input changes, and the result shares their nested
// values and name text, so those must live as long as it does.
DataNode DataArena::merged(const DataNode& base, const DataNode& over) {
    const DataMember *a = base.membersBegin(), *ae = base.membersEnd();
    const DataMember *b = over.membersBegin(), *be = over.membersEnd();
    // Room for the case without common names; each shared name leaves one slot unused, and n holds
    // the real count.
    DataMember* out = members(base.size() + over.size());
    size_t n = 0;
    while (a != ae || b != be) {
        if (b == be || (a != ae && a->name() < b->name())) out[n++] = *a++;
        else {
            // On equal names the base member is skipped and the one from over is taken whole;
            // nested objects are replaced, not merged.
            if (a != ae && a->name() == b->name()) ++a;
            out[n++] = *b++;
        }
    }
    return DataNode::object(out, n);
}

// The temporary member may live on the stack because merged copies it. The key's characters are
// not copied, so they must outlive the result.
DataNode DataArena::withMember(const DataNode& base, std::string_view key, const DataNode& value) {
    DataMember m{key.data(), (uint32_t)key.size(), value};
    return merged(base, DataNode::object(&m, 1));
}

// Builds a new list with one element exchanged and leaves the original as it was. The index must
// be below array.size().
DataNode DataArena::withElement(const DataNode& array, size_t i, const DataNode& value) {
    DataNode* items = nodes(array.size());
    std::copy(array.begin(), array.end(), items);
    items[i] = value;
    return DataNode::array(items, array.size());
}

// Rebuilds a library value as arena nodes, recursing once per level; parseData only passes values
// whose text went through the depth check. A JSON null keeps the default-constructed node.
DataNode DataArena::copy(const nlohmann::json& j) {
    DataNode d;
    switch (j.type()) {
        case nlohmann::json::value_t::boolean:
            d.kind_ = DataNode::Kind::Bool;
            d.bool_ = j.get<bool>();
            break;
        // The library stores negative whole numbers as signed and the others as unsigned, the same
        // split DataParser::number makes.
        case nlohmann::json::value_t::number_integer:
            d.kind_ = DataNode::Kind::Integer;
            d.int_ = j.get<int64_t>();
            break;
        case nlohmann::json::value_t::number_unsigned:
            d.kind_ = DataNode::Kind::Unsigned;
            d.uint_ = j.get<uint64_t>();
            break;
        case nlohmann::json::value_t::number_float:
            d.kind_ = DataNode::Kind::Float;
            d.float_ = j.get<double>();
            break;
        case nlohmann::json::value_t::string: {
            const std::string& s = j.get_ref<const std::string&>();
            d.kind_ = DataNode::Kind::String;
            d.size_ = (uint32_t)s.size();
            d.str_ = text(s);
            break;
        }
        case nlohmann::json::value_t::array: {
            DataNode* items = nodes(j.size());
            size_t i = 0;
            // The list is reserved before the recursion fills it; nested copies take further arena
            // space without moving it.
            for (auto& e : j) items[i++] = copy(e);
            return DataNode::array(items, j.size());
        }
        case nlohmann::json::value_t::object: {
            // The general reader's objects are already sorted by name.
            DataMember* ms = members(j.size());
            size_t i = 0;
            for (auto it = j.begin(); it != j.end(); ++it, ++i) {
                ms[i].key = text(it.key());
                ms[i].keyLength = (uint32_t)it.key().size();
                ms[i].value = copy(it.value());
            }
            return DataNode::object(ms, j.size());
        }
        default: break;
    }
    return d;
}

// The common case read fast: a document this parser is unsure of (anything
// it would have to refuse, or a number it cannot convert exactly) goes to
// the general reader, so both accept and refuse the same texts with the same
// reasons. It gives up itself past kMaxJsonDepth levels, so its recursion
// stays bounded. (rapidjson's SAX reader feeding the same arena, in place,
// iterative, numbers converted here, agreed on every text but read the level
// files about 1.6 times slower, so this one stays.)
struct DataParser {
    const char* p;
    const char* end;
    DataArena& arena;
    // items and members serve as stacks shared by all open levels. Each array or object remembers
    // the height on entry, pushes above it and cuts back to it when it closes, which saves a
    // temporary vector per level.
    std::vector<DataNode> items;
    std::vector<DataMember> members;
    // Decoded text of the latest string that could not be used straight from the input.
    std::string buf;
    // Raised on entering an array or object and lowered only on success, since a refusal ends the
    // whole parse.
    int depth = 0;

    void ws() {
        while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    }
    // Text left over after the one top-level value counts as a refusal.
    bool document(DataNode& out) {
        ws();
        if (!value(out)) return false;
        ws();
        return p == end;
    }
    // Expects p on the first character of the value and leaves it just past the value on success.
    // After false, neither p nor out can be relied on.
    bool value(DataNode& out) {
        if (p == end) return false;
        switch (*p) {
            case '{': return object(out);
            case '[': return array(out);
            case '"': {
                std::string_view s;
                if (!string(s)) return false;
                out.kind_ = DataNode::Kind::String;
                out.size_ = (uint32_t)s.size();
                // Copied because the view points into the input text or into buf, which the next
                // string may overwrite.
                out.str_ = arena.text(s);
                return true;
            }
            case 't': return literal("true", out, DataNode::Kind::Bool, true);
            case 'f': return literal("false", out, DataNode::Kind::Bool, false);
            case 'n': return literal("null", out, DataNode::Kind::Null, false);
            default: return number(out);
        }
    }
    bool literal(const char* word, DataNode& out, DataNode::Kind kind, bool b) {
        size_t n = std::strlen(word);
        // The remaining length is tested first so the comparison cannot read past the end. A
        // longer word such as "truex" passes here and is refused by the caller, which finds the x
        // where a separator or the end must be.
        if ((size_t)(end - p) < n || std::memcmp(p, word, n) != 0) return false;
        p += n;
        out.kind_ = kind;
        out.bool_ = b;
        return true;
    }
    bool array(DataNode& out) {
        if (++depth > kMaxJsonDepth) return false;
        ++p;
        ws();
        // For [1,[2,3],4] the inner array starts at mark 1, pushes 2 and 3, copies them out and
        // cuts back to 1. The outer one then pushes the inner node and 4, giving three items.
        size_t mark = items.size();
        if (p != end && *p == ']') ++p;
        else
            for (;;) {
                DataNode v;
                if (!value(v)) return false;
                items.push_back(v);
                ws();
                if (p == end) return false;
                // A comma must be followed by another value, so [1,] is refused when value meets
                // the bracket.
                if (*p == ',') { ++p; ws(); continue; }
                if (*p != ']') return false;
                ++p;
                break;
            }
        size_t n = items.size() - mark;
        // Taken only once the count is known: nested values allocate from the same arena in
        // between, while the elements of one array must lie side by side.
        DataNode* dst = arena.nodes(n);
        std::copy(items.begin() + (long)mark, items.end(), dst);
        items.resize(mark);
        out = DataNode::array(dst, n);
        --depth;
        return true;
    }
    bool object(DataNode& out) {
        if (++depth > kMaxJsonDepth) return false;
        ++p;
        ws();
        size_t mark = members.size();
        if (p != end && *p == '}') ++p;
        else
            for (;;) {
                std::string_view k;
                if (p == end || *p != '"' || !string(k)) return false;
                // The name goes into the arena before the value is parsed, because a string in the
                // value may overwrite buf.
                DataMember m{arena.text(k), (uint32_t)k.size(), {}};
                ws();
                if (p == end || *p != ':') return false;
                ++p;
                ws();
                if (!value(m.value)) return false;
                members.push_back(m);
                ws();
                if (p == end) return false;
                if (*p == ',') { ++p; ws(); continue; }
                if (*p != '}') return false;
                ++p;
                break;
            }
        // Taken after the loop, since push_back may move the vector and invalidate earlier
        // iterators.
        auto first = members.begin() + (long)mark;
        // Sorted by name; of a repeated name the last one stays.
        if (members.size() - mark <= 32) {
            for (auto it = first; it != members.end(); ++it)  // insertion sort: stable, no buffer
                for (auto j = it; j != first && keyLess(*j, *(j - 1)); --j) std::iter_swap(j, j - 1);
        } else if (!std::is_sorted(first, members.end(), keyLess)) {
            // Stability keeps repeated names in text order, and the loop below needs that to let
            // the last one win.
            std::stable_sort(first, members.end(), keyLess);
        }
        // Equal names are now neighbours, so comparing with the last member written is enough. The
        // names a, b, a with values 1, 2, 3 sort to a:1, a:3, b:2; the second a overwrites the
        // first and n ends at 2.
        size_t n = 0;
        DataMember* dst = arena.members(members.size() - mark);
        for (auto it = first; it != members.end(); ++it) {
            if (n && dst[n - 1].name() == it->name()) dst[n - 1] = *it;
            else dst[n++] = *it;
        }
        members.resize(mark);
        out = DataNode::object(dst, n);
        --depth;
        return true;
    }
    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // Reads exactly four digits, so 00e9 gives 233. The cursor moves only when all four are valid.
    bool hex4(unsigned& out) {
        if (end - p < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            int h = hex(p[i]);
            if (h < 0) return false;
            out = out * 16 + (unsigned)h;
        }
        p += 4;
        return true;
    }
    // One UTF-8 sequence as the general reader accepts it (no overlong
    // forms, no surrogates, nothing past U+10FFFF).
    bool utf8() {
        // The bytes are compared as unsigned because plain char may be signed; testing q against
        // end refuses a sequence cut off by the end of the text.
        auto in = [&](const char* q, unsigned lo, unsigned hi) { return q < end && (unsigned char)*q >= lo && (unsigned char)*q <= hi; };
        unsigned c = (unsigned char)*p;
        int more;
        // These bounds apply to the second byte only, and later bytes take the full 80 to BF
        // range. After E0 it must be at least A0, since smaller ones would be overlong; after ED
        // at most 9F, which shuts out surrogates; after F4 at most 8F, which ends at U+10FFFF.
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) more = 1;
        else if (c == 0xE0) more = 2, lo = 0xA0;
        else if (c >= 0xE1 && c <= 0xEC) more = 2;
        else if (c == 0xED) more = 2, hi = 0x9F;
        else if (c >= 0xEE && c <= 0xEF) more = 2;
        else if (c == 0xF0) more = 3, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) more = 3;
        else if (c == 0xF4) more = 3, hi = 0x8F;
        else return false;
        const char* q = p + 1;
        if (!in(q, lo, hi)) return false;
        for (int i = 1; i < more; ++i)
            if (!in(q + i, 0x80, 0xBF)) return false;
        buf.append(p, (size_t)more + 1);
        p += more + 1;
        return true;
    }
    // Appends a code point as one to four UTF-8 bytes: U+20AC becomes E2 82 AC. The caller has
    // already joined or refused surrogates.
    void put(unsigned cp) {
        if (cp < 0x80) buf += (char)cp;
        else if (cp < 0x800) buf += (char)(0xC0 | (cp >> 6)), buf += (char)(0x80 | (cp & 0x3F));
        else if (cp < 0x10000)
            buf += (char)(0xE0 | (cp >> 12)), buf += (char)(0x80 | ((cp >> 6) & 0x3F)), buf += (char)(0x80 | (cp & 0x3F));
        else
            buf += (char)(0xF0 | (cp >> 18)), buf += (char)(0x80 | ((cp >> 12) & 0x3F)),
                buf += (char)(0x80 | ((cp >> 6) & 0x3F)), buf += (char)(0x80 | (cp & 0x3F));
    }
    // A string at p (on its opening quote); the view lives until the next string.
    bool string(std::string_view& out) {
        // Plain ASCII without escapes, the usual case, is returned as a view straight into the
        // input with nothing copied.
        const char* start = ++p;
        while (p != end && *p != '"' && *p != '\\' && (unsigned char)*p >= 0x20 && (unsigned char)*p < 0x80) ++p;
        if (p != end && *p == '"') {
            out = std::string_view(start, (size_t)(p - start));
            ++p;
            return true;
        }
        // Something needs decoding or checking, so the part already scanned moves to buf and the
        // slow loop goes on from p.
        buf.assign(start, (size_t)(p - start));
        while (p != end) {
            unsigned char c = (unsigned char)*p;
            if (c == '"') {
                ++p;
                out = buf;
                return true;
            }
            // JSON requires control characters to be written as escapes, so a raw one is refused.
            if (c < 0x20) return false;
            if (c >= 0x80) {
                if (!utf8()) return false;
                continue;
            }
            if (c != '\\') {
                buf += (char)c;
                ++p;
                continue;
            }
            if (++p == end) return false;
            char e = *p++;
            switch (e) {
                case '"': buf += '"'; break;
                case '\\': buf += '\\'; break;
                case '/': buf += '/'; break;
                case 'b': buf += '\b'; break;
                case 'f': buf += '\f'; break;
                case 'n': buf += '\n'; break;
                case 'r': buf += '\r'; break;
                case 't': buf += '\t'; break;
                case 'u': {
                    unsigned cp;
                    if (!hex4(cp)) return false;
                    // A low half may not come first, and a high half must be followed at once by
                    // an escaped low half.
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned lowHalf;
                        if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return false;
                        p += 2;
                        if (!hex4(lowHalf) || lowHalf < 0xDC00 || lowHalf > 0xDFFF) return false;
                        // Joins the two halves: D83D and DE00 give 10000 + F400 + 200, which is
                        // U+1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lowHalf - 0xDC00);
                    }
                    put(cp);
                    break;
                }
                default: return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    // Also reached for any character that starts no other value, which the first tests refuse. The
    // loop checks the JSON grammar first, and only then is the span from start to p converted.
    bool number(DataNode& out) {
        const char* start = p;
        if (*p == '-') ++p;
        if (p == end) return false;
        // A leading zero stands alone: in 012 the number ends after the 0, and the caller refuses
        // the 1.
        if (*p == '0') ++p;
        else if (*p >= '1' && *p <= '9')
            while (p != end && digit(*p)) ++p;
        else return false;
        bool isFloat = false;
        if (p != end && *p == '.') {
            ++p;
            // A point needs a digit after it, so "1." is refused; the exponent below has the same
            // rule.
            if (p == end || !digit(*p)) return false;
            while (p != end && digit(*p)) ++p;
            isFloat = true;
        }
        if (p != end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p != end && (*p == '+' || *p == '-')) ++p;
            if (p == end || !digit(*p)) return false;
            while (p != end && digit(*p)) ++p;
            isFloat = true;
        }
        // Whole numbers too large for 64 bits become doubles, as in the general reader.
        if (!isFloat) {
            if (*start == '-') {
                int64_t v;
                auto r = std::from_chars(start, p, v);
                // A value out of range fails this test and falls through to the double conversion.
                // For instance, 18446744073709551616 is one too many for the unsigned branch and
                // becomes a Float.
                if (r.ec == std::errc() && r.ptr == p) {
                    out.kind_ = DataNode::Kind::Integer;
                    out.int_ = v;
                    return true;
                }
            } else {
                uint64_t v;
                auto r = std::from_chars(start, p, v);
                if (r.ec == std::errc() && r.ptr == p) {
                    out.kind_ = DataNode::Kind::Unsigned;
                    out.uint_ = v;
                    return true;
                }
            }
        }
        double d;
        auto r = std::from_chars(start, p, d);
        // Numbers a double cannot hold, such as 1e999, are refused here, leaving the verdict and
        // its wording to the general reader.
        if (r.ec != std::errc() || r.ptr != p || !std::isfinite(d)) return false;
        out.kind_ = DataNode::Kind::Float;
        out.float_ = d;
        return true;
    }
};

// Returns true with out.root set, or false with the reason in why; after false the root may hold
// part of a failed attempt and must not be used.
bool parseData(const std::string& text, DataDoc& out, std::string& why) {
    // The fast reader bounds its own depth; the general one is never given a deeper text.
    DataParser fast{text.data(), text.data() + text.size(), out.arena, {}, {}, {}, 0};
    if (fast.document(out.root)) return true;
    nlohmann::json j;
    if (!parseJson(text, j, why)) return false;
    // Replaces whatever the fast attempt left in root. Arena space that attempt used stays taken
    // until the arena goes away.
    out.root = out.arena.copy(j);
    return true;
}

// The nodes live in the document's arena, so hold the shared pointer for as long as any node from
// it is in use.
std::shared_ptr<DataDoc> parseDataFile(const std::string& text, const std::string& file) {
    auto doc = std::make_shared<DataDoc>();
    std::string why;
    if (!parseData(text, *doc, why)) throw DataError(file, "", "", why);
    return doc;
}

}  // namespace eng
