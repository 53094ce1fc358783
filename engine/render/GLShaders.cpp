#include "engine/render/GLShaders.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/core/Log.h"

namespace eng::gl {

namespace {

namespace fsys = std::filesystem;

// The shader bodies carry no #version of their own, so one text serves both GLs. ES has no default
// precision for float in fragment shaders nor for sampler2DShadow, hence the extra lines there.
const char* versionLine() {
    return epoxy_is_desktop_gl() ? "#version 330 core\n"
                                 : "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n";
}

// Returns 0 and fills `error` on failure, with nothing left to delete. GL joins the three strings
// as one source: the version has to come first, and the defines must precede the #ifdefs of the
// body.
GLuint compile(GLenum type, const char* body, const std::string& defines, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* parts[3] = {versionLine(), defines.c_str(), body};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // A driver may report no log at all. One zeroed char then still makes log.data() a valid
        // empty string.
        std::vector<char> log(size_t(len > 1 ? len : 1));
        glGetShaderInfoLog(s, (GLsizei)log.size(), nullptr, log.data());
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Both stages get the same defines, so the outputs of one and the inputs of the other are switched
// on together. On each failure path the objects made so far are deleted before 0 is returned.
GLuint link(const char* vs, const char* fs, std::string& error, const std::string& defines, bool retrievable) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, defines, error);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, defines, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    // The hint counts only for a link that follows it; set later, the driver need not keep a
    // binary for store to fetch.
    if (retrievable) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here. They go when the program does, so
    // callers have just the program to delete.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {0};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

constexpr uint64_t kHashStart = 1469598103934665603ull;
// Takes the running hash and returns it continued, so several pieces chain into one value. Each
// byte is mixed in before the multiply, which makes the order of bytes matter.
uint64_t hashBytes(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Eight bytes without a terminating zero: compare and copy it by sizeof, not as a C string.
// Entries that start otherwise are rejected, so changing it retires all entries written before.
constexpr char kMagic[8] = {'H', 'L', 'P', 'R', 'O', 'G', '0', '1'};

// A regular file of at most `limit` bytes, read whole.
bool readBounded(const std::string& path, size_t limit, std::string& out) {
    std::error_code ec;
    // Checked before opening, because opening a pipe could block and a directory has no bytes to
    // read.
    if (!fsys::is_regular_file(path, ec)) return false;
    const auto size = fsys::file_size(path, ec);
    if (ec || size > limit) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.resize(size_t(size));
    const size_t got = size ? std::fread(out.data(), 1, out.size(), f) : 0;
    // Grown since it was measured: not one of ours.
    const bool whole = got == out.size() && std::fgetc(f) == EOF;
    std::fclose(f);
    return whole;
}

// The fields of an entry, in order, each checked against what is left.
struct EntryReader {
    // A reference, so the string has to outlive the reader.
    const std::string& bytes;
    size_t pos = 0;
    template <class T>
    bool take(T& v) {
        // Compared as what is left, not as pos + size, which could wrap. pos never passes the end,
        // so the subtraction can't go below zero.
        if (bytes.size() - pos < sizeof v) return false;
        std::memcpy(&v, bytes.data() + pos, sizeof v);
        pos += sizeof v;
        return true;
    }
    bool take(std::string& s, size_t n) {
        // `n` may come straight from the file. With 100 bytes, pos 12 and a damaged length of
        // 4294967295, 88 < n fails the read before anything is allocated.
        if (bytes.size() - pos < n) return false;
        s.assign(bytes, pos, n);
        pos += n;
        return true;
    }
};

// Writes the value's raw bytes in the machine's own byte order, as EntryReader::take reads them
// back. Only for plain types such as integers: a string has to be appended by its contents.
template <class T>
void put(std::string& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

// The way round the cache: nothing is looked up or stored, and the driver's compiler is not
// released afterwards.
GLuint buildProgram(const char* vs, const char* fs, std::string& error, const std::string& defines) {
    return link(vs, fs, error, defines, false);
}

// Starts afresh: counts, messages already said and the write permission are reset. An empty `dir`,
// or a driver without program binaries, leaves binaries_ false, and build then compiles every
// time.
void ProgramCache::open(const std::string& dir, const std::string& buildId, Log* log) {
    dir_ = dir;
    log_ = log;
    writable_ = true;
    counts_ = {};
    said_.clear();
    binaries_ = false;
    if (dir.empty()) return;
    // Program binaries are core in GLES 3.0 and in desktop GL 4.1; an older desktop context needs
    // the extension.
    const bool api = !epoxy_is_desktop_gl() || epoxy_gl_version() >= 41 ||
                     epoxy_has_gl_extension("GL_ARB_get_program_binary");
    if (!api) return;
    GLint formats = 0;
    // A driver can offer the calls and yet no format to save in, so the count decides. Errors are
    // drained so a later check doesn't take them for its own.
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    while (glGetError() != GL_NO_ERROR) {
    }
    binaries_ = formats > 0;
    auto text = [](GLenum name) {
        const GLubyte* v = glGetString(name);
        return v ? std::string(reinterpret_cast<const char*>(v)) : std::string("?");
    };
    // Stored in each entry and compared whole by load, so a driver update or a new build id turns
    // old binaries away.
    identity_ = text(GL_VENDOR) + "\n" + text(GL_RENDERER) + "\n" + text(GL_VERSION) + "\n" + buildId;
}

GLuint ProgramCache::build(const char* vs, const char* fs, std::string& error, const std::string& defines) {
    if (!binaries_) {
        ++counts_.built;
        GLuint p = link(vs, fs, error, defines, false);
        releaseCompiler();
        return p;
    }
    uint64_t h = kHashStart;
    // The + 1 hashes each part's terminating zero too, which marks where it ends: "ab" then "c"
    // differs from "a" then "bc". The version line is included because the same body compiles
    // differently on desktop and ES.
    for (const char* part : {versionLine(), defines.c_str(), vs, fs}) h = hashBytes(h, part, std::strlen(part) + 1);
    char name[24];
    std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(h));
    const std::string file = (fsys::path(dir_) / name).string();
    // A miss and a rejected entry both give 0 and go on to compile. The fresh binary then replaces
    // the rejected file under the same name.
    if (GLuint p = load(file, h)) {
        ++counts_.loaded;
        return p;
    }
    GLuint p = link(vs, fs, error, defines, true);
    releaseCompiler();
    if (!p) return 0;
    ++counts_.built;
    store(p, file, h);
    return p;
}

// A driver's compiler keeps its library of built-in functions (megabytes in
// a software one) until told to let go. Programs come from the cache but
// the first time, and a build is rare after the first frames: it is let go
// after each.
void ProgramCache::releaseCompiler() {
    // Negative means not asked yet; the answer is kept, so the driver is queried once.
    if (canRelease_ < 0)
        canRelease_ = !epoxy_is_desktop_gl() || epoxy_gl_version() >= 41 ||
                      epoxy_has_gl_extension("GL_ARB_ES2_compatibility");
    if (canRelease_) glReleaseShaderCompiler();
}

// Returns a linked program or 0, and never touches the caller's error text. The checks go from
// cheap to costly, and the driver sees the bytes only after all the others have passed.
GLuint ProgramCache::load(const std::string& file, uint64_t sourceHash) {
    std::error_code ec;
    // The link itself is looked at, not its target, so a dangling link is reported as unreadable
    // rather than passed over as missing.
    if (!fsys::exists(fsys::symlink_status(file, ec))) return 0;  // not made yet
    auto reject = [&](const char* why) -> GLuint {
        ++counts_.rejected;
        say(std::string("renderer: shader cache entries ") + why + ", rebuilt");
        return 0;
    };
    std::string bytes;
    if (!readBounded(file, kMaxEntryBytes, bytes)) return reject("unreadable or too big");
    EntryReader in{bytes};
    char magic[sizeof kMagic];
    uint32_t identityLen = 0, format = 0, binaryLen = 0;
    uint64_t hash = 0, checksum = 0;
    std::string identity;
    // The fields must be taken in the order store puts them, each take moving pos on. What remains
    // has to be exactly the binary: one byte too few or too many counts as damage.
    if (!in.take(magic) || std::memcmp(magic, kMagic, sizeof magic) != 0 || !in.take(identityLen) ||
        !in.take(identity, identityLen) || !in.take(hash) || !in.take(format) || !in.take(binaryLen) ||
        !in.take(checksum) || bytes.size() - in.pos != binaryLen || binaryLen == 0)
        return reject("damaged");
    // The identity isn't part of the file name, so an entry of another driver is found under the
    // same name and has to be told apart here.
    if (identity != identity_ || hash != sourceHash) return reject("of another driver or build");
    const char* binary = bytes.data() + in.pos;
    if (hashBytes(kHashStart, binary, binaryLen) != checksum) return reject("damaged");
    GLuint p = glCreateProgram();
    glProgramBinary(p, GLenum(format), binary, GLsizei(binaryLen));
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    while (glGetError() != GL_NO_ERROR) {  // a refused binary raises an error, nothing more
    }
    if (!ok) {
        glDeleteProgram(p);
        return reject("refused by the driver");
    }
    return p;
}

// Failing here costs the caller nothing: the program is already linked and usable, it just isn't
// kept for the next run.
void ProgramCache::store(GLuint program, const std::string& file, uint64_t sourceHash) {
    if (!writable_) return;
    GLint len = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &len);
    // The 64 leaves room for the fixed fields, which take 8 + 4 + 8 + 4 + 4 + 8 = 36 bytes. An
    // entry over the limit would be rejected by load at each start, so it isn't written.
    if (len <= 0 || size_t(len) + identity_.size() + 64 > kMaxEntryBytes) return;
    std::vector<char> binary(static_cast<size_t>(len));
    GLsizei got = 0;
    GLenum format = 0;
    glGetProgramBinary(program, len, &got, &format, binary.data());
    while (glGetError() != GL_NO_ERROR) {
    }
    if (got <= 0) return;
    std::string entry(kMagic, sizeof kMagic);
    put(entry, uint32_t(identity_.size()));
    entry += identity_;
    put(entry, sourceHash);
    put(entry, uint32_t(format));
    put(entry, uint32_t(got));
    put(entry, hashBytes(kHashStart, binary.data(), size_t(got)));
    entry.append(binary.data(), size_t(got));
    // Written aside and renamed: a reader (another copy of the game) never
    // sees half an entry.
    std::error_code ec;
    fsys::create_directories(dir_, ec);
    // The process id keeps two running copies off each other's temporary file. It lies beside the
    // target because a rename can't cross file systems.
    const std::string tmp = file + ".tmp" + std::to_string(getpid());
    std::FILE* f = ec ? nullptr : std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(entry.data(), 1, entry.size(), f) == entry.size();
    // fclose comes first in the expression so the file is closed even after a short write. Its
    // result counts because buffered bytes may fail to reach the disk only then.
    if (f) ok = std::fclose(f) == 0 && ok;
    if (ok) fsys::rename(tmp, file, ec);
    if (!ok || ec) {
        fsys::remove(tmp, ec);
        // One failure ends writing until the next open, so a full or read-only disk isn't tried
        // again for each shader.
        writable_ = false;
        say("renderer: the shader cache cannot be written in " + dir_ + ", shaders are built from source");
    }
}

// Each distinct line is logged once per open: ten entries rejected for one reason give one line,
// while the count still rises by ten.
void ProgramCache::say(const std::string& line) {
    for (const std::string& s : said_)
        if (s == line) return;
    said_.push_back(line);
    if (log_) log_->write(LogLevel::Info, LogSource::Engine, line);
}

// Lit meshes. Colours are premultiplied from here on so transparent
// materials and textures with soft edges blend without dark fringes.
// Each material compiles only what it uses (TEXTURED, LIT, SHADOWS, FOG,
// OPAQUE): a software rasteriser runs both sides of a branch, so a switch
// in a uniform would cost every pixel the texture and shadow lookups.
// The light is found per vertex and folded into the colour: the meshes are
// low-poly, their normals flat per face (boxes, walls), so it interpolates
// exactly there, and a pixel keeps only its lookups and the fog.
const char* kMeshVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform vec4 uColor;
#ifdef FOG
uniform vec3 uCamPos;
out vec3 vEye;               // from the camera
#endif
#ifdef LIT
uniform mat3 uNormalMat;
uniform vec3 uLightDir;      // towards the light
uniform vec3 uLightColor;
uniform vec3 uAmbient;
#endif
#ifdef SHADOWS
uniform mat4 uLightViewProj;
uniform float uShadowTexel;  // world size of one shadow texel
out vec3 vShadow;            // shadow map uv and depth
out vec3 vDirect;            // the colour the light adds where it is not shadowed
#endif
#ifdef TEXTURED
uniform vec2 uTiling;
out vec2 vUv;
#endif
out vec4 vColor;             // premultiplied, lit but for the shadowed light
invariant gl_Position;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
#ifdef FOG
    vEye = w.xyz - uCamPos;
#endif
    vec4 c = uColor * aColor;
#ifdef OPAQUE
    c.a = 1.0;
#endif
    c.rgb *= c.a;
    vColor = c;
#ifdef LIT
    vec3 n = normalize(uNormalMat * aNormal);
    vec3 direct = uLightColor * max(dot(n, uLightDir), 0.0);
#ifdef SHADOWS
    vColor.rgb = c.rgb * uAmbient;
    vDirect = c.rgb * direct;
    // Pushed along the normal by a texel or two: no acne on slopes. The
    // light's projection is orthographic, so this interpolates exactly.
    vShadow = (uLightViewProj * vec4(w.xyz + n * uShadowTexel * 1.5, 1.0)).xyz * 0.5 + 0.5;
#else
    vColor.rgb = c.rgb * (uAmbient + direct);
#endif
#endif
#ifdef TEXTURED
    // Mesh uv has v up; texture rows are stored top first.
    vUv = vec2(aUv.x, 1.0 - aUv.y) * uTiling;
#endif
    gl_Position = uViewProj * w;
}
)";

