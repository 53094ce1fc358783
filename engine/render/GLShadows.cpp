// Shadows of the one directional light. A square of the world around the
// view (mostly ahead of the camera, where the truck is) is seen from the
// sun. Still casters — the static batches — are drawn into a cached depth
// map that is redrawn only when the view wanders far from its centre, the
// sun turns or a still caster changes; each frame copies it and adds the
// casters that move. The mesh shader reads it with one hardware-filtered
// depth comparison per pixel.
#include <cmath>
#include <limits>

#include "engine/render/GLRenderer.h"

namespace eng::glr {

namespace {
bool makeDepthTarget(int size, GLuint& tex, GLuint& fbo) {
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // 16 bits hold the light's box finely enough, in half the memory
    // (a software driver keeps its maps in the CPU's).
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return ok;
}
}  // namespace

// Still casters: the clusters of shadow-casting batches the light's box
// holds. Moving ones: the meshes drawn on their own.
void GLRenderer::drawCasters(bool still, const Frustum& fr, int mask) {
    runItems_.clear();
    runCounts_.clear();
    runOffsets_.clear();
    const float noFog = std::numeric_limits<float>::infinity();
    if (still) {
        for (auto& [key, b] : batches_)
            if (key.castShadows && inMask(mask, key.layer)) batchRuns(b, fr, Vec3{0}, noFog, nullptr, 0, nullptr);
    } else {
        for (int i = 0; i < movingCount_; ++i)
            if (moving_[size_t(i)].key.castShadows && inMask(mask, moving_[size_t(i)].key.layer))
                batchRuns(moving_[size_t(i)], fr, Vec3{0}, noFog, nullptr, 0, nullptr);
    }
    for (const std::vector<MeshItem>* items : {&runItems_, &meshItems_})
        for (const MeshItem& it : *items) {
            if (it.still != still || !it.castShadows || it.mat->transparent || !inMask(mask, it.layer)) continue;
            if (!fr.visible(it.center, it.radius)) continue;
            glUniformMatrix4fv(shModel_, 1, GL_FALSE, &it.model[0][0]);
            glBindVertexArray(it.vao);
            drawElements(it, true);
        }
}

void GLRenderer::shadowPass() {
    shadowsOn_ = false;
    if (!light_ || !light_->shadows) return;
    if (!shadowMapsTried_) {
        shadowMapsTried_ = true;
        shadowMapsOk_ = makeDepthTarget(kShadowSize, stillTex_, stillFbo_) &&
                        makeDepthTarget(kShadowSize, shadowTexs_[0], shadowFbos_[0]) &&
                        makeDepthTarget(kShadowSize, shadowTexs_[1], shadowFbos_[1]);
        if (!shadowMapsOk_) e_.logEngine(LogLevel::Warning, "renderer: no shadow map on this GL");
    }
    if (!shadowMapsOk_) return;
    const Camera* cam = e_.mainCamera();
    if (!cam || cam->orthographic) {
        cam = nullptr;
        e_.camerasByDepth(cams_);
        for (Camera* c : cams_)
            if (!c->orthographic) {
                cam = c;
                break;
            }
    }
    if (!cam) return;
    const Vec3 L = math::normalize(light_->transform()->forward());
    if (glm::length(L) < 0.5f) return;
    const Vec3 camPos = cam->transform()->position();
    Vec3 fwd = cam->transform()->forward();
    fwd.y = 0;
    fwd = glm::length(fwd) > 1e-3f ? glm::normalize(fwd) : Vec3{0, 0, 1};
    // The shadowed square sits mostly ahead of the camera, where the truck is.
    const Vec3 focus = camPos + fwd * (kShadowHalf * 0.55f);
    const Vec3 up = std::fabs(L.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    const Mat4 view = glm::lookAtLH(Vec3{0}, L, up);

    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);  // open meshes and planes still cast
    glDisable(GL_BLEND);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glUseProgram(shadowProg_);

    const Vec3 d = focus - stillCentre_;
    const bool recentre = !stillValid_ || stillCastersChanged_ || L != stillLight_ || cam->cullingMask != stillMask_ ||
                          d.x * d.x + d.z * d.z > kShadowRecentre * kShadowRecentre || std::fabs(d.y) > kShadowRecentre;
    if (recentre) {
        ++stillVersion_;
        stillValid_ = true;
        stillCastersChanged_ = false;
        stillLight_ = L;
        stillMask_ = cam->cullingMask;
        stillCentre_ = focus;
        Vec3 c = Vec3(view * Vec4(focus, 1));
        // Whole texels, so the still shadows never shimmer between redraws.
        const float texel = 2 * kShadowHalf / kShadowSize;
        c.x = std::floor(c.x / texel) * texel;
        c.y = std::floor(c.y / texel) * texel;
        const Mat4 proj = glm::orthoLH_NO(c.x - kShadowHalf, c.x + kShadowHalf, c.y - kShadowHalf,
                                          c.y + kShadowHalf, c.z - 150.f, c.z + 150.f);
        lightViewProj_ = proj * view;
        glBindFramebuffer(GL_FRAMEBUFFER, stillFbo_);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.f);
        glUniformMatrix4fv(shLvp_, 1, GL_FALSE, &lightViewProj_[0][0]);
        drawCasters(true, Frustum(lightViewProj_), cam->cullingMask);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // Casters that move, over a copy of the still ones. Two copies used in
    // turn: writing this frame's never waits for the last frame's reads.
    // A copy that already holds the still map gets back only the rectangles
    // its moving casters covered when it was last drawn, each apart, and
    // they are drawn only inside the box round those they cover now.
    const Frustum fr(lightViewProj_);
    ShadowRects now;
    auto cover = [&](Vec3 lo, Vec3 hi) {
        if (!fr.visibleBox(lo, hi)) return;
        ShadowRect r;
        for (int k = 0; k < 8; ++k) {
            const Vec4 p = lightViewProj_ * Vec4(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z, 1);
            r.add((p.x * 0.5f + 0.5f) * kShadowSize, (p.y * 0.5f + 0.5f) * kShadowSize);
        }
        r.clip(kShadowSize);
        now.add(r);
    };
    for (int i = 0; i < movingCount_; ++i) {
        const StaticBatch& b = moving_[size_t(i)];
        if (!b.key.castShadows || !inMask(cam->cullingMask, b.key.layer)) continue;
        for (const BatchCluster& c : b.clusters) cover(c.lo, c.hi);
    }
    for (const MeshItem& it : meshItems_)
        if (!it.still && it.castShadows && !it.mat->transparent && inMask(cam->cullingMask, it.layer))
            cover(it.center - it.radius, it.center + it.radius);
    shadowTex_ = stillTex_;
    if (!now.empty()) {
        const int map = int(frame_ & 1);
        ShadowRects restore = now;
        if (copyVersion_[map] != stillVersion_) {
            restore.n = 0;
            restore.add(ShadowRect{0, 0, kShadowSize, kShadowSize});
            copyVersion_[map] = stillVersion_;
        } else {
            for (int i = 0; i < copyDirty_[map].n; ++i) restore.add(copyDirty_[map].r[size_t(i)]);
        }
        copyDirty_[map] = now;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbos_[map]);
        for (int i = 0; i < restore.n; ++i) {
            const ShadowRect& r = restore.r[size_t(i)];
            glBlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, r.y0, r.x1, r.y1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbos_[map]);
        const ShadowRect box = now.bounds();
        glEnable(GL_SCISSOR_TEST);
        glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.f);
        glUniformMatrix4fv(shLvp_, 1, GL_FALSE, &lightViewProj_[0][0]);
        drawCasters(false, fr, cam->cullingMask);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_SCISSOR_TEST);
        shadowTex_ = shadowTexs_[map];
    }
    shadowsOn_ = true;
}

}  // namespace eng::glr
