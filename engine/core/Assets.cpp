/*
 * Turns files under the resource root into textures, meshes, sounds, fonts and object templates,
 * and builds the primitive meshes in code. A typed getter looks in the shared cache first, then
 * resolves the path, reads the bytes, decodes them and caches the result; failures are not cached,
 * so a later request tries the disk again. Cache keys carry a prefix for the kind of asset, and
 * the pointer casts on a hit rely on it. Texture and mesh reading is split from caching and
 * logging, so that read-ahead threads can do the slow part and leave the cache to the thread that
 * collects their work. The body of stb_image is compiled here too, so no second source may define
 * its implementation macro.
 */
#include "engine/core/Assets.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"

namespace eng {

namespace fs = std::filesystem;

// Asks stb_image for four channels whatever the file holds, so pixels is width * height * 4 bytes
// even for a grey picture. On failure `out` is left untouched, and the version rises only when new
// pixels are in place.
bool decodePng(const std::string& bytes, Texture& out) {
    int w, h, n;
    unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()), (int)bytes.size(), &w, &h, &n, 4);
    if (!px) return false;
    out.width = w;
    out.height = h;
    // The cast comes first so that the whole product is computed in size_t rather than int.
    out.pixels.assign(px, px + (size_t)w * h * 4);
    stbi_image_free(px);
    out.version++;
    return true;
}

// Walks the RIFF chunks until it meets the sound data, skipping kinds it does not know. `out` is
// written only after the format has been accepted, so a refused file leaves it as it was and puts
// the reason in `err`.
bool decodeWav(const std::string& b, AudioClip& out, std::string& err) {
    // memcpy because a chunk may start at an offset not aligned for the type. The bytes are taken
    // in the machine's own order, which must be little-endian to match the file format.
    auto u32 = [&](size_t o) { uint32_t v; std::memcpy(&v, b.data() + o, 4); return v; };
    auto u16 = [&](size_t o) { uint16_t v; std::memcpy(&v, b.data() + o, 2); return v; };
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) { err = "not a RIFF/WAVE file"; return false; }
    size_t pos = 12;
    int fmt = 0, channels = 0, rate = 0, bits = 0;
    bool haveFmt = false;
    // A chunk header is eight bytes, four of name and four of length; fewer left over than that
    // ends the walk.
    while (pos + 8 <= b.size()) {
        std::string id = b.substr(pos, 4);
        uint32_t len = u32(pos + 4);
        size_t body = pos + 8;
        // A chunk that claims more than the file holds is cut to what is there: with 100 bytes, a
        // body at 44 and a stated length of 80, 56 bytes are used. A truncated recording thus
        // still plays up to its cut.
        if (body + len > b.size()) len = (uint32_t)(b.size() - body);
        // Sixteen bytes are the least that reach the bit depth, read at offset 14.
        if (id == "fmt " && len >= 16) {
            fmt = u16(body);
            channels = u16(body + 2);
            rate = (int)u32(body + 4);
            bits = u16(body + 14);
            haveFmt = true;
        } else if (id == "data") {
            if (!haveFmt) { err = "data before fmt"; return false; }
            if (fmt != 1 || (bits != 16 && bits != 8) || channels < 1 || channels > 2 || rate <= 0) {
                err = "only 8- or 16-bit PCM mono or stereo is supported";
                return false;
            }
            out.channels = channels;
            out.sampleRate = rate;
            if (bits == 16) {
                // Halving drops an odd last byte: 5 bytes give 2 samples, and the copy takes 4
                // bytes.
                out.samples.resize(len / 2);
                std::memcpy(out.samples.data(), b.data() + body, out.samples.size() * 2);
            } else {
                out.samples.resize(len);
                // 8-bit samples are unsigned around 128, so they are centred and then scaled to 16
                // bits: 128 becomes 0, 255 becomes 32512 and 0 becomes -32768.
                for (size_t i = 0; i < len; ++i) out.samples[i] = (int16_t)(((int)(uint8_t)b[body + i] - 128) << 8);
            }
            return true;
        }
        // Chunks are padded to an even length that the stated length leaves out: a body at 20 with
        // 5 bytes puts the next header at 26.
        pos = body + len + (len & 1);
    }
    err = "no data chunk";
    return false;
}