// SHADOWS needs LIT as well, since the vertex shader writes vShadow and vDirect only inside its
// LIT part. The shadow fade is complete 1/12 of the map from its border: at 0.05 it is 0.6, so a
// fully shadowed point still gets 0.4 of the light. Fog from 20 to 120 m is passed as (20, 0.01),
// and a pixel 70 m away is half fogged. Emission and fog are scaled by alpha to stay
// premultiplied, and the floor of 1/255 avoids dividing by a zero alpha.
const char* kMeshFS = R"(
#ifdef FOG
in vec3 vEye;
uniform vec3 uFogColor;
uniform vec2 uFog;           // start, 1 / (end - start)
#endif
#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uTex;
#endif
in vec4 vColor;
out vec4 fragColor;
uniform vec3 uEmission;
#ifdef SHADOWS
in vec3 vShadow;
in vec3 vDirect;
uniform sampler2DShadow uShadowMap;

// One lookup: the linear filter blends the four nearest comparisons. It
// fades out towards the border of the shadowed square instead of a hard
// cut, and so gives full light outside it with no test. (Nothing is drawn
// beyond the light's far plane, 150 m behind the view: no test for that.)
float shadowAt(vec3 c) {
    float s = texture(uShadowMap, c);
    vec2 edge = min(c.xy, 1.0 - c.xy);
    float fade = clamp(min(edge.x, edge.y) * 12.0, 0.0, 1.0);
    return mix(1.0, s, fade);
}
#endif

