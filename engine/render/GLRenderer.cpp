// The GL backend: cameras, lit meshes with a shadow map, sky and fog,
// sprites and text meshes, then the canvases, screen-space textures and the
// GUI pass. Everything the scene holds is read each frame; GPU copies of
// meshes and textures follow their version stamps.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/GLShaders.h"
#include "engine/render/Renderer.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace eng {

namespace {

struct MeshVertex {
    float p[3];
    float n[3];
    float uv[2];
    float c[4];
};

struct QuadVertex {
    float p[3];
    float uv[2];
    float c[4];
    float mode;  // 0 texture, 1 distance-field text
};

struct GpuTexture {
    std::weak_ptr<Texture> ref;
    GLuint id = 0;
    unsigned long long version = 0;
};

struct GpuMesh {
    std::weak_ptr<Mesh> ref;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    unsigned long long version = 0;
    size_t vboBytes = 0, iboBytes = 0;
    Vec3 center{0};
    float radius = 0;
    int uploads = 0;
};

struct MeshItem {
    const MeshRenderer* renderer;  // null for a static batch
    const Material* mat;
    const Mesh* mesh;
    GLuint vao;
    GLsizei count;
    Mat4 model;
    int layer;
    Vec3 center;
    float radius;
    bool castShadows;
};

// Static batching: meshes that have not moved for a few frames are merged,
// in world space, with every other such mesh of the same material in the
// same patch of the world. A level of two thousand boxes then costs a few
// dozen draw calls instead of thousands, which is what a software rasteriser
// (and a phone's driver) needs.
struct BatchKey {
    float emission[3];  // colours and tiling go into the vertices
    const Texture* texture;
    bool unlit;
    bool castShadows;
    int layer;
    int cellX, cellZ;
    bool operator==(const BatchKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
struct BatchKeyHash {
    size_t operator()(const BatchKey& k) const {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&k);
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < sizeof k; ++i) h = (h ^ p[i]) * 1099511628211ull;
        return size_t(h);
    }
};
struct StaticBatch {
    uint64_t signature = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    Vec3 center{0};
    float radius = 0;
    Material material;
    unsigned long long used = 0;
};
struct StaticState {
    Mat4 model{0};
    const Mesh* mesh = nullptr;
    unsigned long long meshVersion = 0;
    Color color;
    int stableFrames = 0;
    unsigned long long seen = 0;
};
constexpr int kStableFrames = 3;            // unmoved this long counts as static
constexpr float kBatchCell = 96.f;  // metres of world per batch: small enough to cull
constexpr size_t kMaxBatchedVertices = 20000;  // bigger meshes draw on their own

struct QuadItem {
    const Component* comp;  // SpriteRenderer or TextMesh
    bool text;
    Mat4 model;
    int layer;
    int order;
    Vec3 pos;
    float dist = 0;
};

struct Batch {
    GLuint tex;
    GLuint sampler;
    GLint first;
    GLsizei count;
};

struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        auto row = [&](int i) { return Vec4{m[0][i], m[1][i], m[2][i], m[3][i]}; };
        const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
        const Vec4 ps[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
        for (int i = 0; i < 6; ++i) {
            float len = glm::length(Vec3(ps[i]));
            planes[i] = len > 0 ? ps[i] / len : ps[i];
        }
    }
    bool visible(Vec3 c, float r) const {
        for (auto& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

Vec4 premul(const Color& c) { return {c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }

float maxScale(const Mat4& m) {
    return std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
}

bool inMask(int mask, int layer) { return layer >= 0 && layer < 32 && ((unsigned(mask) >> layer) & 1u); }

Canvas* rootCanvas(GameObject* obj) {
    Canvas* found = nullptr;
    for (Transform* t = obj->transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->getComponent<Canvas>()) found = c;
    return found;
}

// A rounded panel with a light border, drawn nine-sliced by boxes.
constexpr int kPanelSize = 32, kPanelCorner = 10;
std::vector<uint8_t> panelPixels() {
    std::vector<uint8_t> px(size_t(kPanelSize) * kPanelSize * 4);
    const float r = kPanelCorner;
    for (int y = 0; y < kPanelSize; ++y)
        for (int x = 0; x < kPanelSize; ++x) {
            float cx = std::clamp(x + 0.5f, r, kPanelSize - r), cy = std::clamp(y + 0.5f, r, kPanelSize - r);
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);  // distance from the inner rectangle
            float inside = std::clamp(r - d + 0.5f, 0.f, 1.f);
            float border = std::clamp(d - (r - 2.5f), 0.f, 1.f);
            // #1d2430 at 80 %, border white at 60 %.
            float br = 0x1d / 255.f, bg = 0x24 / 255.f, bb = 0x30 / 255.f, ba = 0.8f;
            float rr = br + (1 - br) * border * 0.6f, gg = bg + (1 - bg) * border * 0.6f, bl = bb + (1 - bb) * border * 0.6f;
            float a = (ba + (1 - ba) * border * 0.6f) * inside;
            uint8_t* p = &px[(size_t(y) * kPanelSize + x) * 4];
            p[0] = uint8_t(rr * 255 + 0.5f);
            p[1] = uint8_t(gg * 255 + 0.5f);
            p[2] = uint8_t(bl * 255 + 0.5f);
            p[3] = uint8_t(a * 255 + 0.5f);
        }
    return px;
}

class GLRenderer final : public IRenderer {
public:
    explicit GLRenderer(Engine& e);
    ~GLRenderer() override;
    void render(Engine& e) override { renderTo(e, 0); }
    bool screenshot(Engine& e, const std::string& path) override;

private:
    void renderTo(Engine& e, GLuint fbo);
    void collect(Engine& e);
    void shadowPass(Engine& e);
    void drawCamera(Engine& e, const Camera& cam, int W, int H);
    void drawMeshes(const Mat4& viewProj, Vec3 camPos, Vec3 camFwd, int mask, const Frustum& fr, bool sky);
    void drawMesh(const MeshItem& it, bool shadowed);
    void batchStatic();
    void buildBatch(StaticBatch& b, const std::vector<int>& members, uint64_t signature);
    void drawWorldQuads(const Mat4& viewProj, Vec3 camPos, Vec3 camFwd, int mask, const Frustum& fr);
    void draw2D(Engine& e, int W, int H);
    void drawCanvasTree(Transform* t, float scale, int H);
    void addQuad(GLuint tex, bool sdf, const Vec3 corners[4], const Vec2 uvs[4], Vec4 color);
    void addScreenQuad(GLuint tex, bool sdf, const Rect& r, const GuiMatrix* m, Vec2 uv0, Vec2 uv1, Vec4 color);
    void addScreenText(const std::string& text, bool bold, float px, const Rect& r, int halign, int valign,
                       bool wrap, const GuiMatrix* m, Vec4 color);
    void addNineSlice(GLuint tex, const Rect& r, const GuiMatrix* m, Vec4 color);
    void flushQuads(const Mat4& viewProj);
    void syncFonts();
    GLuint texture(const std::shared_ptr<Texture>& t);
    GpuMesh* mesh(const std::shared_ptr<Mesh>& m);
    void collectGarbage();
    FontAtlas& font(bool bold) { return (bold || !book_.loaded()) ? bold_ : book_; }
    GLuint fontTex(bool bold) { return (bold || !book_.loaded()) ? boldTex_ : bookTex_; }

    Engine& e_;
    GLuint shadowProg_ = 0, skyProg_ = 0, quadProg_ = 0;
    GLuint emptyVao_ = 0, quadVao_ = 0, quadVbo_ = 0;
    size_t quadVboBytes_ = 0;
    GLuint sampRepeat_ = 0, sampClamp_ = 0, sampFont_ = 0, sampShadow_ = 0;
    GLuint whiteTex_ = 0, panelTex_ = 0;
    // Two shadow maps, used in turn: writing this frame's never waits for
    // the previous frame's reads of the other.
    GLuint shadowFbos_[2] = {0, 0}, shadowTexs_[2] = {0, 0};
    GLuint shadowFbo_ = 0, shadowTex_ = 0;  // this frame's
    static constexpr int kShadowSize = 1024;
    static constexpr float kShadowHalf = 30.f;
    GLuint shotFbo_ = 0, shotColor_ = 0, shotDepth_ = 0;
    int shotW_ = 0, shotH_ = 0;
    FontAtlas bold_, book_;
    GLuint boldTex_ = 0, bookTex_ = 0;
    unsigned long long boldGen_ = 0, bookGen_ = 0;

    std::unordered_map<const Texture*, GpuTexture> textures_;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;

    // Per-frame scratch, kept to avoid allocations.
    std::vector<MeshItem> meshItems_, candidates_;
    std::unordered_map<const MeshRenderer*, StaticState> static_;
    std::unordered_map<BatchKey, StaticBatch, BatchKeyHash> staticBatches_;
    std::unordered_map<BatchKey, std::vector<int>, BatchKeyHash> groups_;
    std::vector<const MeshItem*> transparent_, opaque_;
    std::vector<QuadItem> quadItems_;
    std::vector<QuadItem*> quadOrder_;
    std::vector<QuadVertex> quads_;
    std::vector<Batch> batches_;
    std::vector<MeshVertex> meshScratch_;
    std::vector<uint32_t> indexScratch_;
    std::vector<uint8_t> pixelScratch_;
    std::vector<Canvas*> canvases_;
    std::vector<GUITexture*> guiTextures_;
    TextLayout layout_;

    // Mesh shader variants, one per set of features, built when first used.
    enum : unsigned { kTextured = 1, kLit = 2, kShadowed = 4, kFogged = 8, kOpaque = 16, kVariants = 32 };
    struct MeshProgram {
        GLuint prog = 0;
        bool tried = false;
        GLint model, viewProj, normalMat, tiling, color, emission, tex;
        GLint lightDir, lightColor, ambient, shadowMap, lightViewProj, shadowTexel, shadowUv;
        GLint camPos, fogColor, fog;
        unsigned long long pass = 0;  // whose camera uniforms it holds
        // Last values set: batches share most of them, so most draws set none.
        Mat4 model_{0};
        glm::mat3 normalMat_{0};
        Vec4 color_{-1};
        Vec3 emission_{-1};
        Vec2 tiling_{-1};
    };
    MeshProgram meshProgs_[kVariants];
    MeshProgram* meshProgram(unsigned variant);
    void useMeshProgram(MeshProgram& mp);
    void drawSky(const Mat4& viewProj);
    // Camera state of the mesh pass, uploaded to each variant on first use.
    struct MeshPass {
        unsigned long long id = 0;
        Mat4 viewProj{1};
        Vec3 camPos{0};
        GLuint prog = 0, tex = 0, sampler = 0;
        GLenum frontFace = 0;
    } pass_;
    GLint shModel_ = -1, shLvp_ = -1;
    GLint skyInv_ = -1, skyHorizon_ = -1, skyTop_ = -1, skyFog_ = -1, skyFogOn_ = -1;
    GLint qViewProj_ = -1, qTex_ = -1, qEdge_ = -1;

    // Scene state of the frame.
    const Light* light_ = nullptr;
    RenderSettings defaults_;
    const RenderSettings* settings_ = nullptr;
    bool shadowsOn_ = false;
    Mat4 lightViewProj_{1};
    unsigned long long frame_ = 0;
    bool failed_ = false;
};

GLRenderer::GLRenderer(Engine& e) : e_(e) {
    std::string err;
    // The variant with every feature proves the mesh shaders build here.
    if (meshProgram(kVariants - 1)) shadowProg_ = gl::buildProgram(gl::kShadowVS, gl::kShadowFS, err);
    if (shadowProg_) skyProg_ = gl::buildProgram(gl::kSkyVS, gl::kSkyFS, err);
    if (skyProg_) quadProg_ = gl::buildProgram(gl::kQuadVS, gl::kQuadFS, err);
    if (!quadProg_) {
        if (!err.empty()) e.logEngine(LogLevel::Error, "renderer: " + err);
        failed_ = true;
        return;
    }
    shModel_ = glGetUniformLocation(shadowProg_, "uModel");
    shLvp_ = glGetUniformLocation(shadowProg_, "uLightViewProj");
    skyInv_ = glGetUniformLocation(skyProg_, "uInvViewProj");
    skyHorizon_ = glGetUniformLocation(skyProg_, "uHorizon");
    skyTop_ = glGetUniformLocation(skyProg_, "uTop");
    skyFog_ = glGetUniformLocation(skyProg_, "uFogColor");
    skyFogOn_ = glGetUniformLocation(skyProg_, "uFogOn");
    qViewProj_ = glGetUniformLocation(quadProg_, "uViewProj");
    qTex_ = glGetUniformLocation(quadProg_, "uTex");
    qEdge_ = glGetUniformLocation(quadProg_, "uEdge");

    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &quadVao_);
    glGenBuffers(1, &quadVbo_);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), (void*)offsetof(QuadVertex, p));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), (void*)offsetof(QuadVertex, uv));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), (void*)offsetof(QuadVertex, c));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), (void*)offsetof(QuadVertex, mode));
    glBindVertexArray(0);

    auto sampler = [](GLint minF, GLint wrap) {
        GLuint s = 0;
        glGenSamplers(1, &s);
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minF);
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
        return s;
    };
    sampRepeat_ = sampler(GL_LINEAR_MIPMAP_NEAREST, GL_REPEAT);
    sampClamp_ = sampler(GL_LINEAR_MIPMAP_LINEAR, GL_CLAMP_TO_EDGE);
    sampFont_ = sampler(GL_LINEAR, GL_CLAMP_TO_EDGE);
    sampShadow_ = sampler(GL_LINEAR, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampShadow_, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(sampShadow_, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);

    auto makeTex = [](int w, int h, const uint8_t* px) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glGenerateMipmap(GL_TEXTURE_2D);
        return t;
    };
    const uint8_t white[4] = {255, 255, 255, 255};
    whiteTex_ = makeTex(1, 1, white);
    auto panel = panelPixels();
    for (size_t i = 0; i < panel.size(); i += 4)  // premultiplied like every texture
        for (int c = 0; c < 3; ++c) panel[i + c] = uint8_t(panel[i + c] * panel[i + 3] / 255);
    panelTex_ = makeTex(kPanelSize, kPanelSize, panel.data());

    // Shadow maps.
    glGenTextures(2, shadowTexs_);
    glGenFramebuffers(2, shadowFbos_);
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, shadowTexs_[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbos_[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexs_[i], 0);
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            e.logEngine(LogLevel::Warning, "renderer: no shadow map on this GL");
            glDeleteFramebuffers(2, shadowFbos_);
            shadowFbos_[0] = shadowFbos_[1] = 0;
            break;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // Fonts shipped in the asset root; Book for text, Bold for titles.
    auto loadFont = [&](FontAtlas& atlas, const char* file) {
        std::string bytes;
        std::string full = e.resources().resolve(std::string("fonts/") + file);
        if (full.empty() || !Resources::readFile(full, bytes)) return false;
        return atlas.load(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    };
    bool haveBold = loadFont(bold_, "DejaVuSans-Bold.ttf");
    bool haveBook = loadFont(book_, "DejaVuSans.ttf");
    if (!haveBold && haveBook) haveBold = loadFont(bold_, "DejaVuSans.ttf");
    if (!haveBold)
        if (auto f = e.resources().defaultFont()) haveBold = bold_.load(f->data);
    if (!haveBold) e.logEngine(LogLevel::Warning, "renderer: no font in the asset root, texts are not drawn");
    for (GLuint* t : {&boldTex_, &bookTex_}) {
        glGenTextures(1, t);
        glBindTexture(GL_TEXTURE_2D, *t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kAtlasSize, FontAtlas::kAtlasSize, 0, GL_RED,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

GLRenderer::~GLRenderer() {
    for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
    for (auto& [k, b] : staticBatches_) {
        glDeleteVertexArrays(1, &b.vao);
        glDeleteBuffers(1, &b.vbo);
        glDeleteBuffers(1, &b.ibo);
    }
    for (auto& [k, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    GLuint texs[] = {whiteTex_, panelTex_, shadowTexs_[0], shadowTexs_[1], boldTex_, bookTex_};
    glDeleteTextures(6, texs);
    GLuint samps[] = {sampRepeat_, sampClamp_, sampFont_, sampShadow_};
    glDeleteSamplers(4, samps);
    if (shadowFbos_[0]) glDeleteFramebuffers(2, shadowFbos_);
    if (shotFbo_) {
        glDeleteFramebuffers(1, &shotFbo_);
        glDeleteRenderbuffers(1, &shotColor_);
        glDeleteRenderbuffers(1, &shotDepth_);
    }
    glDeleteBuffers(1, &quadVbo_);
    glDeleteVertexArrays(1, &quadVao_);
    glDeleteVertexArrays(1, &emptyVao_);
    for (GLuint p : {shadowProg_, skyProg_, quadProg_})
        if (p) glDeleteProgram(p);
    for (const MeshProgram& mp : meshProgs_)
        if (mp.prog) glDeleteProgram(mp.prog);
}

// ---- GPU copies of assets ----
GLuint GLRenderer::texture(const std::shared_ptr<Texture>& t) {
    if (!t || t->width <= 0 || t->height <= 0 || t->pixels.size() < size_t(t->width) * t->height * 4) return 0;
    GpuTexture& g = textures_[t.get()];
    if (g.id && g.ref.lock() != t) {  // same address, another texture
        glDeleteTextures(1, &g.id);
        g = GpuTexture{};
    }
    if (g.id && g.version == t->version) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    g.ref = t;
    g.version = t->version;
    // Premultiplied on the way in: filtering and mipmaps then never bleed
    // the colour of transparent texels into edges.
    const size_t n = size_t(t->width) * t->height * 4;
    pixelScratch_.resize(n);
    const uint8_t* src = t->pixels.data();
    for (size_t i = 0; i < n; i += 4) {
        unsigned a = src[i + 3];
        pixelScratch_[i] = uint8_t((src[i] * a + 127) / 255);
        pixelScratch_[i + 1] = uint8_t((src[i + 1] * a + 127) / 255);
        pixelScratch_[i + 2] = uint8_t((src[i + 2] * a + 127) / 255);
        pixelScratch_[i + 3] = uint8_t(a);
    }
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixelScratch_.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    return g.id;
}
// A vertex array for MeshVertex data with its vertex and index buffers; left bound.
static void makeMeshVertexArray(GLuint& vao, GLuint& vbo, GLuint& ibo) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, p));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, n));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, uv));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, c));
}


