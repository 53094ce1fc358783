// Sky, fog and the ground. The sky is a gradient drawn after the opaque
// meshes, into the pixels they left open; fog blends lit colour towards the
// fog colour with distance from the camera, and ends where a mesh is wholly
// fog. The sky and the ground go under a scissor cut to the bands of the
// screen that the view's occlusion grid does not hide.
#include <algorithm>
#include <limits>

#include "engine/render/GLRenderer.h"

namespace eng::glr {

namespace {
// Where the sky lies in depth (normalised device z), just before the far plane.
constexpr float kSkyZ = 0.9999f;
// Rows of occlusion cells per band of a scissored draw.
constexpr int kBand = 6;
}  // namespace

float skyInverseDepth(const Mat4& proj) {
    // z / w = A + B / w for a perspective projection; what a mesh drawn at
    // 1/w lays into the depth buffer must lie nearer than the sky, with room
    // for the buffer's steps.
    const float A = proj[2][2], B = proj[3][2];
    if (!(B < 0) || proj[2][3] != 1.f) return 0;
    return std::max(0.f, (A - (kSkyZ - 1e-4f)) / -B);
}

template <class Draw>
void GLRenderer::inOpenBands(const OcclusionGrid& occ, const OcclusionGrid::Plane& iw, Draw draw) {
    const int gw = occ.width(), gh = occ.height();
    if (gw <= 0 || gh <= 0) return draw();
    // Bands of cells, bottom up; one that opens the same columns as the last joins it.
    int runY0 = 0, runX0 = 0, runX1 = 0;
    auto drawRun = [&](int y1) {
        if (runX0 >= runX1) return;
        // Outwards to whole pixels: a pixel the cells do not hide in full is drawn.
        const int xa = viewX_ + int((long long)runX0 * viewW_ / gw);
        const int xb = viewX_ + int(((long long)runX1 * viewW_ + gw - 1) / gw);
        const int ya = viewY_ + int((long long)runY0 * viewH_ / gh);
        const int yb = viewY_ + int(((long long)y1 * viewH_ + gh - 1) / gh);
        glScissor(xa, ya, xb - xa, yb - ya);
        draw();
    };
    for (int y = 0; y < gh; y += kBand) {
        int x0, x1;
        occ.openColumns(iw, y, std::min(y + kBand, gh), x0, x1);
        if (x0 == runX0 && x1 == runX1) continue;
        drawRun(y);
        runY0 = y, runX0 = x0, runX1 = x1;
    }
    drawRun(gh);
    glScissor(viewX_, viewY_, viewW_, viewH_);
}

// With the depth test just before the far plane, so it never covers a mesh.
// Drawn whole each time, only the scissor cut to a band: the same triangle
// gives each pixel the same ray to the last bit.
void GLRenderer::drawSky(const Mat4& viewProj, const OcclusionGrid* occ) {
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
    if (!occ || skyIw_ <= 0) {
        glDrawArrays(GL_TRIANGLES, 0, 3);
        counted(3, false);
    } else {
        inOpenBands(*occ, {0, 0, skyIw_}, [&] {
            glDrawArrays(GL_TRIANGLES, 0, 3);
            counted(3, false);
        });
    }
    glDepthMask(GL_TRUE);
}

// Everything it draws lies at or below its top: seen from above, along a
// ray down no nearer than where the ray meets the level plane there.
void GLRenderer::drawUnderlay(const MeshItem& it, const OcclusionGrid* occ) {
    OcclusionGrid::Plane iw;
    if (!occ || !(pass_.camPos.y > it.top) || !occ->planeOver(it.top, iw)) {
        drawMesh(it);
        return;
    }
    inOpenBands(*occ, iw, [&] { drawMesh(it); });
}

void GLRenderer::setFogUniforms(const MeshProgram& mp) const {
    const RenderSettings& rs = *settings_;
    glUniform3f(mp.camPos, pass_.camPos.x, pass_.camPos.y, pass_.camPos.z);
    glUniform3f(mp.fogColor, rs.fogColor.r, rs.fogColor.g, rs.fogColor.b);
    glUniform2f(mp.fog, rs.fogStart, 1.f / std::max(rs.fogEnd - rs.fogStart, 0.001f));
}

float GLRenderer::fogCullDistance() const {
    const RenderSettings& rs = *settings_;
    if (!rs.fog || !(rs.fogEnd > rs.fogStart) || !(rs.fogEnd > 0)) return std::numeric_limits<float>::infinity();
    return rs.fogEnd;
}

}  // namespace eng::glr