void main() {
#ifdef SHADOWS
    vec4 base = vec4(vColor.rgb + vDirect * shadowAt(vShadow), vColor.a);
#else
    vec4 base = vColor;
#endif
#ifdef OPAQUE
    base.a = 1.0;
#endif
#ifdef TEXTURED
    vec4 t = texture(uTex, vUv);
#ifdef OPAQUE
    // Back to the texture's own colour: its alpha is not a coverage here.
    base.rgb *= t.rgb * (1.0 / max(t.a, 1.0 / 255.0));
#else
    base *= t;
#endif
#endif
    vec3 rgb = base.rgb + uEmission * base.a;
#ifdef FOG
    float f = clamp((length(vEye) - uFog.x) * uFog.y, 0.0, 1.0);
    rgb = mix(rgb, uFogColor * base.a, f);
#endif
    fragColor = vec4(rgb, base.a);
}
)";

// Position sits at location 0 as in kMeshVS, so the same vertex arrays serve both. The light
// matrix here must match the one the mesh pass looks the map up with, or shadows shift away from
// their casters.
const char* kShadowVS = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
invariant gl_Position;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    gl_Position = uLightViewProj * w;
}
)";

// The depth is what the mesh shader compares against; the colour is a constant that carries
// nothing.
const char* kShadowFS = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Sky gradient on a full-screen triangle, from the view direction of each
// pixel. The ray is linear across the screen, so it is found per vertex.
const char* kSkyVS = R"(
uniform mat4 uInvViewProj;
out vec3 vRay;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
    vec4 near = uInvViewProj * vec4(p, -1.0, 1.0);
    vRay = far.xyz / far.w - near.xyz / near.w;
    gl_Position = vec4(p, 0.9999, 1.0);
}
)";