GpuMesh* GLRenderer::mesh(const std::shared_ptr<Mesh>& m) {
    if (!m) return nullptr;
    GpuMesh& g = meshes_[m.get()];
    if (g.vao && g.ref.lock() != m) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
        g = GpuMesh{};
    }
    if (g.vao && g.version == m->version) return g.count > 0 ? &g : nullptr;
    if (!g.vao) {
        makeMeshVertexArray(g.vao, g.vbo, g.ibo);
        glBindVertexArray(0);
    }
    g.ref = m;
    g.version = m->version;
    ++g.uploads;

    const size_t nv = m->vertices.size();
    const bool hasN = m->normals.size() == nv, hasUv = m->uv.size() == nv, hasC = m->colors.size() == nv;
    // Triangles with an index outside the vertices are dropped, not drawn.
    indexScratch_.clear();
    for (size_t i = 0; i + 2 < m->triangles.size(); i += 3) {
        int a = m->triangles[i], b = m->triangles[i + 1], c = m->triangles[i + 2];
        if (a < 0 || b < 0 || c < 0 || size_t(a) >= nv || size_t(b) >= nv || size_t(c) >= nv) continue;
        indexScratch_.push_back(uint32_t(a));
        indexScratch_.push_back(uint32_t(b));
        indexScratch_.push_back(uint32_t(c));
    }
    meshScratch_.resize(nv);
    Vec3 lo{1e30f}, hi{-1e30f};
    for (size_t i = 0; i < nv; ++i) {
        MeshVertex& v = meshScratch_[i];
        const Vec3 p = m->vertices[i];
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        v.p[0] = p.x, v.p[1] = p.y, v.p[2] = p.z;
        const Vec3 n = hasN ? m->normals[i] : Vec3{0};
        v.n[0] = n.x, v.n[1] = n.y, v.n[2] = n.z;
        const Vec2 uv = hasUv ? m->uv[i] : Vec2{0};
        v.uv[0] = uv.x, v.uv[1] = uv.y;
        const Color c = hasC ? m->colors[i] : Color{1, 1, 1, 1};
        v.c[0] = c.r, v.c[1] = c.g, v.c[2] = c.b, v.c[3] = c.a;
    }
    if (!hasN) {
        // Area-weighted vertex normals (flat where triangles share no vertices).
        for (size_t i = 0; i < indexScratch_.size(); i += 3) {
            uint32_t a = indexScratch_[i], b = indexScratch_[i + 1], c = indexScratch_[i + 2];
            Vec3 n = glm::cross(m->vertices[b] - m->vertices[a], m->vertices[c] - m->vertices[a]);
            for (uint32_t k : {a, b, c})
                for (int j = 0; j < 3; ++j) meshScratch_[k].n[j] += n[j];
        }
        for (auto& v : meshScratch_) {
            Vec3 n{v.n[0], v.n[1], v.n[2]};
            float l = glm::length(n);
            n = l > 0 ? n / l : Vec3{0, 1, 0};
            v.n[0] = n.x, v.n[1] = n.y, v.n[2] = n.z;
        }
    }
    g.center = nv ? (lo + hi) * 0.5f : Vec3{0};
    g.radius = nv ? glm::length(hi - lo) * 0.5f : 0;
    g.count = GLsizei(indexScratch_.size());

    // A mesh that changed before is one the game keeps changing (skid
    // marks): stream it into a freshly allocated store so the driver never waits
    // for the previous frame's draw.
    const GLenum usage = g.uploads > 1 ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    const size_t vb = nv * sizeof(MeshVertex), ib = indexScratch_.size() * sizeof(uint32_t);
    if (vb > g.vboBytes || g.uploads == 1) g.vboBytes = g.uploads > 1 ? vb + vb / 2 : vb;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.vboBytes), nullptr, usage);
    if (vb) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vb), meshScratch_.data());
    if (ib > g.iboBytes || g.uploads == 1) g.iboBytes = g.uploads > 1 ? ib + ib / 2 : ib;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.iboBytes), nullptr, usage);
    if (ib) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ib), indexScratch_.data());
    glBindVertexArray(0);
    return g.count > 0 ? &g : nullptr;
}