// ---- meshes ----
void Mesh::clear() {
    // The path is kept, so an emptied mesh still carries the name it was loaded under.
    vertices.clear(); normals.clear(); uv.clear(); colors.clear(); triangles.clear();
    bounds = {};
    markChanged();
}

// True when the indices form whole triangles and each one names an existing vertex. An empty mesh
// passes. readMesh relies on this to turn down the -1 it stores for an index that is not an
// integer.
bool Mesh::valid() const {
    if (triangles.size() % 3) return false;
    for (int i : triangles)
        if (i < 0 || i >= (int)vertices.size()) return false;
    return true;
}

// Sums the face normals at each vertex, then scales the sums to length one. The cross products are
// not normalized first, so a face counts in proportion to its area. Vertices are shared by index,
// not by position: corners duplicated at the same point keep separate normals and so a hard edge.
void Mesh::recalculateNormals() {
    normals.assign(vertices.size(), Vec3(0));
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // Meshes can be edited after loading, so bad indices are skipped here rather than trusted
        // to valid().
        if (a < 0 || b < 0 || c < 0 || a >= (int)vertices.size() || b >= (int)vertices.size() || c >= (int)vertices.size()) continue;
        // Clockwise front faces seen from outside (left-handed world).
        Vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n; normals[b] += n; normals[c] += n;
    }
    for (auto& n : normals) {
        float l = glm::length(n);
        // A vertex no triangle uses, or whose faces cancel out, has no direction to scale; it gets
        // straight up instead of a division by zero.
        n = l > 1e-12f ? n / l : Vec3(0, 1, 0);
    }
    markChanged();
}

// Extents are half sizes from the centre: a y range of -1 to 1 gives centre 0 and extent 1. The
// first vertex seeds both corners, hence the early exit for an empty mesh.
void Mesh::recalculateBounds() {
    if (vertices.empty()) { bounds = {}; return; }
    Vec3 lo = vertices[0], hi = vertices[0];
    for (auto& v : vertices) { lo = glm::min(lo, v); hi = glm::max(hi, v); }
    bounds.center = (lo + hi) * 0.5f;
    bounds.extents = (hi - lo) * 0.5f;
}

namespace {
void addQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    // a b c d go clockwise seen from the side the normal points to.
    int base = (int)m.vertices.size();
    m.vertices.insert(m.vertices.end(), {a, b, c, d});
    m.normals.insert(m.normals.end(), {n, n, n, n});
    m.uv.insert(m.uv.end(), {Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0)});
    // Both triangles start at the first corner and run in the order given, so they share the
    // diagonal from a to c.
    m.triangles.insert(m.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

std::shared_ptr<Mesh> cube() {
    auto m = std::make_shared<Mesh>();
    float h = 0.5f;
    addQuad(*m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});   // back (-z)
    addQuad(*m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}, {0, 0, 1});        // front (+z)
    addQuad(*m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-1, 0, 0});   // left
    addQuad(*m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});        // right
    addQuad(*m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});        // top
    addQuad(*m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {0, -1, 0});   // bottom
    return m;
}

// A flat grid centred on the origin, facing up. Each cell has its own four vertices, so 10 by 10
// cells make 400.
std::shared_ptr<Mesh> plane(float size, int cells) {
    auto m = std::make_shared<Mesh>();
    float s = size / cells;
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            float x0 = -size / 2 + x * s, z0 = -size / 2 + z * s;
            int base = (int)m->vertices.size();
            addQuad(*m, {x0, 0, z0}, {x0, 0, z0 + s}, {x0 + s, 0, z0 + s}, {x0 + s, 0, z0}, {0, 1, 0});
            float u0 = (float)x / cells, v0 = (float)z / cells, d = 1.f / cells;
            // addQuad spreads the whole picture over each quad; this replaces it with the cell's
            // share, so that one picture covers the plane. With 10 cells, the cell at x = 3 runs
            // from u = 0.3 to 0.4.
            m->uv[base] = {u0, v0}; m->uv[base + 1] = {u0, v0 + d}; m->uv[base + 2] = {u0 + d, v0 + d}; m->uv[base + 3] = {u0 + d, v0};
        }
    return m;
}

