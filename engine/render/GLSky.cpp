// Sky and fog. The sky is a gradient drawn after the opaque meshes, into
// the pixels they left open; fog blends lit colour towards the fog colour
// with distance from the camera, and ends where a mesh is wholly fog.
#include <algorithm>
#include <limits>

#include "engine/render/GLRenderer.h"

namespace eng::glr {

// With the depth test at the far plane exactly, so it never covers a mesh.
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
    counted(3, false);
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