void GLRenderer::collectGarbage() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.ref.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.ref.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

void GLRenderer::syncFonts() {
    auto sync = [](FontAtlas& f, GLuint tex, unsigned long long& gen) {
        if (!f.loaded()) return;
        if (gen != f.generation()) gen = f.generation();
        if (!f.dirty()) return;
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const int y0 = f.dirtyBegin(), y1 = f.dirtyEnd();
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, FontAtlas::kAtlasSize, y1 - y0, GL_RED, GL_UNSIGNED_BYTE,
                        f.pixels().data() + size_t(y0) * FontAtlas::kAtlasSize);
        f.markClean();
    };
    sync(bold_, boldTex_, boldGen_);
    sync(book_, bookTex_, bookGen_);
}

// ---- the frame ----
void GLRenderer::collect(Engine& e) {
    meshItems_.clear();
    candidates_.clear();
    quadItems_.clear();
    light_ = nullptr;
    settings_ = nullptr;
    for (auto& sp : e.objects()) {
        GameObject* o = sp.get();
        if (o->isDestroying() || !o->activeInHierarchy()) continue;
        bool haveModel = false;
        Mat4 model{1};
        auto getModel = [&]() -> const Mat4& {
            if (!haveModel) {
                model = o->transform()->localToWorldMatrix();
                haveModel = true;
            }
            return model;
        };
        for (auto& c : o->components()) {
            Component* comp = c.get();
            if (comp->isDestroying() || !comp->enabled()) continue;
            const std::type_info& ti = typeid(*comp);
            if (ti == typeid(MeshRenderer)) {
                auto* mf = o->getComponent<MeshFilter>();
                if (!mf || !mf->mesh) continue;
                GpuMesh* g = mesh(mf->mesh);
                if (!g) continue;
                const Mat4& m = getModel();
                auto* mr = static_cast<MeshRenderer*>(comp);
                static const Material kDefault;
                const Material* mat = mr->materials.empty() ? &kDefault : &mr->materials[0];
                candidates_.push_back({mr, mat, mf->mesh.get(), g->vao, g->count, m, o->layer,
                                       Vec3(m * Vec4(g->center, 1)), g->radius * maxScale(m), mr->castShadows});
            } else if (ti == typeid(SpriteRenderer)) {
                auto* s = static_cast<SpriteRenderer*>(comp);
                if (!s->sprite) continue;
                const Mat4& m = getModel();
                quadItems_.push_back({s, false, m, o->layer, s->sortingOrder, Vec3(m[3])});
            } else if (ti == typeid(TextMesh)) {
                auto* t = static_cast<TextMesh*>(comp);
                if (t->text.empty()) continue;
                const Mat4& m = getModel();
                quadItems_.push_back({t, true, m, o->layer, 0, Vec3(m[3])});
            } else if (ti == typeid(Light)) {
                if (!light_) light_ = static_cast<Light*>(comp);
            } else if (ti == typeid(RenderSettings)) {
                if (!settings_) settings_ = static_cast<RenderSettings*>(comp);
            }
        }
    }
    if (!settings_) settings_ = &defaults_;
    batchStatic();
}