std::shared_ptr<Mesh> quad() {
    auto m = std::make_shared<Mesh>();
    float h = 0.5f;
    addQuad(*m, {-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}, {0, 0, -1});
    return m;
}

std::shared_ptr<Mesh> cylinder(int seg) {
    auto m = std::make_shared<Mesh>();
    // Axis along y, radius 0.5, height 2 (the platform's primitive proportions).
    for (int i = 0; i < seg; ++i) {
        float a0 = 2 * math::kPi * i / seg, a1 = 2 * math::kPi * (i + 1) / seg;
        Vec3 p0(std::sin(a0) * 0.5f, 0, std::cos(a0) * 0.5f), p1(std::sin(a1) * 0.5f, 0, std::cos(a1) * 0.5f);
        // One normal for the whole side face, taken at the middle of its angle, so the sides are
        // shaded flat. With 16 segments the first face spans 22.5 degrees and its normal points at
        // 11.25.
        Vec3 n = glm::normalize(Vec3(std::sin((a0 + a1) / 2), 0, std::cos((a0 + a1) / 2)));
        addQuad(*m, p1 + Vec3(0, -1, 0), p1 + Vec3(0, 1, 0), p0 + Vec3(0, 1, 0), p0 + Vec3(0, -1, 0), n);
        int base = (int)m->vertices.size();
        m->vertices.insert(m->vertices.end(), {Vec3(0, 1, 0), p0 + Vec3(0, 1, 0), p1 + Vec3(0, 1, 0)});
        m->normals.insert(m->normals.end(), 3, Vec3(0, 1, 0));
        // The rim lies 0.5 from the axis, so adding 0.5 maps the cap onto a circle that just fits
        // the picture.
        m->uv.insert(m->uv.end(), {Vec2(0.5f, 0.5f), Vec2(0.5f + p0.x, 0.5f + p0.z), Vec2(0.5f + p1.x, 0.5f + p1.z)});
        m->triangles.insert(m->triangles.end(), {base, base + 1, base + 2});
        base = (int)m->vertices.size();
        m->vertices.insert(m->vertices.end(), {Vec3(0, -1, 0), p1 + Vec3(0, -1, 0), p0 + Vec3(0, -1, 0)});
        m->normals.insert(m->normals.end(), 3, Vec3(0, -1, 0));
        m->uv.insert(m->uv.end(), {Vec2(0.5f, 0.5f), Vec2(0.5f + p1.x, 0.5f + p1.z), Vec2(0.5f + p0.x, 0.5f + p0.z)});
        m->triangles.insert(m->triangles.end(), {base, base + 1, base + 2});
    }
    return m;
}

