#pragma once
// Shader sources of the GL backend. Bodies stay inside the OpenGL ES 3.0
// subset; only the version line differs between desktop GL and GLES.
#include <epoxy/gl.h>

#include <string>

namespace eng::gl {

// Compiles and links; on failure returns 0 and fills `error`. `defines`
// (lines of "#define X") go in front of both bodies.
GLuint buildProgram(const char* vertexBody, const char* fragmentBody, std::string& error,
                    const std::string& defines = {});

extern const char* kMeshVS;
extern const char* kMeshFS;
extern const char* kShadowVS;
extern const char* kShadowFS;
extern const char* kSkyVS;
extern const char* kSkyFS;
extern const char* kQuadVS;
extern const char* kQuadFS;

}  // namespace eng::gl