void GLRenderer::batchStatic() {
    for (auto& [k, v] : groups_) v.clear();
    for (int i = 0; i < int(candidates_.size()); ++i) {
        const MeshItem& it = candidates_[size_t(i)];
        StaticState& st = static_[it.renderer];
        // Still means the same pose and the same mesh: a mesh the game keeps
        // rebuilding (skid marks) stays out of the batches.
        if (st.seen + 1 == frame_ && st.model == it.model && st.mesh == it.mesh &&
            st.meshVersion == it.mesh->version && st.color == it.mat->color)
            ++st.stableFrames;
        else
            st.stableFrames = 0;
        st.model = it.model;
        st.mesh = it.mesh;
        st.meshVersion = it.mesh->version;
        st.color = it.mat->color;
        st.seen = frame_;
        const Material& m = *it.mat;
        if (st.stableFrames < kStableFrames || m.transparent || it.mesh->vertices.size() > kMaxBatchedVertices ||
            std::fabs(glm::determinant(glm::mat3(it.model))) < 1e-12f) {
            meshItems_.push_back(it);
            continue;
        }
        BatchKey k;
        std::memset(&k, 0, sizeof k);  // padding takes part in the hash
        k.emission[0] = m.emission.r, k.emission[1] = m.emission.g, k.emission[2] = m.emission.b;
        k.texture = texture(m.texture) ? m.texture.get() : nullptr;
        k.unlit = m.unlit;
        k.castShadows = it.castShadows;
        k.layer = it.layer;
        k.cellX = int(std::floor(it.center.x / kBatchCell));
        k.cellZ = int(std::floor(it.center.z / kBatchCell));
        groups_[k].push_back(i);
    }
    for (auto& [key, members] : groups_) {
        if (members.empty()) continue;
        // What the batch holds: which meshes, which versions, where.
        uint64_t sig = 1469598103934665603ull;
        auto mix = [&](const void* p, size_t n) {
            const unsigned char* b = static_cast<const unsigned char*>(p);
            for (size_t i = 0; i < n; ++i) sig = (sig ^ b[i]) * 1099511628211ull;
        };
        for (int i : members) {
            const MeshItem& it = candidates_[size_t(i)];
            mix(&it.renderer, sizeof it.renderer);
            mix(&it.mesh, sizeof it.mesh);
            mix(&it.mesh->version, sizeof it.mesh->version);
            mix(&it.model[0][0], sizeof(float) * 16);
            mix(&it.mat->color, sizeof(Color));
        }
        StaticBatch& b = staticBatches_[key];
        if (!b.vao || b.signature != sig) buildBatch(b, members, sig);
        b.material = *candidates_[size_t(members[0])].mat;
        b.material.color = {1, 1, 1, 1};
        b.material.tiling = {1, 1};
        b.used = frame_;
        if (b.count > 0)
            meshItems_.push_back({nullptr, &b.material, nullptr, b.vao, b.count, Mat4(1), key.layer, b.center, b.radius,
                                  key.castShadows});
    }
    // Forget what left the scene.
    if (frame_ % 120 == 0) {
        for (auto it = static_.begin(); it != static_.end();)
            it = it->second.seen + 1 < frame_ ? static_.erase(it) : std::next(it);
        for (auto it = staticBatches_.begin(); it != staticBatches_.end();) {
            if (it->second.used + 60 < frame_) {
                glDeleteVertexArrays(1, &it->second.vao);
                glDeleteBuffers(1, &it->second.vbo);
                glDeleteBuffers(1, &it->second.ibo);
                it = staticBatches_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = groups_.begin(); it != groups_.end();) it = it->second.empty() ? groups_.erase(it) : std::next(it);
    }
}

void GLRenderer::buildBatch(StaticBatch& b, const std::vector<int>& members, uint64_t signature) {
    meshScratch_.clear();
    indexScratch_.clear();
    Vec3 lo{1e30f}, hi{-1e30f};
    for (int i : members) {
        const MeshItem& it = candidates_[size_t(i)];
        const Mesh& m = *it.mesh;
        const size_t nv = m.vertices.size();
        const bool hasN = m.normals.size() == nv, hasUv = m.uv.size() == nv, hasC = m.colors.size() == nv;
        const glm::mat3 m3(it.model);
        const glm::mat3 nm = glm::transpose(glm::inverse(m3));
        const bool mirrored = glm::determinant(m3) < 0;
        const uint32_t base = uint32_t(meshScratch_.size());
        // Face normals for meshes without their own, as the single-mesh path does.
        std::vector<Vec3> faceN;
        if (!hasN) {
            faceN.assign(nv, Vec3{0});
            for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
                int a = m.triangles[t], bb = m.triangles[t + 1], c = m.triangles[t + 2];
                if (a < 0 || bb < 0 || c < 0 || size_t(a) >= nv || size_t(bb) >= nv || size_t(c) >= nv) continue;
                Vec3 n = glm::cross(m.vertices[bb] - m.vertices[a], m.vertices[c] - m.vertices[a]);
                faceN[a] += n, faceN[bb] += n, faceN[c] += n;
            }
        }
        for (size_t v = 0; v < nv; ++v) {
            MeshVertex mv;
            const Vec3 p = Vec3(it.model * Vec4(m.vertices[v], 1));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
            Vec3 n = nm * (hasN ? m.normals[v] : faceN[v]);
            const float l = glm::length(n);
            n = l > 0 ? n / l : Vec3{0, 1, 0};
            // Tiled as the shader tiles a single mesh, (u, 1 - v) * tiling, so
            // buildings of one texture but different sizes share a batch.
            const Vec2 uv0 = hasUv ? m.uv[v] : Vec2{0};
            const Vec2 tl = it.mat->tiling;
            const Vec2 uv{uv0.x * tl.x, 1 - (1 - uv0.y) * tl.y};
            const Color mc = hasC ? m.colors[v] : Color{1, 1, 1, 1};
            const Color& tint = it.mat->color;
            const Color c{mc.r * tint.r, mc.g * tint.g, mc.b * tint.b, 1};
            mv.p[0] = p.x, mv.p[1] = p.y, mv.p[2] = p.z;
            mv.n[0] = n.x, mv.n[1] = n.y, mv.n[2] = n.z;
            mv.uv[0] = uv.x, mv.uv[1] = uv.y;
            mv.c[0] = c.r, mv.c[1] = c.g, mv.c[2] = c.b, mv.c[3] = c.a;
            meshScratch_.push_back(mv);
        }
        for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
            int a = m.triangles[t], bb = m.triangles[t + 1], c = m.triangles[t + 2];
            if (a < 0 || bb < 0 || c < 0 || size_t(a) >= nv || size_t(bb) >= nv || size_t(c) >= nv) continue;
            // A mirrored member is turned back so the whole batch winds one way.
            if (mirrored) std::swap(bb, c);
            indexScratch_.push_back(base + uint32_t(a));
            indexScratch_.push_back(base + uint32_t(bb));
            indexScratch_.push_back(base + uint32_t(c));
        }
    }
    if (!b.vao) makeMeshVertexArray(b.vao, b.vbo, b.ibo);
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(meshScratch_.size() * sizeof(MeshVertex)), meshScratch_.data(),
                 GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexScratch_.size() * sizeof(uint32_t)), indexScratch_.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    b.count = GLsizei(indexScratch_.size());
    b.center = meshScratch_.empty() ? Vec3{0} : (lo + hi) * 0.5f;
    b.radius = meshScratch_.empty() ? 0 : glm::length(hi - lo) * 0.5f;
    b.signature = signature;
}