// Both halves equal uHorizon at dir.y = 0, so no seam shows. The square root makes the sky change
// fastest near the horizon: at dir.y = 0.25 it is already halfway to uTop. Below, the ground
// colour is reached at dir.y = -1/6.
const char* kSkyFS = R"(
in vec3 vRay;
out vec4 fragColor;
uniform vec3 uHorizon;
uniform vec3 uTop;
uniform vec3 uFogColor;
uniform float uFogOn;
void main() {
    vec3 dir = normalize(vRay);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 sky = mix(uHorizon, uTop, sqrt(up));
    // The ground side of the horizon takes the fog colour so the world fades into it.
    vec3 below = mix(uHorizon, uFogColor, uFogOn);
    vec3 c = dir.y >= 0.0 ? sky : mix(uHorizon, below * 0.92, clamp(-dir.y * 6.0, 0.0, 1.0));
    fragColor = vec4(c, 1.0);
}
)";

// Screen and world quads: textures with a tint, or distance-field text
// (TEXT), each a program of its own: a software rasteriser would run the
// text's edge filter on every picture's pixels too. A quad of a texture of one
// colour has it folded into the tint and skips the lookup (uFlat): a branch
// on a uniform costs nothing per pixel, where one more program would be one
// more shader for the driver to compile at start.
const char* kQuadVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kQuadFS = R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTex;
#ifdef TEXT
uniform float uEdge;
void main() {
    float d = texture(uTex, vUv).r;
    float w = max(fwidth(d) * 0.7, 0.004);
    fragColor = vColor * smoothstep(uEdge - w, uEdge + w, d);
}
#else
uniform bool uFlat;
void main() { fragColor = uFlat ? vColor : texture(uTex, vUv) * vColor; }
#endif
)";

}  // namespace eng::gl
