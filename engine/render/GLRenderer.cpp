// The GL backend's frame: cameras by depth (shadows, lit meshes, sky, world
// quads), then the canvases, screen-space textures and the GUI pass. Start-up
// builds nothing the first frame does not ask for: shader variants, textures,
// fonts and shadow maps are made when first needed.
#include "engine/render/GLRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/GLShaders.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace eng {

namespace glr {

namespace {
// Depth is always cleared with the stencil beside it, though nothing uses
// the stencil: a combined depth-stencil buffer then takes a plain fill
// instead of a read-modify-write of every pixel that keeps the stencil bits.
constexpr GLbitfield kDepthClear = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;

struct PixelRect {
    int x0, y0, x1, y1;
};
PixelRect cameraPixels(const Camera& cam, int W, int H) {
    const Rect v = cam.viewport;
    return {int(std::lround(std::clamp(v.x, 0.f, 1.f) * W)), int(std::lround(std::clamp(v.y, 0.f, 1.f) * H)),
            int(std::lround(std::clamp(v.x + v.width, 0.f, 1.f) * W)),
            int(std::lround(std::clamp(v.y + v.height, 0.f, 1.f) * H))};
}
}  // namespace

Frustum::Frustum(const Mat4& m) {
    auto row = [&](int i) { return Vec4{m[0][i], m[1][i], m[2][i], m[3][i]}; };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const Vec4 ps[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
        float len = glm::length(Vec3(ps[i]));
        planes[i] = len > 0 ? ps[i] / len : ps[i];
    }
}

float maxScale(const Mat4& m) {
    return std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
}

// The world is left-handed (z forward) and so is GL's clip space, so a
// left-handed projection maps it straight, with no mirroring; front faces
// stay clockwise.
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

GLRenderer::GLRenderer(Engine& e, const GLRendererOptions& options) : e_(e) {
    programs_.open(options.programCacheDir, options.buildId, &e.log());
    multiDraw_ = epoxy_is_desktop_gl();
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
    sampClamp_ = sampler(GL_LINEAR_MIPMAP_NEAREST, GL_CLAMP_TO_EDGE);
    sampFont_ = sampler(GL_LINEAR, GL_CLAMP_TO_EDGE);
    // Linear filtering of a depth comparison: the hardware blends four
    // comparisons in one lookup.
    sampShadow_ = sampler(GL_LINEAR, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampShadow_, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(sampShadow_, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);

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
    glBindVertexArray(0);

    // The meshes already in the scene, then every one that joins or leaves.
    e.moved().watch(Watcher::Renderer, true);
    e.renderables().setListener(this);
    for (Component* c : e.renderables().list(RenderKind::Mesh)) meshJoined(static_cast<MeshRenderer*>(c));
}

GLRenderer::~GLRenderer() {
    if (e_.renderables().listener() == this) {  // not replaced by a newer renderer
        e_.renderables().setListener(nullptr);
        e_.moved().watch(Watcher::Renderer, false);
    }
    for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
    for (auto& [k, b] : batches_) deleteMeshVertexArray(b.vao, b.vbo, b.ibo);
    if (movingVao_) deleteMeshVertexArray(movingVao_, movingVbo_, movingIbo_);
    for (auto& [k, m] : meshes_) deleteMeshVertexArray(m.vao, m.vbo, m.ibo);
    GLuint texs[] = {panelTex_, shadowTexs_[0], shadowTexs_[1], stillTex_, boldTex_, bookTex_};
    for (GLuint t : texs)
        if (t) glDeleteTextures(1, &t);
    GLuint samps[] = {sampRepeat_, sampClamp_, sampFont_, sampShadow_};
    glDeleteSamplers(4, samps);
    for (GLuint f : {shadowFbos_[0], shadowFbos_[1], stillFbo_})
        if (f) glDeleteFramebuffers(1, &f);
    if (shotFbo_) {
        glDeleteFramebuffers(1, &shotFbo_);
        glDeleteRenderbuffers(1, &shotColor_);
        glDeleteRenderbuffers(1, &shotDepth_);
    }
    glDeleteBuffers(1, &quadVbo_);
    glDeleteVertexArrays(1, &quadVao_);
    glDeleteVertexArrays(1, &emptyVao_);
    for (GLuint p : {shadowProg_, skyProg_, quadProg_, textProg_})
        if (p) glDeleteProgram(p);
    for (const MeshProgram& mp : meshProgs_)
        if (mp.prog) glDeleteProgram(mp.prog);
}

// The small fixed programs, built with the first frame. A GL that cannot
// build them draws nothing (and says so once).
bool GLRenderer::ensurePrograms() {
    if (programsTried_) return !failed_;
    programsTried_ = true;
    std::string err;
    shadowProg_ = programs_.build(gl::kShadowVS, gl::kShadowFS, err);
    if (shadowProg_) skyProg_ = programs_.build(gl::kSkyVS, gl::kSkyFS, err);
    if (skyProg_) quadProg_ = programs_.build(gl::kQuadVS, gl::kQuadFS, err);
    if (quadProg_) textProg_ = programs_.build(gl::kQuadVS, gl::kQuadFS, err, "#define TEXT\n");
    if (!textProg_) {
        e_.logEngine(LogLevel::Error, "renderer: " + err);
        failed_ = true;
        return false;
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
    qFlat_ = glGetUniformLocation(quadProg_, "uFlat");
    tViewProj_ = glGetUniformLocation(textProg_, "uViewProj");
    tTex_ = glGetUniformLocation(textProg_, "uTex");
    tEdge_ = glGetUniformLocation(textProg_, "uEdge");
    return true;
}

void GLRenderer::renderTo(Engine& e, GLuint fbo) {
    const int W = e.platform().screenWidth(), H = e.platform().screenHeight();
    if (W <= 0 || H <= 0 || !ensurePrograms()) return;
    ++frame_;
    stats_ = {};
    light_ = nullptr;
    settings_ = &defaults_;
    if (auto& l = e.renderables().list(RenderKind::Light); !l.empty()) light_ = static_cast<const Light*>(l.front());
    if (auto& l = e.renderables().list(RenderKind::Settings); !l.empty())
        settings_ = static_cast<const RenderSettings*>(l.front());
    syncScene();
    collectItems();
    collectQuads();
    shadowPass();
    // A driver that runs the GL calls on a thread of its own starts on them
    // only when handed a full queue or a flush: without this one it would
    // sit idle until the whole frame was queued. The shadow map's scene goes
    // to the raster threads with it, as it would at the first draw that
    // samples the map.
    glFlush();

    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, W, H);
    if (shadowsOn_) sampleShadowMapFirst();
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    e.camerasByDepth(cams_);
    const std::vector<Camera*>& cams = cams_;
    const Camera* first = nullptr;
    for (const Camera* cam : cams)
        if (cam->isActiveAndEnabled()) {
            first = cam;
            break;
        }
    // A first camera over the whole screen that clears to its colour, or
    // lays the sky into every pixel its meshes leave, writes all the colour
    // itself: a fill here first would be one more pass over the frame's memory.
    // Not in the first frames of a target, though: a software driver would
    // read the new, untouched pages back before writing them, every raster
    // thread faulting them in (a start took ~9 ms longer).
    bool colorFilled = false;
    if (fbo != filledFbo_ || W != filledW_ || H != filledH_) filledFbo_ = fbo, filledW_ = W, filledH_ = H, filledFrames_ = 0;
    const bool settled = filledFrames_ >= 3;
    if (!settled) ++filledFrames_;
    if (settled && first &&
        (first->clearFlags == Camera::Clear::Skybox || first->clearFlags == Camera::Clear::SolidColor)) {
        const PixelRect r = cameraPixels(*first, W, H);
        colorFilled = r.x0 == 0 && r.y0 == 0 && r.x1 == W && r.y1 == H;
    }
    glClear((colorFilled ? 0 : GL_COLOR_BUFFER_BIT) | kDepthClear);
    depthClear_ = true;
    for (Camera* cam : cams)
        if (cam->isActiveAndEnabled()) drawCamera(*cam, W, H);
    draw2D(W, H);
    glBindVertexArray(0);
    glUseProgram(0);
    if (frame_ % 240 == 0) collectGarbage();
}

// A software driver hands the scene that drew the shadow map to its raster
// threads when a draw first samples it. At the first mesh that flush took the
// frame's clear along on its own, and the meshes' scene then loaded its tiles
// back (about 4% more raster work a frame). A draw that samples the map and
// covers no pixel, before the clear, flushes with nothing after the map.
// (Still so with the flush after the shadow pass: without this draw a frame
// took ~1.5 ms more raster work.)
void GLRenderer::sampleShadowMapFirst() {
    MeshProgram* mp = meshProgram(kLit | kShadowed | kOpaque);
    if (!mp) return;
    useMeshProgram(*mp);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glBindSampler(1, sampShadow_);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void GLRenderer::drawCamera(const Camera& cam, int W, int H) {
    const PixelRect r = cameraPixels(cam, W, H);
    const int x0 = r.x0, y0 = r.y0, w = r.x1 - r.x0, h = r.y1 - r.y0;
    if (w <= 0 || h <= 0) return;
    glViewport(x0, y0, w, h);
    glScissor(x0, y0, w, h);
    glEnable(GL_SCISSOR_TEST);
    const CameraMatrices cm = cameraMatrices(cam, float(w) / float(h));
    viewX_ = x0, viewY_ = y0, viewW_ = w, viewH_ = h;
    skyIw_ = cam.orthographic ? 0.f : skyInverseDepth(cm.proj);

    glDepthMask(GL_TRUE);
    // The frame's clear already left the whole depth buffer clean for the
    // first camera that covers it all: a second fill of every pixel is not free.
    const bool whole = x0 == 0 && y0 == 0 && w == W && h == H;
    // A camera with no mesh to draw only lays its quads over the picture, and
    // quads never write depth: after a fresh clear every one of them would
    // pass the test, so the clear is left out and they go without it.
    const bool quadsOnly = (cam.clearFlags == Camera::Clear::Depth || cam.clearFlags == Camera::Clear::SolidColor) &&
                           !meshesIn(cam.cullingMask);
    const GLbitfield depth = (depthClear_ && whole) || quadsOnly ? 0 : kDepthClear;
    depthClear_ = false;
    switch (cam.clearFlags) {
        case Camera::Clear::Skybox:
        case Camera::Clear::Depth:
            if (depth) glClear(depth);
            break;
        case Camera::Clear::SolidColor: {
            const Color& c = cam.backgroundColor;
            glClearColor(c.r, c.g, c.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | depth);
            break;
        }
        case Camera::Clear::Nothing: break;
    }
    const Frustum fr(cm.viewProj);
    drawMeshes(cm.viewProj, cm.pos, cm.fwd, cam.cullingMask, fr, cam.clearFlags == Camera::Clear::Skybox,
               !cam.orthographic, float(w) / float(h));
    drawWorldQuads(cm.viewProj, cm.pos, cm.fwd, cam.cullingMask, fr, !quadsOnly);
    glDisable(GL_SCISSOR_TEST);
}

bool GLRenderer::meshesIn(int mask) const {
    for (const auto& [key, b] : batches_)
        if (inMask(mask, key.layer) && !b.clusters.empty()) return true;
    for (int i = 0; i < movingCount_; ++i)
        if (inMask(mask, moving_[size_t(i)].key.layer)) return true;
    for (const MeshItem& it : meshItems_)
        if (inMask(mask, it.layer)) return true;
    return false;
}

bool GLRenderer::screenshot(Engine& e, const std::string& path) {
    const int W = e.platform().screenWidth(), H = e.platform().screenHeight();
    if (W <= 0 || H <= 0 || !ensurePrograms()) return false;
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

}  // namespace glr

std::unique_ptr<IRenderer> createGLRenderer(Engine& e, const GLRendererOptions& options) {
    return std::make_unique<glr::GLRenderer>(e, options);
}

}  // namespace eng
