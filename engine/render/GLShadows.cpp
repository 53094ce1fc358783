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
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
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
    const std::vector<MeshItem>* items = &meshItems_;
    if (still) {
        runItems_.clear();
        runCounts_.clear();
        runOffsets_.clear();
        for (auto& [key, b] : batches_)
            if (key.castShadows && inMask(mask, key.layer))
                batchRuns(b, fr, Vec3{0}, std::numeric_limits<float>::infinity(), nullptr, 0);
        items = &runItems_;
    }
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
        for (Camera* c : e_.camerasByDepth())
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
    const Frustum fr(lightViewProj_);
    bool moving = false;
    for (const MeshItem& it : meshItems_)
        if (!it.still && it.castShadows && !it.mat->transparent && inMask(cam->cullingMask, it.layer) &&
            fr.visible(it.center, it.radius)) {
            moving = true;
            break;
        }
    shadowTex_ = stillTex_;
    if (moving) {
        const GLuint fbo = shadowFbos_[frame_ & 1];
        glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glBlitFramebuffer(0, 0, kShadowSize, kShadowSize, 0, 0, kShadowSize, kShadowSize, GL_DEPTH_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.f);
        glUniformMatrix4fv(shLvp_, 1, GL_FALSE, &lightViewProj_[0][0]);
        drawCasters(false, fr, cam->cullingMask);
        glDisable(GL_POLYGON_OFFSET_FILL);
        shadowTex_ = shadowTexs_[frame_ & 1];
    }
    shadowsOn_ = true;
}

}  // namespace eng::glr
