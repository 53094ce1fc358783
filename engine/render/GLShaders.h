#pragma once
// Shader sources of the GL backend. Bodies stay inside the OpenGL ES 3.0
// subset; only the version line differs between desktop GL and GLES.
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace eng {
class Log;
}

namespace eng::gl {

// Compiles and links; on failure returns 0 and fills `error`. `defines`
// (lines of "#define X") go in front of both bodies.
GLuint buildProgram(const char* vertexBody, const char* fragmentBody, std::string& error,
                    const std::string& defines = {});

// Linked programs kept in a directory from run to run, so a start compiles
// no GLSL (the compiler's first use alone costs milliseconds). One file per
// program, named by a hash of its sources; it holds the driver's identity
// (vendor, renderer, version) and the game's build id, the source hash and a
// checksum of the driver's binary. An entry that does not match, is damaged
// or too big, or that the driver refuses, is built from source again and
// rewritten; a directory that cannot be written leaves the cache read-only.
class ProgramCache {
public:
    static constexpr size_t kMaxEntryBytes = 4u << 20;  // read no further than this

    // "" keeps nothing. Needs the current GL context (to learn its identity).
    void open(const std::string& dir, const std::string& buildId, Log* log);
    GLuint build(const char* vertexBody, const char* fragmentBody, std::string& error,
                 const std::string& defines = {});

    // What the runs so far did (tests and benchmarks).
    struct Counts {
        int loaded = 0, built = 0, rejected = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    GLuint load(const std::string& file, uint64_t sourceHash);
    void store(GLuint program, const std::string& file, uint64_t sourceHash);
    void say(const std::string& line);
    void releaseCompiler();

    std::string dir_, identity_;
    Log* log_ = nullptr;
    std::vector<std::string> said_;  // each problem is told once
    bool binaries_ = false;  // the driver can hand binaries out and take them back
    bool writable_ = true;
    int canRelease_ = -1;  // glReleaseShaderCompiler is there; -1 not asked yet
    Counts counts_;
};

extern const char* kMeshVS;
extern const char* kMeshFS;
extern const char* kShadowVS;
extern const char* kShadowFS;
extern const char* kSkyVS;
extern const char* kSkyFS;
extern const char* kQuadVS;
extern const char* kQuadFS;

}  // namespace eng::gl
