#pragma once
// Inside the GL backend: the renderer's state shared by its parts, one file
// each — GLRenderer.cpp (the frame, cameras, screenshots), GLGpuAssets.cpp
// (GPU copies of textures and meshes), GLBatches.cpp (the scene's meshes,
// static batches, culling, sorted draws), GLShadows.cpp, GLSky.cpp (sky and
// fog) and GLSprites.cpp (sprites, texts, canvases, the GUI pass). Only the
// backend includes this; the rest of the engine sees Renderer.h.
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Components.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneChanges.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/GLShaders.h"
#include "engine/render/Occlusion.h"
#include "engine/render/Renderer.h"

namespace eng::glr {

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
};

struct GpuTexture {
    std::weak_ptr<Texture> ref;
    GLuint id = 0;
    unsigned long long version = 0;
    int width = 0, height = 0;
    // Every texel the same: any lookup gives `texel` (premultiplied), so a
    // quad can take it into its tint and skip the lookup.
    bool flat = false;
    Vec4 texel{0};
};

struct GpuMesh {
    std::weak_ptr<Mesh> ref;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    GLuint vertices = 0;
    unsigned long long version = 0;
    size_t vboBytes = 0, iboBytes = 0;
    Vec3 center{0};
    float radius = 0;
    int uploads = 0;
};

// One draw of the frame: a mesh on its own, or the clusters of a static
// batch that a pass keeps.
struct MeshItem {
    const Material* mat;
    GLuint vao;
    GLsizei count;
    GLuint vertices;  // indices run below this: a ranged draw spares the driver a scan
    Mat4 model;
    int layer;
    Vec3 center;
    float radius;
    bool castShadows;
    bool still;  // a static batch: drawn into the cached shadow map
    // Runs [run0, run0 + runs) of the pass's lists of index ranges; none:
    // the whole mesh.
    int run0 = 0, runs = 0;
    bool shadowed = false;  // kept clusters within the shadowed square
    float top = std::numeric_limits<float>::infinity();  // nothing it draws lies higher
    // Set by the pass that draws it: distance ahead of the camera, the
    // shader variant and the texture.
    float depth = 0;
    unsigned variant = 0;
    GLuint tex = 0;
};

// Static batching: meshes that have not moved for a few frames are merged,
// in world space, with every other such mesh of the same material in the
// same cell of the world. A level of thousands of boxes then costs a few
// dozen draw calls, which is what a software rasteriser and a phone's driver
// need. A batch is laid out in clusters of a few metres, each a range of its
// indices with its box: a pass keeps the clusters in view and before the
// end of the fog and draws them near to far in one call, so the depth test
// spares most hidden pixels their shading.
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
// A cluster's indices start with what only a near view draws (thin
// cylinders in full) and end with what only a far one does (the same with
// fewer sides).
struct BatchCluster {
    Vec3 lo, hi;
    GLsizei first, count;  // indices
    GLsizei nearOnly = 0, farOnly = 0;
};
// A member that is a solid box big enough to hide what stands behind it
// (a building block): its corner and edges in the world.
struct OccluderBox {
    Vec3 o, ex, ey, ez;
    Vec3 centre;
    float radius;
};
struct StaticBatch {
    BatchKey key;
    std::vector<BatchCluster> clusters;
    std::vector<OccluderBox> occluders;
    // Of a merge of moving meshes, per cluster: its mesh's ball in the world.
    std::vector<std::pair<Vec3, glm::mat3>> balls;
    Vec3 lo{0}, hi{0};
    bool moving = false;       // merged anew each frame from meshes that move
    std::vector<int> members;  // mesh entries
    // The meshes it was built from and their versions: a mesh the game
    // changes sends its users back to drawing on their own.
    std::vector<std::pair<std::shared_ptr<const Mesh>, unsigned long long>> meshes;
    bool dirty = false;  // listed to be rebuilt this frame
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    GLuint vertices = 0;
    Material material;
};