namespace {
struct CameraMatrices {
    Mat4 view, proj, viewProj;
    Vec3 pos, fwd;
};

// World to GL clip space for a camera. The world is left-handed (z
// forward) and so is GL's clip space, so a left-handed projection maps it
// straight, with no mirroring; front faces stay clockwise.
CameraMatrices cameraMatrices(const Camera& cam, float aspect) {
    CameraMatrices m;
    const Transform* t = cam.transform();
    m.pos = t->position();
    const Quat r = t->rotation();
    m.fwd = r * Vec3{0, 0, 1};
    m.view = glm::inverse(glm::translate(Mat4(1), m.pos) * glm::mat4_cast(r));
    const float n = std::max(cam.nearClip, 1e-4f), f = std::max(cam.farClip, n + 1e-3f);
    if (cam.orthographic) {
        const float h = cam.orthographicSize, w = h * aspect;
        m.proj = glm::orthoLH_NO(-w, w, -h, h, n, f);
    } else {
        m.proj = glm::perspectiveLH_NO(glm::radians(std::clamp(cam.fieldOfView, 1.f, 179.f)), aspect, n, f);
    }
    m.viewProj = m.proj * m.view;
    return m;
}
}  // namespace

void GLRenderer::shadowPass(Engine& e) {
    shadowsOn_ = false;
    shadowFbo_ = shadowFbos_[frame_ & 1];
    shadowTex_ = shadowTexs_[frame_ & 1];
    if (!shadowFbo_ || !light_ || !light_->shadows) return;
    const Camera* cam = e.mainCamera();
    if (!cam || cam->orthographic) {
        cam = nullptr;
        for (Camera* c : e.camerasByDepth())
            if (!c->orthographic) { cam = c; break; }
    }
    if (!cam) return;
    const Vec3 L = math::normalize(light_->transform()->forward());
    if (glm::length(L) < 0.5f) return;
    const Vec3 camPos = cam->transform()->position();
    Vec3 fwd = cam->transform()->forward();
    fwd.y = 0;
    fwd = glm::length(fwd) > 1e-3f ? glm::normalize(fwd) : Vec3{0, 0, 1};
    // The shadowed square sits mostly ahead of the camera, where the truck is.
    const Vec3 center = camPos + fwd * (kShadowHalf * 0.6f);
    const Vec3 up = std::fabs(L.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    const Mat4 view = glm::lookAtLH(Vec3{0}, L, up);
    Vec3 c = Vec3(view * Vec4(center, 1));
    // Snap to whole texels so the shadows do not crawl when the camera moves.
    const float texel = 2 * kShadowHalf / kShadowSize;
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    const Mat4 proj = glm::orthoLH_NO(c.x - kShadowHalf, c.x + kShadowHalf, c.y - kShadowHalf, c.y + kShadowHalf,
                                      c.z - 150.f, c.z + 150.f);
    lightViewProj_ = proj * view;
    const Frustum fr(lightViewProj_);

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);  // open meshes and planes still cast
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.f);
    glUseProgram(shadowProg_);
    glUniformMatrix4fv(shLvp_, 1, GL_FALSE, &lightViewProj_[0][0]);
    for (const MeshItem& it : meshItems_) {
        if (!it.castShadows || it.mat->transparent || !inMask(cam->cullingMask, it.layer)) continue;
        if (!fr.visible(it.center, it.radius)) continue;
        glUniformMatrix4fv(shModel_, 1, GL_FALSE, &it.model[0][0]);
        glBindVertexArray(it.vao);
        glDrawElements(GL_TRIANGLES, it.count, GL_UNSIGNED_INT, nullptr);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    shadowsOn_ = true;
}

void GLRenderer::renderTo(Engine& e, GLuint fbo) {
    if (failed_) return;
    const int W = e.platform().screenWidth(), H = e.platform().screenHeight();
    if (W <= 0 || H <= 0) return;
    ++frame_;
    collect(e);
    shadowPass(e);

    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, W, H);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (Camera* cam : e.camerasByDepth())
        if (cam->isActiveAndEnabled()) drawCamera(e, *cam, W, H);
    draw2D(e, W, H);
    glBindVertexArray(0);
    glUseProgram(0);
    if (frame_ % 240 == 0) collectGarbage();
}

