#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"

namespace eng {

class Log;
struct DataDoc;

class Asset {
public:
    virtual ~Asset() = default;
    std::string path;  // resource path, or "" for run-time assets
};

// An RGBA8 image; also serves as a sprite (size in world units = pixels / pixelsPerUnit).
class Texture : public Asset {
public:
    static constexpr const char* kKind = "texture";
    int width = 0, height = 0;
    // RGBA, top row first. The renderer drops those of a texture read from a
    // file once they are on the GPU, or when it was not drawn at all; a scene
    // load keeps none for one only its inactive objects name
    // (Resources::rereadPixels brings them back).
    std::vector<uint8_t> pixels;
    float pixelsPerUnit = 100;
    bool repeat = true;
    unsigned long long version = 1;  // bumped when pixels change
};

struct Bounds {
    Vec3 center{0};
    Vec3 extents{0};
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
};

// A mesh the game may build or change at run time.
class Mesh : public Asset {
public:
    static constexpr const char* kKind = "mesh";
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<Vec2> uv;
    std::vector<Color> colors;  // optional, per vertex
    std::vector<int> triangles;
    Bounds bounds;
    unsigned long long version = 1;  // bumped by markChanged

    void recalculateNormals();  // flat where triangles do not share vertices
    void recalculateBounds();
    void markChanged() { ++version; }
    void clear();
    bool valid() const;  // every index inside the vertex array

    // Built-in primitives, unit sized and centred: "Cube", "Sphere",
    // "Icosphere", "Cylinder", "Capsule", "Plane" (10x10, y up), "Quad" (1x1, facing -z).
    static std::shared_ptr<Mesh> primitive(const std::string& name);
    // The built-in cylinder with half its sides: what a far view draws of a thin one.
    static std::shared_ptr<Mesh> farCylinder();
};

class AudioClip : public Asset {
public:
    static constexpr const char* kKind = "audio clip";
    int sampleRate = 44100;
    int channels = 1;
    std::vector<int16_t> samples;  // interleaved
    double length() const { return channels > 0 && sampleRate > 0 ? double(samples.size()) / channels / sampleRate : 0; }
    unsigned long long backendId = 0;  // buffer of the audio backend
};

class Font : public Asset {
public:
    static constexpr const char* kKind = "font";
    std::vector<uint8_t> data;  // TrueType bytes
};

// An object template: its JSON, instantiated on demand.
class ObjectTemplate : public Asset {
public:
    static constexpr const char* kKind = "template";
    std::shared_ptr<const DataDoc> data;  // read once, shared by every instance
    std::string file;  // for error messages
};

// Resources by path, inside the asset root only.
class Resources {
public:
    void setRoot(const std::string& root) { root_ = root; }
    const std::string& root() const { return root_; }
    void setLog(Log* log) { log_ = log; }

    // Absent (null) with one warning when the file does not exist.
    std::shared_ptr<Texture> texture(const std::string& path, bool warn = true);
    std::shared_ptr<Mesh> mesh(const std::string& path, bool warn = true);
    std::shared_ptr<AudioClip> audioClip(const std::string& path, bool warn = true);
    std::shared_ptr<Font> font(const std::string& path, bool warn = true);
    // `why`, when given, receives what is wrong with a template that is absent.
    std::shared_ptr<ObjectTemplate> objectTemplate(const std::string& path, bool warn = true, std::string* why = nullptr);

    template <class T> std::shared_ptr<T> load(const std::string& path, bool warn = true);
    // A texture or mesh read from its file, held by nobody; null when it is
    // missing or unreadable (`error` says why, "" for a missing mesh). They
    // change nothing here, so other threads may call them (see ReadAhead).
    std::shared_ptr<Texture> readTexture(const std::string& path) const;
    std::shared_ptr<Mesh> readMesh(const std::string& path, std::string& error) const;

    // Full file path for a relative one, or "" when it escapes the root.
    std::string resolve(const std::string& relative) const;
    static bool safeRelative(const std::string& relative);
    // Reads a whole file; false when missing.
    static bool readFile(const std::string& path, std::string& out);

    std::shared_ptr<Font> defaultFont();

    // Textures read so far (a count that only grows) and a visit of every
    // cached one: the renderer drops the pixels of those it never drew.
    unsigned long long textureReads() const { return textureReads_; }
    template <class F> void forEachTexture(F&& visit) {
        for (auto& [key, asset] : cache_)
            if (key.compare(0, 4, "tex:") == 0) visit(static_cast<Texture&>(*asset));
    }
    // Pixels of a texture read from the asset root again after they were
    // dropped (nothing to do when it has them); false when they cannot be:
    // a run-time texture, or a file that no longer holds an image of its size.
    bool rereadPixels(Texture& t) const;

private:
    friend class ReadAhead;
    void warnMissing(const std::string& kind, const std::string& path);
    std::string root_ = "assets";
    Log* log_ = nullptr;
    std::map<std::string, std::shared_ptr<Asset>> cache_;
    unsigned long long textureReads_ = 0;
};

// Textures and meshes read on other threads while the caller goes on (a
// scene being built, whose first load would otherwise wait for each file in
// turn). What was read joins the resources at finish(); what could not be read
// is left for texture() and mesh() to report. In AssetReadAhead.cpp.
class ReadAhead {
public:
    explicit ReadAhead(Resources& res);
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead();  // waits for the threads; keeps nothing
    // `shown` false: only objects inactive at load name it; its pixels are
    // checked and let go at finish(), read again when first drawn.
    void texture(std::string_view path, bool shown = true);
    void mesh(std::string_view path);
    void finish();

private:
    struct State;
    void add(bool texture, std::string_view path, bool shown);
    Resources& res_;
    std::unique_ptr<State> s_;  // made for the first file not held yet
};

template <> inline std::shared_ptr<Texture> Resources::load<Texture>(const std::string& p, bool w) { return texture(p, w); }
template <> inline std::shared_ptr<Mesh> Resources::load<Mesh>(const std::string& p, bool w) { return mesh(p, w); }
template <> inline std::shared_ptr<AudioClip> Resources::load<AudioClip>(const std::string& p, bool w) { return audioClip(p, w); }
template <> inline std::shared_ptr<Font> Resources::load<Font>(const std::string& p, bool w) { return font(p, w); }
template <> inline std::shared_ptr<ObjectTemplate> Resources::load<ObjectTemplate>(const std::string& p, bool w) { return objectTemplate(p, w); }

// Decoders, shared by resources and tests. stb_image's implementation is
// compiled in engine/core/Assets.cpp; other engine files include the header only.
bool decodePng(const std::string& bytes, Texture& out);
bool decodeWav(const std::string& bytes, AudioClip& out, std::string& error);

}  // namespace eng
