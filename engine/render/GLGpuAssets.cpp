// GPU copies of the scene's textures and meshes, made when first drawn and
// refreshed when their version stamps move. Pixels of a texture loaded from
// the asset root are dropped once they are on the GPU, and those of one not
// drawn in the frame it was read in (a dialog's panel, the loading
// picture): they can be read again from the file. Meshes keep theirs, the
// physics and batching use them.
#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cmath>

#include "engine/render/GLRenderer.h"

namespace eng::glr {

void makeMeshVertexArray(GLuint& vao, GLuint& vbo, GLuint& ibo) {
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

void deleteMeshVertexArray(GLuint& vao, GLuint& vbo, GLuint& ibo) {
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
    vao = vbo = ibo = 0;
}

void uploadInPieces(GLenum target, const void* data, size_t bytes) {
    constexpr size_t kPiece = 4096;
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t at = 0; at < bytes; at += kPiece)
        glBufferSubData(target, GLintptr(at), GLsizeiptr(std::min(kPiece, bytes - at)), p + at);
}

// One mipmap level from the one above: a bilinear sample at the centre of
// each new texel, as a GPU's blit would take it (a 2x2 box where a side
// halves exactly). Fixed point, 8 bits of weight.
void downsample(const std::vector<uint8_t>& src, int sw, int sh, std::vector<uint8_t>& dst, int dw, int dh) {
    dst.resize(size_t(dw) * dh * 4);
    // Both sides halve exactly (most levels of most textures): every weight
    // below is a half, so the sum reduces to a rounded 2x2 mean, the same
    // bytes in a loop the compiler can vectorise.
    if (sw == 2 * dw && sh == 2 * dh) {
        for (int y = 0; y < dh; ++y) {
            const uint8_t* r0 = &src[size_t(2 * y) * sw * 4];
            const uint8_t* r1 = r0 + size_t(sw) * 4;
            uint8_t* out = &dst[size_t(y) * dw * 4];
            for (int i = 0; i < dw * 4; ++i) {
                const int j = (i >> 2) * 8 + (i & 3);
                out[i] = uint8_t((r0[j] + r0[j + 4] + r1[j] + r1[j + 4] + 2) >> 2);
            }
        }
        return;
    }
    struct Tap {
        int i0, i1, w;  // the two source texels and the weight of the second
    };
    auto taps = [](int s, int d, std::vector<Tap>& out) {
        out.resize(size_t(d));
        for (int x = 0; x < d; ++x) {
            const double c = (x + 0.5) * s / d - 0.5;
            const int i0 = int(std::floor(c));
            const int wt = int(std::lround((c - i0) * 256));
            out[size_t(x)] = {std::clamp(i0, 0, s - 1), std::clamp(i0 + 1, 0, s - 1), wt};
        }
    };
    std::vector<Tap> xs, ys;
    taps(sw, dw, xs);
    taps(sh, dh, ys);
    for (int y = 0; y < dh; ++y) {
        const Tap ty = ys[size_t(y)];
        const uint8_t* r0 = &src[size_t(ty.i0) * sw * 4];
        const uint8_t* r1 = &src[size_t(ty.i1) * sw * 4];
        uint8_t* out = &dst[size_t(y) * dw * 4];
        for (int x = 0; x < dw; ++x) {
            const Tap tx = xs[size_t(x)];
            const uint8_t *a = r0 + tx.i0 * 4, *b = r0 + tx.i1 * 4, *c = r1 + tx.i0 * 4, *d = r1 + tx.i1 * 4;
            for (int k = 0; k < 4; ++k) {
                const int top = a[k] * (256 - tx.w) + b[k] * tx.w;
                const int bottom = c[k] * (256 - tx.w) + d[k] * tx.w;
                out[x * 4 + k] = uint8_t((top * (256 - ty.w) + bottom * ty.w + 32768) >> 16);
            }
        }
    }
}

void GLRenderer::dropUndrawnPixels() {
    Resources& r = e_.resources();
    if (r.textureReads() == pixelsReads_) return;
    // The frame after the last read: what the new scene shows is up by then
    // (the game reads a texture in its update and the frame draws it).
    if (r.textureReads() != pixelsSeenReads_) {
        pixelsSeenReads_ = r.textureReads();
        pixelsSeenFrame_ = frame_;
        return;
    }
    if (frame_ < pixelsSeenFrame_ + 1) return;
    pixelsReads_ = pixelsSeenReads_;
    r.forEachTexture([](Texture& t) {
        if (t.path.empty() || t.pixels.empty()) return;
        t.pixels.clear();
        t.pixels.shrink_to_fit();
    });
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

const GpuTexture* GLRenderer::gpuTexture(const std::shared_ptr<Texture>& t) {
    if (pixelsFrame_ != frame_) {
        pixelsFrame_ = frame_;
        dropUndrawnPixels();
    }
    if (!t || t->width <= 0 || t->height <= 0) return nullptr;
    auto found = textures_.find(t.get());
    if (found != textures_.end() && found->second.id && found->second.version == t->version &&
        found->second.ref.lock() == t)
        return &found->second;
    const size_t n = size_t(t->width) * t->height * 4;
    // Dropped after an earlier upload or never drawn till now: read it again.
    if (t->pixels.size() < n) e_.resources().rereadPixels(*t);
    if (t->pixels.size() < n) return nullptr;
    GpuTexture& g = textures_[t.get()];
    // Same address, another texture; or a new size, which fixed storage cannot take.
    if (g.id && (g.ref.lock() != t || g.width != t->width || g.height != t->height)) {
        glDeleteTextures(1, &g.id);
        g = GpuTexture{};
    }
    const bool fresh = !g.id;
    if (fresh) glGenTextures(1, &g.id);
    g.ref = t;
    g.version = t->version;
    g.width = t->width;
    g.height = t->height;
    // Premultiplied on the way in: filtering and mipmaps then never bleed
    // the colour of transparent texels into edges. A file's pixels are
    // dropped after this, so they are premultiplied where they lie.
    const bool dropAfter = !t->path.empty();
    std::vector<uint8_t>& top = dropAfter ? t->pixels : pixelScratch_;
    if (!dropAfter) pixelScratch_.resize(n);
    const uint8_t* src = t->pixels.data();
    uint8_t* dst = top.data();
    for (size_t i = 0; i < n; i += 4) {
        unsigned a = src[i + 3];
        dst[i] = uint8_t((src[i] * a + 127) / 255);
        dst[i + 1] = uint8_t((src[i + 1] * a + 127) / 255);
        dst[i + 2] = uint8_t((src[i + 2] * a + 127) / 255);
        dst[i + 3] = uint8_t(a);
    }
    g.flat = true;
    for (size_t i = 4; i < n && g.flat; i += 4) g.flat = std::memcmp(dst, dst + i, 4) == 0;
    g.texel = Vec4{dst[0], dst[1], dst[2], dst[3]} / 255.f;
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The mipmaps are made here rather than by glGenerateMipmap: a software
    // rasteriser draws each level through a freshly compiled blit shader,
    // which made the first main-menu frame cost a quarter of a second.
    int w = t->width, h = t->height;
    // Every level is allocated at once: level by level, the driver moves
    // the image into a bigger store as each new level arrives.
    if (texStorage_ < 0)
        texStorage_ =
            !epoxy_is_desktop_gl() || epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
    if (fresh && texStorage_) {
        int levels = 1;
        for (int s = std::max(w, h); s > 1; s /= 2) ++levels;
        glTexStorage2D(GL_TEXTURE_2D, levels, GL_RGBA8, w, h);
    }
    // Level 1 goes to one scratch, then the levels take turns between it and
    // the other (the top level never being written again).
    for (int level = 0;; ++level) {
        const std::vector<uint8_t>& src = level == 0 ? top : level % 2 ? mipScratch_ : pixelScratch_;
        if (texStorage_) glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, src.data());
        else glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, src.data());
        if (w == 1 && h == 1) break;
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        downsample(src, w, h, level % 2 ? pixelScratch_ : mipScratch_, nw, nh);
        w = nw;
        h = nh;
    }
    if (dropAfter) {
        t->pixels.clear();
        t->pixels.shrink_to_fit();
    }
    // Uploads come in bursts (a scene's first frame): big scratch is not kept.
    if (pixelScratch_.capacity() + mipScratch_.capacity() > (1u << 18)) {
        pixelScratch_.clear();
        pixelScratch_.shrink_to_fit();
        mipScratch_.clear();
        mipScratch_.shrink_to_fit();
    }
    return &g;
}

GpuMesh* GLRenderer::mesh(const std::shared_ptr<Mesh>& m) {
    if (!m) return nullptr;
    GpuMesh& g = meshes_[m.get()];
    if (g.vao && g.ref.lock() != m) {
        deleteMeshVertexArray(g.vao, g.vbo, g.ibo);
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
    g.vertices = GLuint(nv);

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
    releaseBigScratch();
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
            deleteMeshVertexArray(it->second.vao, it->second.vbo, it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace eng::glr