void GLRenderer::drawCamera(Engine&, const Camera& cam, int W, int H) {
    const Rect v = cam.viewport;
    int x0 = int(std::lround(std::clamp(v.x, 0.f, 1.f) * W));
    int y0 = int(std::lround(std::clamp(v.y, 0.f, 1.f) * H));
    int x1 = int(std::lround(std::clamp(v.x + v.width, 0.f, 1.f) * W));
    int y1 = int(std::lround(std::clamp(v.y + v.height, 0.f, 1.f) * H));
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return;
    glViewport(x0, y0, w, h);
    glScissor(x0, y0, w, h);
    glEnable(GL_SCISSOR_TEST);
    const CameraMatrices cm = cameraMatrices(cam, float(w) / float(h));

    glDepthMask(GL_TRUE);
    switch (cam.clearFlags) {
        case Camera::Clear::Skybox: glClear(GL_DEPTH_BUFFER_BIT); break;
        case Camera::Clear::SolidColor: {
            const Color& c = cam.backgroundColor;
            glClearColor(c.r, c.g, c.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        case Camera::Clear::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
        case Camera::Clear::Nothing: break;
    }
    const Frustum fr(cm.viewProj);
    drawMeshes(cm.viewProj, cm.pos, cm.fwd, cam.cullingMask, fr, cam.clearFlags == Camera::Clear::Skybox);
    drawWorldQuads(cm.viewProj, cm.pos, cm.fwd, cam.cullingMask, fr);
    glDisable(GL_SCISSOR_TEST);
}

GLRenderer::MeshProgram* GLRenderer::meshProgram(unsigned variant) {
    MeshProgram& mp = meshProgs_[variant];
    if (!mp.tried) {
        mp.tried = true;
        static const char* const kNames[] = {"TEXTURED", "LIT", "SHADOWS", "FOG", "OPAQUE"};
        std::string defines, names, err;
        for (unsigned i = 0; i < 5; ++i)
            if (variant & (1u << i)) {
                defines += std::string("#define ") + kNames[i] + "\n";
                names += std::string(" ") + kNames[i];
            }
        mp.prog = gl::buildProgram(gl::kMeshVS, gl::kMeshFS, err, defines);
        if (!mp.prog) e_.logEngine(LogLevel::Error, "renderer: mesh shader" + names + ": " + err);
    }
    return mp.prog ? &mp : nullptr;
}

void GLRenderer::useMeshProgram(MeshProgram& mp) {
    if (pass_.prog != mp.prog) {
        glUseProgram(mp.prog);
        pass_.prog = mp.prog;
    }
    if (mp.pass == pass_.id) return;
    if (mp.pass == 0) {
        auto U = [&](const char* n) { return glGetUniformLocation(mp.prog, n); };
        mp.model = U("uModel"), mp.viewProj = U("uViewProj"), mp.normalMat = U("uNormalMat");
        mp.tiling = U("uTiling"), mp.color = U("uColor"), mp.emission = U("uEmission"), mp.tex = U("uTex");
        mp.lightDir = U("uLightDir"), mp.lightColor = U("uLightColor"), mp.ambient = U("uAmbient");
        mp.shadowMap = U("uShadowMap"), mp.lightViewProj = U("uLightViewProj");
        mp.shadowTexel = U("uShadowTexel"), mp.shadowUv = U("uShadowUv");
        mp.camPos = U("uCamPos"), mp.fogColor = U("uFogColor"), mp.fog = U("uFog");
        glUniform1i(mp.tex, 0);
        glUniform1i(mp.shadowMap, 1);
    }
    mp.pass = pass_.id;
    const RenderSettings& rs = *settings_;
    glUniformMatrix4fv(mp.viewProj, 1, GL_FALSE, &pass_.viewProj[0][0]);
    glUniform3f(mp.camPos, pass_.camPos.x, pass_.camPos.y, pass_.camPos.z);
    glUniform3f(mp.ambient, rs.ambient.r, rs.ambient.g, rs.ambient.b);
    glUniform3f(mp.fogColor, rs.fogColor.r, rs.fogColor.g, rs.fogColor.b);
    glUniform2f(mp.fog, rs.fogStart, rs.fogEnd);
    if (light_) {
        const Vec3 L = -math::normalize(light_->transform()->forward());
        const float k = light_->intensity;
        glUniform3f(mp.lightDir, L.x, L.y, L.z);
        glUniform3f(mp.lightColor, light_->color.r * k, light_->color.g * k, light_->color.b * k);
    } else {
        glUniform3f(mp.lightDir, 0, 1, 0);
        glUniform3f(mp.lightColor, 0, 0, 0);
    }
    glUniformMatrix4fv(mp.lightViewProj, 1, GL_FALSE, &lightViewProj_[0][0]);
    glUniform1f(mp.shadowTexel, 2 * kShadowHalf / kShadowSize);
    glUniform1f(mp.shadowUv, 1.f / kShadowSize);
}

// After the opaque meshes, with the depth test: only the pixels they left
// open run the gradient. At the far plane exactly, so it never covers a mesh.
void GLRenderer::drawSky(const Mat4& viewProj) {
    const RenderSettings& rs = *settings_;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(skyProg_);
    pass_.prog = skyProg_;
    const Mat4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(skyInv_, 1, GL_FALSE, &inv[0][0]);
    glUniform3f(skyHorizon_, rs.skyHorizon.r, rs.skyHorizon.g, rs.skyHorizon.b);
    glUniform3f(skyTop_, rs.skyTop.r, rs.skyTop.g, rs.skyTop.b);
    glUniform3f(skyFog_, rs.fogColor.r, rs.fogColor.g, rs.fogColor.b);
    glUniform1f(skyFogOn_, rs.fog ? 1.f : 0.f);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
}

void GLRenderer::drawMeshes(const Mat4& viewProj, Vec3 camPos, Vec3 camFwd, int mask, const Frustum& fr, bool sky) {
    ++pass_.id;
    pass_.viewProj = viewProj;
    pass_.camPos = camPos;
    pass_.prog = 0;
    pass_.tex = pass_.sampler = 0;
    pass_.frontFace = 0;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glBindSampler(1, sampShadow_);
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    transparent_.clear();
    opaque_.clear();
    for (const MeshItem& it : meshItems_) {
        if (!inMask(mask, it.layer) || !fr.visible(it.center, it.radius)) continue;
        (it.mat->transparent ? transparent_ : opaque_).push_back(&it);
    }
    // Near to far: the depth test then rejects hidden pixels before shading
    // them. Huge meshes (ground) go last, their centre says little.
    auto key = [&](const MeshItem* m) {
        return m->radius > 100 ? 1e30f : std::max(0.f, glm::dot(m->center - camPos, camFwd) - m->radius);
    };
    std::sort(opaque_.begin(), opaque_.end(), [&](const MeshItem* a, const MeshItem* b) { return key(a) < key(b); });
    // Meshes wholly outside the shadowed box skip the shadow lookups, which
    // would find full light there anyway. The margin covers the normal push.
    const Frustum lightFr(lightViewProj_);
    const float margin = 4 * kShadowHalf / kShadowSize;
    auto shadowed = [&](const MeshItem* m) {
        return shadowsOn_ && lightFr.visible(m->center, m->radius + margin);
    };
    // Handed to the rasteriser in a few parts: a software driver's threads
    // then fill the first part while this thread still sets up the rest,
    // instead of all of it waiting for the swap.
    constexpr long kParts = 4;
    long total = 0, done = 0;
    for (const MeshItem* it : opaque_) total += it->count;
    for (const MeshItem* it : opaque_) {
        drawMesh(*it, shadowed(it));
        done += it->count;
        if (done * kParts >= total && it != opaque_.back()) {
            glFlush();
            done = 0;
        }
    }
    if (sky) drawSky(viewProj);
    if (!transparent_.empty()) {
        // Far to near, so each blends over what lies behind it.
        std::sort(transparent_.begin(), transparent_.end(), [&](const MeshItem* a, const MeshItem* b) {
            return glm::dot(a->center - camPos, camFwd) > glm::dot(b->center - camPos, camFwd);
        });
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const MeshItem* it : transparent_) drawMesh(*it, shadowed(it));
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glFrontFace(GL_CW);
}

void GLRenderer::drawMesh(const MeshItem& it, bool shadowed) {
    const Material& mat = *it.mat;
    const glm::mat3 m3(it.model);
    const float det = glm::determinant(m3);
    if (std::fabs(det) < 1e-12f) return;  // flattened to nothing
    const GLuint tex = texture(mat.texture);
    unsigned variant = (tex ? kTextured : 0u) | (mat.transparent ? 0u : kOpaque) | (settings_->fog ? kFogged : 0u);
    if (!mat.unlit) variant |= kLit | (shadowed ? kShadowed : 0u);
    MeshProgram* mp = meshProgram(variant);
    if (!mp) {
        pass_.tex = 0;  // an upload may have bound another texture
        return;
    }
    useMeshProgram(*mp);
    if (mp->model_ != it.model) {
        mp->model_ = it.model;
        glUniformMatrix4fv(mp->model, 1, GL_FALSE, &it.model[0][0]);
        if (variant & kLit) {
            mp->normalMat_ = glm::transpose(glm::inverse(m3));
            glUniformMatrix3fv(mp->normalMat, 1, GL_FALSE, &mp->normalMat_[0][0]);
        }
    }
    // A mirroring scale turns the winding around.
    const GLenum front = det < 0 ? GL_CCW : GL_CW;
    if (pass_.frontFace != front) {
        glFrontFace(front);
        pass_.frontFace = front;
    }
    const Vec4 color{mat.color.r, mat.color.g, mat.color.b, mat.color.a};
    if (mp->color_ != color) {
        mp->color_ = color;
        glUniform4f(mp->color, color.x, color.y, color.z, color.w);
    }
    const Vec3 emission{mat.emission.r, mat.emission.g, mat.emission.b};
    if (mp->emission_ != emission) {
        mp->emission_ = emission;
        glUniform3f(mp->emission, emission.x, emission.y, emission.z);
    }
    if (tex) {
        const Vec2 tiling{mat.tiling.x, mat.tiling.y};
        if (mp->tiling_ != tiling) {
            mp->tiling_ = tiling;
            glUniform2f(mp->tiling, tiling.x, tiling.y);
        }
        const GLuint sampler = mat.texture->repeat ? sampRepeat_ : sampClamp_;
        if (pass_.tex != tex) {
            glBindTexture(GL_TEXTURE_2D, tex);
            pass_.tex = tex;
        }
        if (pass_.sampler != sampler) {
            glBindSampler(0, sampler);
            pass_.sampler = sampler;
        }
    }
    glBindVertexArray(it.vao);
    glDrawElements(GL_TRIANGLES, it.count, GL_UNSIGNED_INT, nullptr);
}

void GLRenderer::drawWorldQuads(const Mat4& viewProj, Vec3 camPos, Vec3 camFwd, int mask, const Frustum& fr) {
    if (quadItems_.empty()) return;
    quadOrder_.clear();
    for (QuadItem& q : quadItems_) {
        if (!inMask(mask, q.layer)) continue;
        q.dist = glm::dot(q.pos - camPos, camFwd);
        quadOrder_.push_back(&q);
    }
    if (quadOrder_.empty()) return;
    std::stable_sort(quadOrder_.begin(), quadOrder_.end(), [](const QuadItem* a, const QuadItem* b) {
        if (a->order != b->order) return a->order < b->order;
        return a->dist > b->dist;
    });
    quads_.clear();
    batches_.clear();
    for (const QuadItem* q : quadOrder_) {
        if (!q->text) {
            auto* s = static_cast<const SpriteRenderer*>(q->comp);
            GLuint tex = texture(s->sprite);
            if (!tex) continue;
            Vec2 size = s->size();
            Vec3 local[4] = {{-size.x / 2, size.y / 2, 0}, {size.x / 2, size.y / 2, 0}, {size.x / 2, -size.y / 2, 0},
                             {-size.x / 2, -size.y / 2, 0}};
            Vec3 corners[4];
            float rad = 0;
            for (int i = 0; i < 4; ++i) {
                corners[i] = Vec3(q->model * Vec4(local[i], 1));
                rad = std::max(rad, glm::length(corners[i] - q->pos));
            }
            if (!fr.visible(q->pos, rad)) continue;
            float u0 = s->flipX ? 1.f : 0.f, u1 = 1 - u0, v0 = s->flipY ? 1.f : 0.f, v1 = 1 - v0;
            Vec2 uvs[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
            addQuad(tex, false, corners, uvs, premul(s->color));
        } else {
            auto* t = static_cast<const TextMesh*>(q->comp);
            FontAtlas& f = font(t->bold);
            if (!f.loaded()) continue;
            const int a = int(t->anchor);
            const int col = a % 3, row = a / 3;
            const float px = float(t->fontSize > 0 ? t->fontSize : 16);
            layoutText(f, t->text, px, col, 0, layout_);
            // World units per layout pixel: characterSize / 10 per font-size unit.
            const float k = t->characterSize / 10.f;
            const float ax = layout_.size.x * 0.5f * col, ay = layout_.size.y * 0.5f * row;
            const Vec4 color = premul(t->color);
            const GLuint tex = fontTex(t->bold);
            for (const TextQuad& g : layout_.quads) {
                Vec3 local[4] = {{(g.p0.x - ax) * k, -(g.p0.y - ay) * k, 0}, {(g.p1.x - ax) * k, -(g.p0.y - ay) * k, 0},
                                 {(g.p1.x - ax) * k, -(g.p1.y - ay) * k, 0}, {(g.p0.x - ax) * k, -(g.p1.y - ay) * k, 0}};
                Vec3 corners[4];
                for (int i = 0; i < 4; ++i) corners[i] = Vec3(q->model * Vec4(local[i], 1));
                Vec2 uvs[4] = {{g.uv0.x, g.uv0.y}, {g.uv1.x, g.uv0.y}, {g.uv1.x, g.uv1.y}, {g.uv0.x, g.uv1.y}};
                addQuad(tex, true, corners, uvs, color);
            }
        }
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    flushQuads(viewProj);
    glDepthMask(GL_TRUE);
}

// ---- quads ----
void GLRenderer::addQuad(GLuint tex, bool sdf, const Vec3 c[4], const Vec2 uv[4], Vec4 color) {
    const GLuint sampler = sdf ? sampFont_ : sampClamp_;
    if (batches_.empty() || batches_.back().tex != tex || batches_.back().sampler != sampler)
        batches_.push_back({tex, sampler, GLint(quads_.size()), 0});
    static const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int i : order) {
        QuadVertex v;
        v.p[0] = c[i].x, v.p[1] = c[i].y, v.p[2] = c[i].z;
        v.uv[0] = uv[i].x, v.uv[1] = uv[i].y;
        v.c[0] = color.x, v.c[1] = color.y, v.c[2] = color.z, v.c[3] = color.w;
        v.mode = sdf ? 1.f : 0.f;
        quads_.push_back(v);
    }
    batches_.back().count += 6;
}

void GLRenderer::addScreenQuad(GLuint tex, bool sdf, const Rect& r, const GuiMatrix* m, Vec2 uv0, Vec2 uv1,
                               Vec4 color) {
    Vec2 p[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    Vec3 c[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 q = m ? m->apply(p[i]) : p[i];
        c[i] = {q.x, q.y, 0};
    }
    Vec2 uv[4] = {{uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}, {uv0.x, uv1.y}};
    addQuad(tex, sdf, c, uv, color);
}

void GLRenderer::addScreenText(const std::string& text, bool bold, float px, const Rect& r, int halign, int valign,
                               bool wrap, const GuiMatrix* m, Vec4 color) {
    FontAtlas& f = font(bold);
    if (!f.loaded() || text.empty() || px <= 0) return;
    layoutText(f, text, px, halign, wrap && r.width > 0 ? r.width : 0, layout_);
    float x = r.x, y = r.y;
    if (!wrap || r.width <= 0) {
        if (halign == 1) x = r.x + (r.width - layout_.size.x) * 0.5f;
        if (halign == 2) x = r.x + r.width - layout_.size.x;
    } else if (halign != 0) {
        x = r.x + (r.width - layout_.size.x) * 0.5f * halign;
    }
    if (valign == 1) y = r.y + (r.height - layout_.size.y) * 0.5f;
    if (valign == 2) y = r.y + r.height - layout_.size.y;
    const GLuint tex = fontTex(bold);
    for (const TextQuad& g : layout_.quads) {
        Rect q{x + g.p0.x, y + g.p0.y, g.p1.x - g.p0.x, g.p1.y - g.p0.y};
        addScreenQuad(tex, true, q, m, g.uv0, g.uv1, color);
    }
}

void GLRenderer::addNineSlice(GLuint tex, const Rect& r, const GuiMatrix* m, Vec4 color) {
    const float b = std::min({float(kPanelCorner), r.width / 2, r.height / 2});
    const float ub = float(kPanelCorner) / kPanelSize;
    const float xs[4] = {r.x, r.x + b, r.x + r.width - b, r.x + r.width};
    const float ys[4] = {r.y, r.y + b, r.y + r.height - b, r.y + r.height};
    const float us[4] = {0, ub, 1 - ub, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            Rect q{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            if (q.width <= 0 || q.height <= 0) continue;
            addScreenQuad(tex, false, q, m, {us[i], us[j]}, {us[i + 1], us[j + 1]}, color);
        }
}

void GLRenderer::flushQuads(const Mat4& viewProj) {
    if (quads_.empty()) return;
    syncFonts();
    glUseProgram(quadProg_);
    glUniformMatrix4fv(qViewProj_, 1, GL_FALSE, &viewProj[0][0]);
    glUniform1i(qTex_, 0);
    glUniform1f(qEdge_, FontAtlas::kEdge);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    // A fresh store each flush: the driver never waits on last frame's draws.
    const size_t bytes = quads_.size() * sizeof(QuadVertex);
    quadVboBytes_ = std::max(quadVboBytes_, bytes);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quadVboBytes_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), quads_.data());
    glActiveTexture(GL_TEXTURE0);
    for (const Batch& b : batches_) {
        glBindTexture(GL_TEXTURE_2D, b.tex);
        glBindSampler(0, b.sampler);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
    }
    quads_.clear();
    batches_.clear();
}

// ---- screen space: canvases, screen textures, the GUI pass ----
void GLRenderer::drawCanvasTree(Transform* t, float scale, int H) {
    GameObject* go = t->gameObject();
    if (!go->activeInHierarchy() || go->isDestroying()) return;
    if (auto* r = go->getComponent<UIRect>(); r && r->enabled()) {
        const Rect sr = r->screenRect();
        const Rect gr{sr.x, float(H) - sr.y - sr.height, sr.width, sr.height};
        if (auto* img = go->getComponent<UIImage>(); img && img->enabled()) {
            std::shared_ptr<Texture> sprite = img->sprite;
            Color tint = img->color;
            if (auto* btn = go->getComponent<UIButton>(); btn && btn->enabled()) {
                if (!btn->interactable) {
                    tint = {tint.r * 0.78f, tint.g * 0.78f, tint.b * 0.78f, tint.a * 0.5f};
                } else if (btn->pressed()) {
                    if (btn->pressedSprite) sprite = btn->pressedSprite;
                    else tint = {tint.r * btn->pressedTint.r, tint.g * btn->pressedTint.g,
                                 tint.b * btn->pressedTint.b, tint.a * btn->pressedTint.a};
                }
            }
            GLuint tex = sprite ? texture(sprite) : whiteTex_;
            if (tex) addScreenQuad(tex, false, gr, nullptr, {0, 0}, {1, 1}, premul(tint));
        }
        if (auto* txt = go->getComponent<UIText>(); txt && txt->enabled())
            addScreenText(txt->text, txt->bold, txt->fontSize * scale, gr, int(txt->align), 1, true, nullptr,
                          premul(txt->color));
    }
    for (Transform* c : t->children()) drawCanvasTree(c, scale, H);
}

void GLRenderer::draw2D(Engine& e, int W, int H) {
    glViewport(0, 0, W, H);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const Mat4 proj = glm::ortho(0.f, float(W), float(H), 0.f, -1.f, 1.f);
    quads_.clear();
    batches_.clear();

    canvases_.clear();
    for (Canvas* c : e.findObjectsOfType<Canvas>())
        if (c->enabled() && rootCanvas(c->gameObject()) == c) canvases_.push_back(c);
    std::stable_sort(canvases_.begin(), canvases_.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases_) drawCanvasTree(c->transform(), c->scaleFactor(), H);

    guiTextures_.clear();
    for (GUITexture* g : e.findObjectsOfType<GUITexture>())
        if (g->enabled() && g->texture) guiTextures_.push_back(g);
    std::stable_sort(guiTextures_.begin(), guiTextures_.end(), [](const GUITexture* a, const GUITexture* b) {
        return a->transform()->position().z < b->transform()->position().z;
    });
    for (GUITexture* g : guiTextures_) {
        GLuint tex = texture(g->texture);
        if (!tex) continue;
        const Rect sr = g->screenRect();
        // Mid grey leaves the texture as it is.
        const Color c{g->color.r * 2, g->color.g * 2, g->color.b * 2, std::min(1.f, g->color.a * 2)};
        addScreenQuad(tex, false, {sr.x, float(H) - sr.y - sr.height, sr.width, sr.height}, nullptr, {0, 0}, {1, 1},
                      premul(c));
    }

    for (const GuiCommand* c : e.gui().drawOrder()) {
        const GuiMatrix* m = &c->matrix;
        switch (c->kind) {
            case GuiCommand::Kind::Texture: {
                GLuint tex = texture(c->texture);
                if (tex) addScreenQuad(tex, false, c->rect, m, {0, 0}, {1, 1}, premul(c->color));
                break;
            }
            case GuiCommand::Kind::Label: {
                const GuiStyle& s = c->style;
                const Color tc{s.textColor.r * c->color.r, s.textColor.g * c->color.g, s.textColor.b * c->color.b,
                               s.textColor.a * c->color.a};
                const int h = (s.align == GuiStyle::Align::UpperCenter || s.align == GuiStyle::Align::MiddleCenter);
                const int v = (s.align == GuiStyle::Align::MiddleLeft || s.align == GuiStyle::Align::MiddleCenter);
                addScreenText(c->text, s.bold, float(s.fontSize), c->rect, h, v, true, m, premul(tc));
                break;
            }
            case GuiCommand::Kind::Box: {
                addNineSlice(panelTex_, c->rect, m, premul(c->color));
                const GuiStyle& s = c->style;
                const Color tc{s.textColor.r * c->color.r, s.textColor.g * c->color.g, s.textColor.b * c->color.b,
                               s.textColor.a * c->color.a};
                Rect inner{c->rect.x + 4, c->rect.y + 2, c->rect.width - 8, c->rect.height - 4};
                addScreenText(c->text, s.bold, float(s.fontSize), inner, 1, 1, true, m, premul(tc));
                break;
            }
        }
    }
    flushQuads(proj);
    glDisable(GL_BLEND);
}

bool GLRenderer::screenshot(Engine& e, const std::string& path) {
    if (failed_) return false;
    const int W = e.platform().screenWidth(), H = e.platform().screenHeight();
    if (W <= 0 || H <= 0) return false;
    if (!shotFbo_ || shotW_ != W || shotH_ != H) {
        if (!shotFbo_) {
            glGenFramebuffers(1, &shotFbo_);
            glGenRenderbuffers(1, &shotColor_);
            glGenRenderbuffers(1, &shotDepth_);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, shotColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
        glBindRenderbuffer(GL_RENDERBUFFER, shotDepth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, W, H);
        glBindFramebuffer(GL_FRAMEBUFFER, shotFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, shotColor_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, shotDepth_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            e.logEngine(LogLevel::Error, "screenshot: no offscreen target");
            return false;
        }
        shotW_ = W;
        shotH_ = H;
    }
    renderTo(e, shotFbo_);
    std::vector<uint8_t> rgba(size_t(W) * H * 4), rgb(size_t(W) * H * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, shotFbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL rows run bottom up; PNG rows top down.
    for (int y = 0; y < H; ++y) {
        const uint8_t* src = &rgba[size_t(H - 1 - y) * W * 4];
        uint8_t* dst = &rgb[size_t(y) * W * 3];
        for (int x = 0; x < W; ++x) {
            dst[x * 3] = src[x * 4];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    if (!stbi_write_png(path.c_str(), W, H, 3, rgb.data(), W * 3)) {
        e.logEngine(LogLevel::Error, "screenshot: cannot write " + path);
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<IRenderer> createGLRenderer(Engine& e) { return std::make_unique<GLRenderer>(e); }

}  // namespace eng
