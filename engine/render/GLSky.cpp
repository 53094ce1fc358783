// Sky and fog. The sky is a gradient drawn after the opaque meshes, into
// the pixels they left open; fog blends lit colour towards the fog colour
// with distance from the camera, and ends where a mesh is wholly fog.
#include <algorithm>
#include <limits>

#include "engine/render/GLRenderer.h"

namespace eng::glr {

namespace {
// Where the sky lies in depth (normalised device z), just before the far plane.
constexpr float kSkyZ = 0.9999f;
// Rows of occlusion cells per band of the sky.
constexpr int kSkyBand = 6;
}  // namespace

float skyInverseDepth(const Mat4& proj) {
    // z / w = A + B / w for a perspective projection; what a mesh drawn at
    // 1/w lays into the depth buffer must lie nearer than the sky, with room
    // for the buffer's steps.
    const float A = proj[2][2], B = proj[3][2];
    if (!(B < 0) || proj[2][3] != 1.f) return 0;
    return std::max(0.f, (A - (kSkyZ - 1e-4f)) / -B);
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
    if (!occ || skyIw_ <= 0 || occ->width() <= 0 || occ->height() <= 0) {
        glDrawArrays(GL_TRIANGLES, 0, 3);
        counted(3, false);
        glDepthMask(GL_TRUE);
        return;
    }
    // Bands of cells, bottom up; one that opens the same columns as the last joins it.
    const int gw = occ->width(), gh = occ->height();
    auto px = [](int cell, int cells, int origin, int size) {
        return origin + int((long long)cell * size / cells);
    };
    int runY0 = 0, runX0 = 0, runX1 = 0;
    auto drawRun = [&](int y1) {
        if (runX0 >= runX1) return;
        // Outwards to whole pixels: a pixel the cells do not hide in full is drawn.
        const int xa = px(runX0, gw, viewX_, viewW_), xb = viewX_ + int(((long long)runX1 * viewW_ + gw - 1) / gw);
        const int ya = px(runY0, gh, viewY_, viewH_), yb = viewY_ + int(((long long)y1 * viewH_ + gh - 1) / gh);
        glScissor(xa, ya, xb - xa, yb - ya);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        counted(3, false);
    };
    for (int y = 0; y < gh; y += kSkyBand) {
        int x0, x1;
        occ->openColumns(skyIw_, y, std::min(y + kSkyBand, gh), x0, x1);
        if (x0 == runX0 && x1 == runX1) continue;
        drawRun(y);
        runY0 = y, runX0 = x0, runX1 = x1;
    }
    drawRun(gh);
    glScissor(viewX_, viewY_, viewW_, viewH_);
    glDepthMask(GL_TRUE);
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