std::shared_ptr<Mesh> sphere(int rings, int segs, float stretch = 0) {
    auto m = std::make_shared<Mesh>();
    // Radius 0.5; a capsule stretches the two halves apart by `stretch`.
    for (int r = 0; r <= rings; ++r) {
        float phi = math::kPi * r / rings;
        // Runs to segs inclusive: the last column repeats the positions of the first but has u =
        // 1, so the picture does not run backwards across the seam.
        for (int s = 0; s <= segs; ++s) {
            float th = 2 * math::kPi * s / segs;
            Vec3 n(std::sin(phi) * std::sin(th), std::cos(phi), std::sin(phi) * std::cos(th));
            Vec3 p = n * 0.5f;
            // Each half moves by half the stretch. With 1, the top pole goes from 0.5 to 1 and the
            // bottom one to -1, which makes a capsule 2 high; the normals stay those of the
            // sphere.
            if (stretch > 0) p.y += n.y >= 0 ? stretch / 2 : -stretch / 2;
            m->vertices.push_back(p);
            m->normals.push_back(n);
            m->uv.push_back({(float)s / segs, 1.f - (float)r / rings});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segs; ++s) {
            // A row holds segs + 1 vertices, so b lies directly below a. With 16 segments, r = 1
            // and s = 2 give a = 19 and b = 36.
            int a = r * (segs + 1) + s, b = a + segs + 1;
            m->triangles.insert(m->triangles.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    return m;
}

// Twelve corners built from the golden ratio, pushed out to radius 0.5, and twenty faces between
// them, which gives 60 vertices.
std::shared_ptr<Mesh> icosphere() {
    auto m = std::make_shared<Mesh>();
    const float t = (1.f + std::sqrt(5.f)) / 2.f;
    std::vector<Vec3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                           {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    int f[20][3] = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                    {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
                    {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    // Flat-shaded low poly: each face its own vertices.
    for (auto& tri : f) {
        Vec3 a = glm::normalize(v[tri[0]]) * 0.5f, b = glm::normalize(v[tri[1]]) * 0.5f, c = glm::normalize(v[tri[2]]) * 0.5f;
        Vec3 n = glm::normalize(a + b + c);
        int base = (int)m->vertices.size();
        // Keep clockwise order seen from outside.
        if (glm::dot(glm::cross(b - a, c - a), n) < 0) std::swap(b, c);
        m->vertices.insert(m->vertices.end(), {a, b, c});
        m->normals.insert(m->normals.end(), 3, n);
        m->uv.insert(m->uv.end(), {Vec2(0, 0), Vec2(0.5f, 1), Vec2(1, 0)});
        m->triangles.insert(m->triangles.end(), {base, base + 1, base + 2});
    }
    return m;
}

std::shared_ptr<Mesh> finishPrimitive(std::shared_ptr<Mesh> m, const std::string& name) {
    // Keep the winding consistent with the normals given.
    for (size_t t = 0; t + 2 < m->triangles.size(); t += 3) {
        int a = m->triangles[t], b = m->triangles[t + 1], c = m->triangles[t + 2];
        Vec3 fn = glm::cross(m->vertices[b] - m->vertices[a], m->vertices[c] - m->vertices[a]);
        // Swapping two indices turns a triangle round when it faces against its normals. The
        // zero-area triangles at a sphere's poles give 0 here and stay as they are.
        if (glm::dot(fn, m->normals[a] + m->normals[b] + m->normals[c]) < 0) std::swap(m->triangles[t + 1], m->triangles[t + 2]);
    }
    m->path = name;
    m->recalculateBounds();
    return m;
}
}  // namespace

// Builds a new mesh on each call and returns null for an unknown name, which readMesh takes as the
// sign to look for a file.
std::shared_ptr<Mesh> Mesh::primitive(const std::string& name) {
    std::shared_ptr<Mesh> m;
    if (name == "Cube") m = cube();
    else if (name == "Plane") m = plane(10, 10);
    else if (name == "Quad") m = quad();
    else if (name == "Cylinder") m = cylinder(16);
    else if (name == "Sphere") m = sphere(12, 16);
    else if (name == "Capsule") m = sphere(12, 16, 1.f);
    else if (name == "Icosphere") m = icosphere();
    if (!m) return nullptr;
    return finishPrimitive(m, name);
}

// Half the segments of the normal cylinder under the same path name. It does not go through the
// cache, so each call builds another.
std::shared_ptr<Mesh> Mesh::farCylinder() { return finishPrimitive(cylinder(8), "Cylinder"); }

// ---- resources ----
bool Resources::safeRelative(const std::string& rel) {
    if (rel.empty() || rel[0] == '/' || rel.find('\\') != std::string::npos || rel.find('\0') != std::string::npos) return false;
    fs::path p(rel);
    for (auto& part : p)
        if (part == "..") return false;
    return true;
}

// An empty result means the path was refused; callers test for it before they read. A path that
// comes back need not exist.
std::string Resources::resolve(const std::string& rel) const {
    if (!safeRelative(rel)) return "";
    return (fs::path(root_) / rel).string();
}

// Replaces `out` with the file's bytes. An empty file is a success with empty contents; a
// directory or a missing file gives false.
bool Resources::readFile(const std::string& path, std::string& out) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f) return false;
    // One read of the size the file has now (level scenes are a megabyte).
    std::streamoff size = f.tellg();
    f.seekg(0);
    out.resize(size > 0 ? (size_t)size : 0);
    f.read(out.data(), (std::streamsize)out.size());
    // If the file shrank after its size was taken, this drops the unread tail. The short read also
    // clears good(), so the step for a grown file is passed over.
    out.resize((size_t)f.gcount());
    if (f.good()) {
        std::ostringstream rest;  // it grew meanwhile
        rest << f.rdbuf();
        out += rest.str();
    }
    return true;
}

void Resources::warnMissing(const std::string& kind, const std::string& path) {
    if (log_) log_->write(LogLevel::Warning, LogSource::Engine, "Resource not found: " + kind + " \"" + path + "\"");
}

// Touches neither the cache, the read counter nor the log, because ReadAhead's threads call it at
// the same time. texture() and ReadAhead::finish() do that bookkeeping.
std::shared_ptr<Texture> Resources::readTexture(const std::string& path) const {
    std::string bytes;
    auto t = std::make_shared<Texture>();
    std::string full = resolve("resources/" + path + ".png");
    if (full.empty() || !readFile(full, bytes) || !decodePng(bytes, *t)) return nullptr;
    t->path = path;
    return t;
}

std::shared_ptr<Texture> Resources::texture(const std::string& path, bool warn) {
    std::string key = "tex:" + path;
    if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<Texture>(it->second);
    auto t = readTexture(path);
    if (!t) {
        if (warn) warnMissing("texture", path);
        return nullptr;
    }
    cache_[key] = t;
    // Only real reads count; a cache hit returns before this.
    ++textureReads_;
    return t;
}

// Null with an empty `error` means there is no such file or the path was refused; null with text
// means the file is there but bad. The message is handed back instead of logged because threads
// call this too. Primitive names win over files of the same name.
std::shared_ptr<Mesh> Resources::readMesh(const std::string& path, std::string& error) const {
    error.clear();
    std::shared_ptr<Mesh> m = Mesh::primitive(path);
    if (m) return m;
    std::string text;
    std::string full = resolve("resources/" + path + ".mesh.json");
    if (full.empty() || !readFile(full, text)) return nullptr;
    try {
        auto j = parseJsonFile(text, full);
        auto f = [](const nlohmann::json& v) {
            float out;
            if (!dataFloat(v, out)) throw std::runtime_error("expected numbers of at most 1e9 in size");
            return out;
        };
        m = std::make_shared<Mesh>();
        for (auto& v : j.at("vertices")) m->vertices.push_back({f(v.at(0)), f(v.at(1)), f(v.at(2))});
        // An index that is not an integer becomes -1 and is caught by valid() below, which refuses
        // the whole mesh.
        for (auto& i : j.at("triangles")) m->triangles.push_back(i.is_number_integer() ? (int)i.get<long long>() : -1);
        if (j.contains("uv"))
            for (auto& v : j["uv"]) m->uv.push_back({f(v.at(0)), f(v.at(1))});
        if (j.contains("colors"))
            for (auto& c : j["colors"]) m->colors.push_back({f(c.at(0)), f(c.at(1)), f(c.at(2)), c.size() > 3 ? f(c.at(3)) : 1.f});
    } catch (const std::exception& e) {
        error = "Mesh \"" + path + "\" is unreadable: " + e.what();
        return nullptr;
    }
    if (!m->valid()) {
        error = "Mesh \"" + path + "\" has triangle indices outside its vertices";
        return nullptr;
    }
    // Brings uv to one entry per vertex: missing ones become zero and surplus ones are dropped.
    m->uv.resize(m->vertices.size(), Vec2(0));
    m->recalculateNormals();
    m->recalculateBounds();
    m->path = path;
    return m;
}

// Refills pixels that were dropped to save memory, such as those ReadAhead::finish() clears, in
// the same Texture so that its holders keep their pointer. If the pixels are still there it
// returns true without reading. The version is left alone, and a failure leaves `t` unchanged.
bool Resources::rereadPixels(Texture& t) const {
    if (t.pixels.size() >= size_t(t.width) * size_t(t.height) * 4) return true;
    if (t.path.empty()) return false;
    std::string bytes;
    const std::string full = resolve("resources/" + t.path + ".png");
    Texture again;
    // A file whose picture has changed size since the first read is refused, since the recorded
    // width and height would no longer fit the pixels.
    if (full.empty() || !readFile(full, bytes) || !decodePng(bytes, again) || again.width != t.width ||
        again.height != t.height)
        return false;
    t.pixels = std::move(again.pixels);
    return true;
}

std::shared_ptr<Mesh> Resources::mesh(const std::string& path, bool warn) {
    // Built-in primitives are shared; the game copies before editing one.
    std::string key = "mesh:" + path;
    if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<Mesh>(it->second);
    std::string error;
    std::shared_ptr<Mesh> m = readMesh(path, error);
    if (!m) {
        // A damaged file is logged even when `warn` is false; that flag only silences a missing
        // one.
        if (!error.empty()) {
            if (log_) log_->write(LogLevel::Error, LogSource::Engine, error);
        } else if (warn) {
            warnMissing("mesh", path);
        }
        return nullptr;
    }
    cache_[key] = m;
    return m;
}

std::shared_ptr<AudioClip> Resources::audioClip(const std::string& path, bool warn) {
    std::string key = "clip:" + path;
    if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<AudioClip>(it->second);
    std::string bytes, err;
    auto c = std::make_shared<AudioClip>();
    std::string full = resolve("resources/" + path + ".wav");
    if (full.empty() || !readFile(full, bytes)) {
        if (warn) warnMissing("audio clip", path);
        return nullptr;
    }
    if (!decodeWav(bytes, *c, err)) {
        if (log_) log_->write(LogLevel::Error, LogSource::Engine, "Audio clip \"" + path + "\": " + err);
        return nullptr;
    }
    c->path = path;
    cache_[key] = c;
    return c;
}

std::shared_ptr<Font> Resources::font(const std::string& path, bool warn) {
    std::string key = "font:" + path;
    if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<Font>(it->second);
    std::string bytes;
    std::string full = resolve("fonts/" + path + ".ttf");
    if (full.empty() || !readFile(full, bytes)) {
        if (warn) warnMissing("font", path);
        return nullptr;
    }
    auto f = std::make_shared<Font>();
    // The bytes are kept as they are, without a check that they form a font.
    f->data.assign(bytes.begin(), bytes.end());
    f->path = path;
    cache_[key] = f;
    return f;
}

std::shared_ptr<Font> Resources::defaultFont() { return font("DejaVuSans-Bold", false); }

// `why` is filled only when the file exists but is refused; for a missing file it stays as the
// caller left it.
std::shared_ptr<ObjectTemplate> Resources::objectTemplate(const std::string& path, bool warn, std::string* why) {
    std::string key = "template:" + path;
    if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<ObjectTemplate>(it->second);
    std::string text;
    std::string rel = "resources/" + path + ".json";
    std::string full = resolve(rel);
    if (full.empty() || !readFile(full, text)) {
        if (warn) warnMissing("template", path);
        return nullptr;
    }
    auto p = std::make_shared<ObjectTemplate>();
    // Returns nullptr so that a caller can report and leave in one statement.
    auto refuse = [&](const std::string& problem) {
        std::string line = rel + ": " + problem;
        if (why) *why = line;
        if (log_) log_->write(LogLevel::Error, LogSource::Engine, line);
        return nullptr;
    };
    auto doc = std::make_shared<DataDoc>();
    std::string problem;
    if (!parseData(text, *doc, problem)) return refuse(problem);
    const DataNode* object = doc->root.find("object");
    if (!object || !object->isObject()) return refuse("a template holds {\"object\": {...}}");
    // The template takes over the whole document, not just the "object" node, which was found only
    // to check the shape.
    p->data = std::move(doc);
    p->path = path;
    p->file = rel;
    cache_[key] = p;
    return p;
}

}  // namespace eng