// A mesh renderer of the scene, from the moment it is enabled on an active
// object. It is drawn on its own until it stayed still for a few frames,
// then from its cell's batch, until it moves or changes again.
struct MeshEntry {
    MeshRenderer* mr = nullptr;  // null: a free slot
    StaticBatch* batch = nullptr;
    int memberIndex = -1;  // in batch->members
    int dynIndex = -1;     // in the list of meshes drawn on their own
    unsigned long long touched = 0;  // frame it last moved or changed
    int stableFrames = 0;
    int moves = 0;  // frames it moved or changed in
    const Mesh* mesh = nullptr;
    unsigned long long meshVersion = 0;
    Mat4 pose{0};  // world pose it was last drawn still at
};
constexpr int kStableFrames = 3;               // unmoved this long counts as still
constexpr int kMaxStableFrames = 600;          // still this long joins after any number of moves
constexpr float kBatchCell = 256.f;   // metres of world per batch: clusters do the culling
constexpr float kClusterCell = 16.f;  // metres of world per cluster of a batch
constexpr size_t kMaxBatchedVertices = 20000;  // bigger meshes draw on their own
constexpr size_t kMaxMergedVertices = 400;     // moving meshes up to this size are merged each frame
constexpr size_t kKeptScratchBytes = 2u << 20;  // vertex and index staging kept between uses

struct QuadItem {
    const Component* comp;  // SpriteRenderer or TextMesh
    bool text;
    Mat4 model;
    int layer;
    int order;
    Vec3 pos;
    float dist = 0;
};

struct QuadBatch {
    GLuint tex;
    GLuint sampler;
    GLint first;
    GLsizei count;
};

struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m);
    bool visible(Vec3 c, float r) const {
        for (auto& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        return true;
    }
    bool visibleBox(Vec3 lo, Vec3 hi) const {
        for (auto& p : planes) {
            const Vec3 far{p.x > 0 ? hi.x : lo.x, p.y > 0 ? hi.y : lo.y, p.z > 0 ? hi.z : lo.z};
            if (glm::dot(Vec3(p), far) + p.w < 0) return false;
        }
        return true;
    }
    // The points c + a * u, |u| <= 1: a ball under a mesh's transform. A
    // round mesh's box pokes into the view at its corners where it does not.
    bool visibleEllipsoid(Vec3 c, const glm::mat3& a) const {
        for (auto& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -glm::length(glm::transpose(a) * Vec3(p))) return false;
        return true;
    }
};

struct CameraMatrices {
    Mat4 view, proj, viewProj;
    Vec3 pos, fwd;
};
// World to GL clip space for a camera.
CameraMatrices cameraMatrices(const Camera& cam, float aspect);

inline Vec4 premul(const Color& c) { return {c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }
inline bool inMask(int mask, int layer) { return layer >= 0 && layer < 32 && ((unsigned(mask) >> layer) & 1u); }
float maxScale(const Mat4& m);
// The least 1/w at which a mesh lies before the sky of a perspective
// projection (0: not one).
float skyInverseDepth(const Mat4& proj);
// A vertex array for MeshVertex data with its vertex and index buffers; left bound.
void makeMeshVertexArray(GLuint& vao, GLuint& vbo, GLuint& ibo);
void deleteMeshVertexArray(GLuint& vao, GLuint& vbo, GLuint& ibo);
// Data into the bound buffer from its start, in pieces: a driver that queues
// calls for its own thread copies a small piece into its queue, but makes
// this thread wait for everything queued before a big one.
void uploadInPieces(GLenum target, const void* data, size_t bytes);
// The next mipmap level (dw x dh) of RGBA8 pixels.
void downsample(const std::vector<uint8_t>& src, int sw, int sh, std::vector<uint8_t>& dst, int dw, int dh);

class GLRenderer final : public IRenderer, public RenderListener {
public:
    GLRenderer(Engine& e, const GLRendererOptions& options);
    ~GLRenderer() override;
    void render(Engine& e) override { renderTo(e, 0); }
    bool screenshot(Engine& e, const std::string& path) override;
    RenderStats stats() const override { return stats_; }

    void meshJoined(MeshRenderer* m) override;
    void meshLeft(MeshRenderer* m) override;
    void meshChanged(MeshRenderer* m) override;

private:
    // ---- the frame (GLRenderer.cpp) ----
    void renderTo(Engine& e, GLuint fbo);
    void drawCamera(const Camera& cam, int W, int H);
    bool ensurePrograms();

    // ---- GPU copies (GLGpuAssets.cpp) ----
    GLuint texture(const std::shared_ptr<Texture>& t) {
        const GpuTexture* g = gpuTexture(t);
        return g ? g->id : 0;
    }
    const GpuTexture* gpuTexture(const std::shared_ptr<Texture>& t);
    GpuMesh* mesh(const std::shared_ptr<Mesh>& m);
    void collectGarbage();

    // ---- scene meshes and batches (GLBatches.cpp) ----
    void syncScene();
    void movedEntry(int idx);
    void touchEntry(int idx);
    void leaveBatch(MeshEntry& en);
    void joinBatch(int idx);
    bool batchable(const MeshEntry& en) const;
    BatchKey batchKey(const Material& m, bool castShadows, int layer, int cellX, int cellZ);
    void appendMesh(const std::shared_ptr<Mesh>& m, const Material& mat, const Mat4& model, BatchCluster& cl);
    // The vertices of the mesh to hand over and its triangles over them.
    struct MeshWeld;
    const MeshWeld& weld(const std::shared_ptr<Mesh>& m);
    void dropStaleWelds();
    void buildBatch(StaticBatch& b);
    void addOccluder(const Mesh& m, const Mat4& model, StaticBatch& b);
    void dropBatch(StaticBatch& b);
    void collectItems();
    void releaseBigScratch();
    void dropBigMerge();
    template <class List, class EntryOf> void reserveScratch(const List& list, EntryOf entryOf);
    // The clusters of a batch in the frustum (and before fogCull), as one
    // item, or two when `lightFr` splits them into shadowed and not.
    // Clusters wholly behind the boxes of `occ` are left out too; those
    // farther than `farFrom` are drawn in their far version.
    void batchRuns(const StaticBatch& b, const Frustum& fr, Vec3 camPos, float fogCull,
                   const Frustum* lightFr, float lightMargin, const OcclusionGrid* occ,
                   float farFrom = std::numeric_limits<float>::infinity());
    // The big boxes of the batches a view draws into occlusion_: false when none.
    bool drawOccluders(const Mat4& viewProj, Vec3 camPos, int mask, const Frustum& fr, float fogCull, float aspect);
    void drawMeshes(const Mat4& viewProj, Vec3 camPos, Vec3 camFwd, int mask, const Frustum& fr, bool sky,
                    bool perspective, float aspect);
    void prepareDraw(MeshItem& it, bool shadowed);
    void drawMesh(const MeshItem& it);
    // Its index ranges, from the bound vertex array.
    void drawElements(const MeshItem& it, bool shadow);

    // Mesh shader variants, one per set of features, built when first used.
    enum : unsigned { kTextured = 1, kLit = 2, kShadowed = 4, kFogged = 8, kOpaque = 16, kVariants = 32 };
    struct MeshProgram {
        GLuint prog = 0;
        bool tried = false;
        GLint model, viewProj, normalMat, tiling, color, emission, tex;
        GLint lightDir, lightColor, ambient, shadowMap, lightViewProj, shadowTexel;
        GLint camPos, fogColor, fog;
        unsigned long long pass = 0;  // whose camera uniforms it holds
        // Last values set: batches share most of them, so most draws set none.
        Mat4 model_{0};
        glm::mat3 normalMat_{0};
        Vec4 color_{-1};
        Vec3 emission_{-1};
        Vec2 tiling_{-1};
    };
    MeshProgram* meshProgram(unsigned variant);
    void useMeshProgram(MeshProgram& mp);
    void sampleShadowMapFirst();

    // ---- shadows (GLShadows.cpp) ----
    void shadowPass();
    void drawCasters(bool still, const Frustum& fr, int mask);

    // ---- sky and fog (GLSky.cpp) ----
    // Into the pixels the view's meshes left open: with `occ`, only over the
    // bands of the screen where its boxes leave the sky to show.
    void drawSky(const Mat4& viewProj, const OcclusionGrid* occ);
    // A huge mesh under the rest (the ground), drawn after it: with `occ`,
    // only over the bands where its boxes leave the mesh to show.
    void drawUnderlay(const MeshItem& it, const OcclusionGrid* occ);
    // `draw` under a scissor for each band of the view where `occ` leaves
    // open what lies at most at 1/w `iw`.
    template <class Draw>
    void inOpenBands(const OcclusionGrid& occ, const OcclusionGrid::Plane& iw, Draw draw);
    void setFogUniforms(const MeshProgram& mp) const;
    // Fully fogged beyond this distance from the camera (infinite without fog).
    float fogCullDistance() const;

    // ---- sprites, texts, canvases, GUI (GLSprites.cpp) ----
    void collectQuads();
    void drawWorldQuads(const Mat4& viewProj, Vec3 camPos, Vec3 camFwd, int mask, const Frustum& fr, bool depthTest);
    bool meshesIn(int mask) const;  // any mesh of these layers to draw this frame
    void draw2D(int W, int H);
    void drawCanvasTree(Transform* t, float scale, int H);
    // `tex` 0: a flat quad, the tint alone.
    void addQuad(GLuint tex, bool sdf, const Vec3 corners[4], const Vec2 uvs[4], Vec4 color);
    void addScreenQuad(GLuint tex, bool sdf, const Rect& r, const GuiMatrix* m, Vec2 uv0, Vec2 uv1, Vec4 color);
    // A texture's quad, flat when the texture is.
    void addTextureQuad(const GpuTexture& g, const Vec3 corners[4], const Vec2 uvs[4], Vec4 color) {
        if (g.flat) addQuad(0, false, corners, uvs, color * g.texel);
        else addQuad(g.id, false, corners, uvs, color);
    }
    void addScreenTexture(const GpuTexture& g, const Rect& r, const GuiMatrix* m, Vec4 color) {
        if (g.flat) addScreenQuad(0, false, r, m, {0, 0}, {1, 1}, color * g.texel);
        else addScreenQuad(g.id, false, r, m, {0, 0}, {1, 1}, color);
    }
    void addScreenText(const std::string& text, bool bold, float px, const Rect& r, int halign, int valign,
                       bool wrap, const GuiMatrix* m, Vec4 color);
    void addNineSlice(GLuint tex, const Rect& r, const GuiMatrix* m, Vec4 color);
    void flushQuads(const Mat4& viewProj);
    void syncFonts();
    bool loadFonts();
    FontAtlas& font(bool bold) {
        loadFonts();
        return (bold || !book_.loaded()) ? bold_ : book_;
    }
    GLuint fontTex(bool bold) { return (bold || !book_.loaded()) ? boldTex_ : bookTex_; }
    GLuint panelTexture();

    Engine& e_;
    gl::ProgramCache programs_;
    GLuint shadowProg_ = 0, skyProg_ = 0, quadProg_ = 0, textProg_ = 0;
    bool programsTried_ = false;
    bool multiDraw_ = true;  // several index ranges in one call: not in GLES 3.0
    GLuint emptyVao_ = 0, quadVao_ = 0, quadVbo_ = 0;
    size_t quadVboBytes_ = 0;
    GLuint sampRepeat_ = 0, sampClamp_ = 0, sampFont_ = 0, sampShadow_ = 0;
    GLuint panelTex_ = 0;
    GLuint shotFbo_ = 0, shotColor_ = 0, shotDepth_ = 0;
    int shotW_ = 0, shotH_ = 0;
    FontAtlas bold_, book_;
    bool fontsTried_ = false;
    GLuint boldTex_ = 0, bookTex_ = 0;

    std::unordered_map<const Texture*, GpuTexture> textures_;
    int texStorage_ = -1;  // the GL allocates all levels of a texture at once (unknown yet: -1)
    // Texture reads whose undrawn pixels were dropped; the last reads seen and when.
    void dropUndrawnPixels();
    unsigned long long pixelsReads_ = 0, pixelsSeenReads_ = 0, pixelsSeenFrame_ = 0, pixelsFrame_ = 0;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    // Vertices that repeat others exactly (a cylinder's caps share their
    // centre and rim): merged meshes hand each to the driver once. Kept per
    // version of a mesh with its triangles over those vertices, so a merge
    // of moving meshes each frame only transforms them.
    struct MeshWeld {
        std::weak_ptr<const Mesh> ref;
        unsigned long long version = 0;
        std::vector<uint32_t> kept;     // the mesh's vertices handed over, in order
        std::vector<uint32_t> tris;     // corners, as places in `kept`; none out of range or of zero area
        std::vector<Vec3> faceNormals;  // per kept vertex, for a mesh without normals of its own
        Vec3 centre{0};                 // the kept vertices' ball, round their box's centre
        float radius = 0;
    };
    std::unordered_map<const Mesh*, MeshWeld> welds_;
    std::vector<uint32_t> localScratch_, weldOrder_;
    std::vector<std::array<float, 12>> weldKeys_;

    // The scene's meshes, kept from frame to frame.
    std::vector<MeshEntry> entries_;
    std::vector<int> freeEntries_;
    std::unordered_map<const MeshRenderer*, int> entryOf_;
    std::vector<int> dynamic_;  // entries drawn on their own
    std::unordered_map<BatchKey, StaticBatch, BatchKeyHash> batches_;
    std::vector<StaticBatch*> dirtyBatches_;
    bool stillCastersChanged_ = true;  // a shadow-casting batch was rebuilt or dropped

    // Per-frame lists and scratch, kept to avoid allocations.
    std::vector<Transform*> moved_;
    std::vector<MeshItem> meshItems_;  // meshes drawn on their own
    std::vector<StaticBatch> moving_;  // this frame's merges of small moving meshes: the first movingCount_
    int movingCount_ = 0;
    std::vector<std::pair<int, int>> movingPicks_;  // (merge, entry)
    GLuint movingVao_ = 0, movingVbo_ = 0, movingIbo_ = 0;
    size_t movingBytes_ = 0;  // of the last merge's stores
    std::vector<MeshItem> runItems_;   // kept parts of batches, per pass
    std::vector<GLsizei> runCounts_;
    std::vector<const void*> runOffsets_;
    struct ClusterPick {
        float depth;
        int index;
        bool shadowed;
        bool far;
    };
    std::vector<ClusterPick> picks_;
    OcclusionGrid occlusion_;
    std::vector<std::pair<float, const OccluderBox*>> occluderPicks_;
    std::vector<std::pair<uint32_t, int>> clusterOrder_;
    std::vector<uint8_t> thinScratch_;
    std::vector<MeshItem*> transparent_, opaque_;
    std::vector<QuadItem> quadItems_;
    std::vector<QuadItem*> quadOrder_;
    std::vector<QuadVertex> quads_;
    std::vector<QuadBatch> quadBatches_;
    std::vector<MeshVertex> meshScratch_;
    std::vector<uint32_t> indexScratch_;
    std::vector<uint8_t> pixelScratch_, mipScratch_;
    std::vector<Camera*> cams_;  // this frame's, by depth
    std::vector<Canvas*> canvases_;
    std::vector<GUITexture*> guiTextures_;
    unsigned long long canvasVersion_ = ~0ull, screenTextureVersion_ = ~0ull;
    bool screenListsDirty_ = true;  // a transform carrying a canvas or a screen texture moved
    TextLayout layout_;

    MeshProgram meshProgs_[kVariants];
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
    GLint qViewProj_ = -1, qTex_ = -1, qFlat_ = -1;
    GLint tViewProj_ = -1, tTex_ = -1, tEdge_ = -1;

    // Shadows: still casters are drawn into a cached map around a centre
    // that moves only when the view has gone far from it (or the sun or a
    // still caster moved); each frame copies it into one of two maps, used
    // in turn, and adds what moves.
    static constexpr int kShadowSize = 1024;
    static constexpr float kShadowHalf = 34.f;    // half the side of the shadowed square, metres
    static constexpr float kShadowRecentre = 9.f;  // the view may wander this far from its centre
    // Texels [x0, x1) x [y0, y1) of a shadow map.
    struct ShadowRect {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
        bool empty() const { return x1 <= x0 || y1 <= y0; }
        void add(float x, float y) {
            // A texel of margin: the filter reads the neighbours.
            x0 = std::min(x0, int(std::floor(x)) - 2), y0 = std::min(y0, int(std::floor(y)) - 2);
            x1 = std::max(x1, int(std::ceil(x)) + 2), y1 = std::max(y1, int(std::ceil(y)) + 2);
        }
        void join(const ShadowRect& o) {
            if (o.empty()) return;
            x0 = std::min(x0, o.x0), y0 = std::min(y0, o.y0), x1 = std::max(x1, o.x1), y1 = std::max(y1, o.y1);
        }
        void clip(int size) {
            x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, size), y1 = std::min(y1, size);
        }
        bool overlaps(const ShadowRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
        long long area() const { return empty() ? 0 : (long long)(x1 - x0) * (y1 - y0); }
    };
    // A few rectangles, apart: the truck and the cars far from it are
    // copied back each on its own, not with all the map between them.
    struct ShadowRects {
        static constexpr int kMax = 8;
        std::array<ShadowRect, kMax> r;
        int n = 0;
        bool empty() const { return n == 0; }
        void add(ShadowRect a) {
            if (a.empty()) return;
            for (;;) {
                int pick = -1;
                for (int i = 0; i < n && pick < 0; ++i)
                    if (r[size_t(i)].overlaps(a)) pick = i;
                if (pick < 0 && n == kMax) {
                    // Full: into the one it grows least.
                    long long best = 0;
                    for (int i = 0; i < n; ++i) {
                        ShadowRect j = r[size_t(i)];
                        j.join(a);
                        const long long grow = j.area() - r[size_t(i)].area();
                        if (pick < 0 || grow < best) pick = i, best = grow;
                    }
                }
                if (pick < 0) break;
                a.join(r[size_t(pick)]);
                r[size_t(pick)] = r[size_t(--n)];
            }
            r[size_t(n++)] = a;
        }
        ShadowRect bounds() const {
            ShadowRect b;
            for (int i = 0; i < n; ++i) b.join(r[size_t(i)]);
            return b;
        }
    };
    GLuint stillFbo_ = 0, stillTex_ = 0;
    unsigned long long stillVersion_ = 0;  // bumped by each redraw of the still map
    unsigned long long copyVersion_[2] = {0, 0};  // the still map each copy holds
    ShadowRects copyDirty_[2];  // where each copy's moving casters were drawn
    GLuint shadowFbos_[2] = {0, 0}, shadowTexs_[2] = {0, 0};
    GLuint shadowTex_ = 0;  // this frame's
    bool shadowMapsTried_ = false, shadowMapsOk_ = false;
    bool stillValid_ = false;
    Vec3 stillCentre_{0}, stillLight_{0};
    int stillMask_ = 0;
    bool shadowsOn_ = false;
    Mat4 lightViewProj_{1};

    // Scene state of the frame.
    const Light* light_ = nullptr;
    RenderSettings defaults_;
    const RenderSettings* settings_ = nullptr;
    unsigned long long frame_ = 0;
    bool failed_ = false;
    bool depthClear_ = false;  // no camera has drawn since the frame's clear
    // The camera being drawn: its pixels, and the least 1/w of a point drawn
    // before its sky (0: any depth).
    int viewX_ = 0, viewY_ = 0, viewW_ = 0, viewH_ = 0;
    float skyIw_ = 0;
    // The target the frame's colour fill was last left out of, and for how
    // many frames it has been drawn into.
    GLuint filledFbo_ = 0;
    int filledW_ = 0, filledH_ = 0, filledFrames_ = 0;
    RenderStats stats_;
    void counted(GLsizei vertices, bool shadow) {
        ++stats_.draws;
        stats_.triangles += vertices / 3;
        if (shadow) ++stats_.shadowDraws, stats_.shadowTriangles += vertices / 3;
    }
};

}  // namespace eng::glr
