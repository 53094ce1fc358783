// The scene's meshes as the renderer keeps them between frames: each mesh
// renderer is drawn on its own until it stayed still for a few frames, then
// from the static batch of its material and world cell. Nothing is regrouped
// or compared per frame: the engine says which renderers joined, left or
// changed their look, and which transforms moved; a batch is rebuilt only
// when one of its members did. Draws are culled per batch against the view
// and the fog, and sorted by shader and texture.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/render/GLRenderer.h"
#include "engine/render/GLShaders.h"

namespace eng::glr {

namespace {
const Material kDefaultMaterial;

const Material& firstMaterial(const MeshRenderer* mr) {
    return mr->materials.empty() ? kDefaultMaterial : mr->materials[0];
}

// The middle of a mesh's bounds, without a GPU copy of it.
Vec3 localCentre(const Mesh& m) {
    if (m.vertices.empty()) return Vec3{0};
    Vec3 lo{1e30f}, hi{-1e30f};
    for (const Vec3& v : m.vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
    return (lo + hi) * 0.5f;
}

// Interleaves the bits of two cluster numbers: clusters near each other in
// the world sit near each other in the batch, so those a view keeps tend to
// be neighbours and merge into longer ranges.
uint32_t morton(uint32_t x, uint32_t z) {
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) r |= ((x >> i) & 1u) << (2 * i) | ((z >> i) & 1u) << (2 * i + 1);
    return r;
}

// Meshes bigger than this (the ground) are drawn last: their distance says
// little about what they hide.
constexpr float kHugeRadius = 100.f;

// The built-in cube, unchanged: a closed box, so it hides what is behind it.
bool isPlainCube(const Mesh& m) {
    static const std::shared_ptr<Mesh> cube = Mesh::primitive("Cube");
    return m.vertices == cube->vertices && m.triangles == cube->triangles;
}

// Beyond this a thin built-in cylinder (a tree's trunk, a lamp post) is
// drawn with half its sides: a few pixels across, it looks the same.
constexpr float kFarDistance = 48.f;
constexpr float kThinRadius = 0.5f;
bool isThinCylinder(const Mesh& m, const Mat4& model) {
    static const std::shared_ptr<Mesh> cylinder = Mesh::primitive("Cylinder");
    // Radius 0.5 across its x and z.
    if (std::max(glm::length(Vec3(model[0])), glm::length(Vec3(model[2]))) * 0.5f > kThinRadius) return false;
    return m.vertices == cylinder->vertices && m.triangles == cylinder->triangles;
}

// A box hides enough to be worth drawing into the occlusion grid: a
// building block or a truck's cargo box, not a kerb, a road slab or a post.
constexpr float kOccluderThickness = 0.5f, kOccluderSpan = 2.f;
// A box farther than this many times its size covers less than a cell or two.
constexpr float kOccluderReach = 60.f;
// At most this many boxes per view, the biggest on screen first.
constexpr size_t kMaxOccluders = 48;
// Cells of the occlusion grid across a view.
constexpr int kOcclusionWidth = 128;
}  // namespace

// ---- membership ----
void GLRenderer::meshJoined(MeshRenderer* m) {
    if (entryOf_.count(m)) return;
    int idx;
    if (!freeEntries_.empty()) {
        idx = freeEntries_.back();
        freeEntries_.pop_back();
    } else {
        idx = int(entries_.size());
        entries_.emplace_back();
    }
    MeshEntry& en = entries_[size_t(idx)];
    en = MeshEntry{};
    en.mr = m;
    en.pose = m->transform()->localToWorldMatrix();
    en.touched = frame_;
    en.dynIndex = int(dynamic_.size());
    dynamic_.push_back(idx);
    entryOf_[m] = idx;
}

void GLRenderer::meshLeft(MeshRenderer* m) {
    auto it = entryOf_.find(m);
    if (it == entryOf_.end()) return;
    const int idx = it->second;
    entryOf_.erase(it);
    MeshEntry& en = entries_[size_t(idx)];
    if (en.batch) leaveBatch(en);
    if (en.dynIndex >= 0) {
        const int last = dynamic_.back();
        dynamic_[size_t(en.dynIndex)] = last;
        entries_[size_t(last)].dynIndex = en.dynIndex;
        dynamic_.pop_back();
    }
    en = MeshEntry{};
    freeEntries_.push_back(idx);
}

void GLRenderer::meshChanged(MeshRenderer* m) {
    if (auto it = entryOf_.find(m); it != entryOf_.end()) touchEntry(it->second);
}

// A body at rest still stirs by a hundredth of a millimetre now and then:
// within this of the pose it was last drawn still at, it has not moved.
constexpr float kStillTolerance = 1e-3f;

void GLRenderer::movedEntry(int idx) {
    MeshEntry& en = entries_[size_t(idx)];
    const Mat4 m = en.mr->transform()->localToWorldMatrix();
    float d = 0;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) d = std::max(d, std::fabs(m[c][r] - en.pose[c][r]));
    if (d <= kStillTolerance) return;
    en.pose = m;
    touchEntry(idx);
}

// Moved or changed this frame: drawn on its own from now until still again.
void GLRenderer::touchEntry(int idx) {
    MeshEntry& en = entries_[size_t(idx)];
    if (en.touched != frame_) ++en.moves;
    en.touched = frame_;
    en.stableFrames = 0;
    if (!en.batch) return;
    leaveBatch(en);
    en.dynIndex = int(dynamic_.size());
    dynamic_.push_back(idx);
}

void GLRenderer::leaveBatch(MeshEntry& en) {
    StaticBatch& b = *en.batch;
    const int last = b.members.back();
    b.members[size_t(en.memberIndex)] = last;
    entries_[size_t(last)].memberIndex = en.memberIndex;
    b.members.pop_back();
    if (!b.dirty) {
        b.dirty = true;
        dirtyBatches_.push_back(&b);
    }
    en.batch = nullptr;
    en.memberIndex = -1;
}

bool GLRenderer::batchable(const MeshEntry& en) const {
    // Still for longer the more frames it moved before: a body that settled
    // joins after a while, one the game keeps moving (the truck) seldom
    // does, and so seldom has its batch rebuilt.
    if (en.stableFrames < std::min(kStableFrames * (1 + en.moves), kMaxStableFrames)) return false;
    const Material& m = firstMaterial(en.mr);
    auto* mf = en.mr->getComponent<MeshFilter>();
    if (m.transparent || !mf || !mf->mesh || mf->mesh->vertices.size() > kMaxBatchedVertices) return false;
    const Mat4 model = en.mr->transform()->localToWorldMatrix();
    return std::fabs(glm::determinant(glm::mat3(model))) >= 1e-12f;
}

BatchKey GLRenderer::batchKey(const Material& m, bool castShadows, int layer, int cellX, int cellZ) {
    BatchKey k;
    std::memset(&k, 0, sizeof k);  // padding takes part in the hash
    k.emission[0] = m.emission.r, k.emission[1] = m.emission.g, k.emission[2] = m.emission.b;
    k.texture = texture(m.texture) ? m.texture.get() : nullptr;
    k.unlit = m.unlit;
    k.castShadows = castShadows;
    k.layer = layer;
    k.cellX = cellX;
    k.cellZ = cellZ;
    return k;
}

void GLRenderer::joinBatch(int idx) {
    MeshEntry& en = entries_[size_t(idx)];
    const Material& m = firstMaterial(en.mr);
    GameObject* o = en.mr->gameObject();
    const Mat4 model = o->transform()->localToWorldMatrix();
    const Vec3 centre = Vec3(model * Vec4(localCentre(*o->getComponent<MeshFilter>()->mesh), 1));
    const BatchKey k = batchKey(m, en.mr->castShadows, o->layer, int(std::floor(centre.x / kBatchCell)),
                                int(std::floor(centre.z / kBatchCell)));
    StaticBatch& b = batches_[k];
    b.key = k;
    en.batch = &b;
    en.memberIndex = int(b.members.size());
    b.members.push_back(idx);
    if (!b.dirty) {
        b.dirty = true;
        dirtyBatches_.push_back(&b);
    }
    // Out of the list of meshes drawn on their own.
    const int last = dynamic_.back();
    dynamic_[size_t(en.dynIndex)] = last;
    entries_[size_t(last)].dynIndex = en.dynIndex;
    dynamic_.pop_back();
    en.dynIndex = -1;
}

void GLRenderer::dropBatch(StaticBatch& b) {
    deleteMeshVertexArray(b.vao, b.vbo, b.ibo);
    b.count = 0;
    b.meshes.clear();
}

// Everything that changed since the last frame, in one pass.
void GLRenderer::syncScene() {
    // Moved transforms: every mesh renderer at or below them moved.
    e_.moved().take(Watcher::Renderer, moved_);
    auto visit = [&](auto&& self, Transform* t) -> void {
        for (auto& c : t->gameObject()->components()) {
            const auto type = c->typeId();
            if (type == MeshRenderer::staticTypeId()) {
                if (auto it = entryOf_.find(static_cast<MeshRenderer*>(c.get())); it != entryOf_.end())
                    if (entries_[size_t(it->second)].touched != frame_) movedEntry(it->second);
            } else if (type == Canvas::staticTypeId() || type == GUITexture::staticTypeId()) {
                screenListsDirty_ = true;
            }
        }
        for (Transform* k : t->children()) self(self, k);
    };
    for (Transform* t : moved_)
        if (t) visit(visit, t);

    // A mesh the game changed sends its batch users back to drawing on their own.
    for (auto& [key, b] : batches_) {
        bool changed = false;
        for (auto& [m, v] : b.meshes) changed |= m->version != v;
        if (!changed) continue;
        for (size_t i = b.members.size(); i-- > 0;) {
            if (i >= b.members.size()) continue;
            const int idx = b.members[i];
            auto* mf = entries_[size_t(idx)].mr->getComponent<MeshFilter>();
            for (auto& [m, v] : b.meshes)
                if (mf && mf->mesh.get() == m.get() && m->version != v) {
                    touchEntry(idx);
                    break;
                }
        }
        for (auto& mv : b.meshes) mv.second = mv.first->version;
    }

    // Still long enough: into a batch.
    for (size_t i = dynamic_.size(); i-- > 0;) {
        if (i >= dynamic_.size()) continue;
        const int idx = dynamic_[i];
        MeshEntry& en = entries_[size_t(idx)];
        auto* mf = en.mr->getComponent<MeshFilter>();
        const Mesh* m = mf ? mf->mesh.get() : nullptr;
        if (m != en.mesh || (m && m->version != en.meshVersion)) {
            en.mesh = m;
            en.meshVersion = m ? m->version : 0;
            en.stableFrames = 0;
            continue;
        }
        if (en.touched != frame_) ++en.stableFrames;
        if (batchable(en)) joinBatch(idx);
    }

    // The cached still shadows are drawn again only for a caster that
    // changed inside the square they cover.
    const Frustum stillFr(lightViewProj_);
    auto inStillMap = [&](const StaticBatch& b) {
        return b.key.castShadows && !b.clusters.empty() && stillFr.visibleBox(b.lo, b.hi);
    };
    if (!dirtyBatches_.empty()) dropBigMerge();
    for (StaticBatch* b : dirtyBatches_) {
        if (inStillMap(*b)) stillCastersChanged_ = true;
        if (b->members.empty()) {
            dropBatch(*b);
            batches_.erase(b->key);
        } else {
            buildBatch(*b);
            if (inStillMap(*b)) stillCastersChanged_ = true;
        }
    }
    dirtyBatches_.clear();
    releaseBigScratch();
    if (frame_ % 240 == 0) dropStaleWelds();
}

// Staging sized once for the meshes of these entries: grown by doubling, it
// would hold the old and the new copy at once.
template <class List, class EntryOf>
void GLRenderer::reserveScratch(const List& list, EntryOf entryOf) {
    size_t nv = 0, ni = 0;
    for (const auto& item : list) {
        const auto* mf = entries_[size_t(entryOf(item))].mr->template getComponent<MeshFilter>();
        if (!mf || !mf->mesh) continue;
        nv += mf->mesh->vertices.size();
        ni += mf->mesh->triangles.size();
    }
    meshScratch_.reserve(meshScratch_.size() + nv);
    indexScratch_.reserve(indexScratch_.size() + ni);
}

// A scene's first frames merge every mesh (none has rested yet) and a batch
// may be large: staging of that size is not kept for the small merges of
// later frames.
void GLRenderer::releaseBigScratch() {
    if (meshScratch_.capacity() * sizeof(MeshVertex) + indexScratch_.capacity() * sizeof(uint32_t) <=
        kKeptScratchBytes)
        return;
    std::vector<MeshVertex>().swap(meshScratch_);
    std::vector<uint32_t>().swap(indexScratch_);
}

// The stores of a big merge (a scene's first frames) go before the staging
// of the next merge or of new batches is filled, not after.
void GLRenderer::dropBigMerge() {
    if (movingBytes_ <= kKeptScratchBytes) return;
    movingBytes_ = 0;
    glBindVertexArray(movingVao_);
    glBindBuffer(GL_ARRAY_BUFFER, movingVbo_);
    glBufferData(GL_ARRAY_BUFFER, 0, nullptr, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, 0, nullptr, GL_STREAM_DRAW);
    glBindVertexArray(0);
}

// Which vertices of a mesh repeat an earlier one exactly, and the
// triangles over those left, found once per version of the mesh.
const GLRenderer::MeshWeld& GLRenderer::weld(const std::shared_ptr<Mesh>& mesh) {
    MeshWeld& w = welds_[mesh.get()];
    if (w.ref.lock() == mesh && w.version == mesh->version) return w;
    w.ref = mesh;
    w.version = mesh->version;
    const Mesh& m = *mesh;
    const size_t nv = m.vertices.size();
    // Per vertex, the first one exactly like it.
    std::vector<uint32_t>& first = localScratch_;
    first.resize(nv);
    for (size_t v = 0; v < nv; ++v) first[v] = uint32_t(v);
    // Without normals of its own a vertex takes those of its faces: none alike.
    const bool hasN = m.normals.size() == nv;
    if (hasN) {
        const bool hasUv = m.uv.size() == nv, hasC = m.colors.size() == nv;
        std::vector<std::array<float, 12>>& keys = weldKeys_;
        keys.resize(nv);
        for (size_t v = 0; v < nv; ++v) {
            auto& k = keys[v];
            k.fill(0);
            std::memcpy(&k[0], &m.vertices[v], sizeof(Vec3));
            std::memcpy(&k[3], &m.normals[v], sizeof(Vec3));
            if (hasUv) std::memcpy(&k[6], &m.uv[v], sizeof(Vec2));
            if (hasC) std::memcpy(&k[8], &m.colors[v], sizeof(Color));
        }
        std::vector<uint32_t>& order = weldOrder_;
        order.assign(first.begin(), first.end());
        auto less = [&](uint32_t a, uint32_t b) {
            const int c = std::memcmp(keys[a].data(), keys[b].data(), sizeof keys[a]);
            return c < 0 || (c == 0 && a < b);
        };
        std::sort(order.begin(), order.end(), less);
        for (size_t i = 1; i < nv; ++i)
            if (std::memcmp(keys[order[i]].data(), keys[order[i - 1]].data(), sizeof keys[0]) == 0)
                first[order[i]] = first[order[i - 1]];
    }
    // Places of the kept vertices.
    std::vector<uint32_t>& place = weldOrder_;
    place.assign(nv, 0);
    w.kept.clear();
    for (size_t v = 0; v < nv; ++v)
        if (first[v] == v) place[v] = uint32_t(w.kept.size()), w.kept.push_back(uint32_t(v));
    Vec3 lo{1e30f}, hi{-1e30f};
    for (uint32_t v : w.kept) lo = glm::min(lo, m.vertices[v]), hi = glm::max(hi, m.vertices[v]);
    w.centre = w.kept.empty() ? Vec3{0} : (lo + hi) * 0.5f;
    float r2 = 0;
    for (uint32_t v : w.kept) r2 = std::max(r2, glm::dot(m.vertices[v] - w.centre, m.vertices[v] - w.centre));
    w.radius = std::sqrt(r2);
    w.tris.clear();
    std::vector<Vec3>& fn = w.faceNormals;
    fn.assign(hasN ? 0 : nv, Vec3{0});  // nothing welded then: a place per vertex
    for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
        const int a = m.triangles[t], bb = m.triangles[t + 1], c = m.triangles[t + 2];
        if (a < 0 || bb < 0 || c < 0 || size_t(a) >= nv || size_t(bb) >= nv || size_t(c) >= nv) continue;
        const Vec3 &pa = m.vertices[size_t(a)], &pb = m.vertices[size_t(bb)], &pc = m.vertices[size_t(c)];
        // Face normals for meshes without their own, as the single-mesh path does.
        if (!hasN) {
            const Vec3 n = glm::cross(pb - pa, pc - pa);
            fn[size_t(a)] += n, fn[size_t(bb)] += n, fn[size_t(c)] += n;
        }
        // Two corners in one place (a sphere's poles): nothing to draw.
        if (pa == pb || pb == pc || pa == pc) continue;
        w.tris.push_back(place[first[size_t(a)]]);
        w.tris.push_back(place[first[size_t(bb)]]);
        w.tris.push_back(place[first[size_t(c)]]);
    }
    return w;
}

// Welds of meshes that are gone.
void GLRenderer::dropStaleWelds() {
    for (auto it = welds_.begin(); it != welds_.end();)
        it = it->second.ref.expired() ? welds_.erase(it) : std::next(it);
}

// A mesh in world space at the end of the scratch vertices and indices,
// coloured and tiled by its material, into cluster `cl`.
void GLRenderer::appendMesh(const std::shared_ptr<Mesh>& mesh, const Material& mat, const Mat4& model,
                            BatchCluster& cl) {
    const Mesh& m = *mesh;
    const size_t nv = m.vertices.size();
    const bool hasN = m.normals.size() == nv, hasUv = m.uv.size() == nv, hasC = m.colors.size() == nv;
    // A vertex equal to an earlier one is handed over once: the driver
    // shades each index it is given.
    const MeshWeld& w = weld(mesh);
    const glm::mat3 m3(model);
    const glm::mat3 nm = glm::transpose(glm::inverse(m3));
    const bool mirrored = glm::determinant(m3) < 0;
    const Vec2 tl = mat.tiling;
    const Color& tint = mat.color;
    const size_t base = meshScratch_.size();
    meshScratch_.resize(base + w.kept.size());
    MeshVertex* out = meshScratch_.data() + base;
    Vec3 lo = cl.lo, hi = cl.hi;
    for (size_t k = 0; k < w.kept.size(); ++k) {
        const uint32_t v = w.kept[k];
        const Vec3 p = math::affinePoint(model, m.vertices[v]);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        Vec3 n = nm * (hasN ? m.normals[v] : w.faceNormals[v]);
        const float l = glm::length(n);
        n = l > 0 ? n / l : Vec3{0, 1, 0};
        // Tiled as the shader tiles a single mesh, (u, 1 - v) * tiling, so
        // buildings of one texture but different sizes share a batch.
        const Vec2 uv0 = hasUv ? m.uv[v] : Vec2{0};
        const Color mc = hasC ? m.colors[v] : Color{1, 1, 1, 1};
        MeshVertex& mv = out[k];
        mv.p[0] = p.x, mv.p[1] = p.y, mv.p[2] = p.z;
        mv.n[0] = n.x, mv.n[1] = n.y, mv.n[2] = n.z;
        mv.uv[0] = uv0.x * tl.x, mv.uv[1] = 1 - (1 - uv0.y) * tl.y;
        mv.c[0] = mc.r * tint.r, mv.c[1] = mc.g * tint.g, mv.c[2] = mc.b * tint.b, mv.c[3] = 1;
    }
    cl.lo = lo, cl.hi = hi;
    const size_t i0 = indexScratch_.size(), nt = w.tris.size();
    indexScratch_.resize(i0 + nt);
    uint32_t* ix = indexScratch_.data() + i0;
    const uint32_t b0 = uint32_t(base);
    // A mirrored member is turned back so the whole batch winds one way.
    const size_t second = mirrored ? 2 : 1, third = mirrored ? 1 : 2;
    for (size_t t = 0; t < nt; t += 3) {
        ix[t] = b0 + w.tris[t];
        ix[t + 1] = b0 + w.tris[t + second];
        ix[t + 2] = b0 + w.tris[t + third];
    }
    cl.count = GLsizei(indexScratch_.size()) - cl.first;
}

// A member of `b` that is a big solid box joins its occluders.
void GLRenderer::addOccluder(const Mesh& m, const Mat4& model, StaticBatch& b) {
    if (!isPlainCube(m)) return;
    const Vec3 ex{model[0]}, ey{model[1]}, ez{model[2]};
    float len[3] = {glm::length(ex), glm::length(ey), glm::length(ez)};
    std::sort(len, len + 3);
    if (len[0] < kOccluderThickness || len[1] < kOccluderSpan) return;
    const Vec3 centre{model[3]};
    b.occluders.push_back({centre - 0.5f * (ex + ey + ez), ex, ey, ez, centre, 0.5f * glm::length(ex + ey + ez)});
}

void GLRenderer::buildBatch(StaticBatch& b) {
    b.dirty = false;
    meshScratch_.clear();
    indexScratch_.clear();
    b.meshes.clear();
    b.clusters.clear();
    b.occluders.clear();
    // Members in cluster order: by the cluster cell of their centre.
    const Vec3 origin{float(b.key.cellX) * kBatchCell, 0, float(b.key.cellZ) * kBatchCell};
    constexpr int kSide = int(kBatchCell / kClusterCell);
    clusterOrder_.clear();
    for (int idx : b.members) {
        const MeshEntry& en = entries_[size_t(idx)];
        auto* mf = en.mr->getComponent<MeshFilter>();
        if (!mf || !mf->mesh) continue;
        const Vec3 c =
            Vec3(en.mr->transform()->localToWorldMatrix() * Vec4(localCentre(*mf->mesh), 1)) - origin;
        const int cx = std::clamp(int(std::floor(c.x / kClusterCell)), 0, kSide - 1);
        const int cz = std::clamp(int(std::floor(c.z / kClusterCell)), 0, kSide - 1);
        clusterOrder_.push_back({morton(uint32_t(cx), uint32_t(cz)), idx});
    }
    std::sort(clusterOrder_.begin(), clusterOrder_.end());
    static const std::shared_ptr<Mesh> farCylinder = Mesh::farCylinder();
    // Per member in that order: a thin cylinder, drawn in a near and a far version.
    thinScratch_.resize(clusterOrder_.size());
    size_t thin = 0;
    for (size_t k = 0; k < clusterOrder_.size(); ++k) {
        const MeshEntry& en = entries_[size_t(clusterOrder_[k].second)];
        thinScratch_[k] =
            isThinCylinder(*en.mr->getComponent<MeshFilter>()->mesh, en.mr->transform()->localToWorldMatrix());
        thin += thinScratch_[k];
    }
    reserveScratch(clusterOrder_, [](const std::pair<uint32_t, int>& p) { return p.second; });
    // Still empty: room for the far versions costs no copy.
    meshScratch_.reserve(meshScratch_.capacity() + thin * farCylinder->vertices.size());
    indexScratch_.reserve(indexScratch_.capacity() + thin * farCylinder->triangles.size());
    Vec3 lo{1e30f}, hi{-1e30f};
    for (size_t o = 0, end = 0; o < clusterOrder_.size(); o = end) {
        end = o;
        while (end < clusterOrder_.size() && clusterOrder_[end].first == clusterOrder_[o].first) ++end;
        b.clusters.push_back({Vec3{1e30f}, Vec3{-1e30f}, GLsizei(indexScratch_.size()), 0});
        BatchCluster& cl = b.clusters.back();
        // The near-only part, what both draw, the far-only part.
        for (int part = 0; part < 3; ++part) {
            const GLsizei start = GLsizei(indexScratch_.size());
            for (size_t k = o; k < end; ++k) {
                if (bool(thinScratch_[k]) != (part != 1)) continue;
                MeshEntry& en = entries_[size_t(clusterOrder_[k].second)];
                const std::shared_ptr<Mesh>& mesh = en.mr->getComponent<MeshFilter>()->mesh;
                const Mesh& m = *mesh;
                const Mat4 model = en.mr->transform()->localToWorldMatrix();
                if (part < 2) {
                    if (std::none_of(b.meshes.begin(), b.meshes.end(), [&](auto& p) { return p.first.get() == &m; }))
                        b.meshes.emplace_back(mesh, m.version);
                    en.pose = model;
                    addOccluder(m, model, b);
                }
                appendMesh(part == 2 ? farCylinder : mesh, firstMaterial(en.mr), model, cl);
            }
            if (part == 0) cl.nearOnly = GLsizei(indexScratch_.size()) - start;
            if (part == 2) cl.farOnly = GLsizei(indexScratch_.size()) - start;
        }
    }
    // Clusters with nothing to draw say nothing of the batch's extent.
    b.clusters.erase(std::remove_if(b.clusters.begin(), b.clusters.end(),
                                    [](const BatchCluster& c) { return c.count == 0; }),
                     b.clusters.end());
    for (const BatchCluster& c : b.clusters) lo = glm::min(lo, c.lo), hi = glm::max(hi, c.hi);
    b.material = firstMaterial(entries_[size_t(b.members.front())].mr);
    b.material.color = {1, 1, 1, 1};
    b.material.tiling = {1, 1};
    if (!b.vao) makeMeshVertexArray(b.vao, b.vbo, b.ibo);
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(meshScratch_.size() * sizeof(MeshVertex)), meshScratch_.data(),
                 GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexScratch_.size() * sizeof(uint32_t)), indexScratch_.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    b.count = GLsizei(indexScratch_.size());
    b.vertices = GLuint(meshScratch_.size());
    b.lo = lo;
    b.hi = hi;
    pass_.tex = 0;  // an upload may have bound another texture
}

// The view's biggest boxes on screen (still, or merged this frame), each
// one drawn in this pass: in the view, in its mask and (its centre) before
// the end of the fog, so its cluster is kept unless a nearer box hides it.
bool GLRenderer::drawOccluders(const Mat4& viewProj, Vec3 camPos, int mask, const Frustum& fr, float fogCull,
                               float aspect) {
    occluderPicks_.clear();
    auto gather = [&](const StaticBatch& b) {
        if (b.occluders.empty() || !inMask(mask, b.key.layer) || !fr.visibleBox(b.lo, b.hi)) return;
        for (const OccluderBox& o : b.occluders) {
            const Vec3 to = o.centre - camPos;
            const float d2 = glm::dot(to, to);
            // Too far to cover a cell, or past the fog: of no use.
            if (d2 > kOccluderReach * kOccluderReach * o.radius * o.radius || d2 > fogCull * fogCull) continue;
            if (!fr.visible(o.centre, o.radius)) continue;
            occluderPicks_.push_back({-o.radius / std::max(std::sqrt(d2) - o.radius, 0.1f), &o});
        }
    };
    for (auto& [key, b] : batches_) gather(b);
    for (int i = 0; i < movingCount_; ++i) gather(moving_[size_t(i)]);
    if (occluderPicks_.empty()) return false;
    const size_t n = std::min(occluderPicks_.size(), kMaxOccluders);
    std::partial_sort(occluderPicks_.begin(), occluderPicks_.begin() + std::ptrdiff_t(n), occluderPicks_.end(),
                      [](const auto& a, const auto& c) { return a.first < c.first; });
    const int h = std::clamp(int(std::lround(kOcclusionWidth / std::max(aspect, 1e-3f))), 8, kOcclusionWidth);
    occlusion_.begin(viewProj, camPos, kOcclusionWidth, h);
    for (size_t i = 0; i < n; ++i) {
        const OccluderBox& o = *occluderPicks_[i].second;
        occlusion_.addBox(o.o, o.ex, o.ey, o.ez);
    }
    return !occlusion_.empty();
}

void GLRenderer::batchRuns(const StaticBatch& b, const Frustum& fr, Vec3 camPos, float fogCull,
                           const Frustum* lightFr, float lightMargin, const OcclusionGrid* occ, float farFrom) {
    if (b.clusters.empty() || !fr.visibleBox(b.lo, b.hi)) return;
    const float fog2 = std::isinf(fogCull) ? -1.f : fogCull * fogCull;
    picks_.clear();
    for (int i = 0; i < int(b.clusters.size()); ++i) {
        const BatchCluster& c = b.clusters[size_t(i)];
        const Vec3 gap = glm::max(glm::max(c.lo - camPos, camPos - c.hi), Vec3{0});
        const float d2 = glm::dot(gap, gap);
        if ((fog2 >= 0 && d2 > fog2) || !fr.visibleBox(c.lo, c.hi)) continue;
        if (!b.balls.empty() && !fr.visibleEllipsoid(b.balls[size_t(i)].first, b.balls[size_t(i)].second)) continue;
        if (occ && occ->hidden(c.lo, c.hi)) continue;
        const bool huge = glm::length(c.hi - c.lo) * 0.5f > kHugeRadius;
        bool shadowed = false;
        if (lightFr) shadowed = lightFr->visibleBox(c.lo - lightMargin, c.hi + lightMargin);
        const float d = std::sqrt(d2);
        picks_.push_back({huge ? 1e30f : d, i, shadowed, d > farFrom});
    }
    if (picks_.empty()) return;
    std::sort(picks_.begin(), picks_.end(), [](const ClusterPick& a, const ClusterPick& c) { return a.depth < c.depth; });
    // The shadowed clusters, then the rest: each an item of its own.
    for (int pass = 0; pass < (lightFr ? 2 : 1); ++pass) {
        MeshItem it{&b.material, b.vao, 0, b.vertices, Mat4(1), b.key.layer, Vec3{0}, 0, b.key.castShadows, !b.moving};
        it.run0 = int(runCounts_.size());
        it.depth = 1e30f;
        Vec3 lo{1e30f}, hi{-1e30f};
        GLsizei end = -1;  // where the last run ends: a cluster that follows on joins it
        for (const ClusterPick& p : picks_) {
            if (lightFr && p.shadowed != (pass == 0)) continue;
            const BatchCluster& c = b.clusters[size_t(p.index)];
            const GLsizei first = p.far ? c.first + c.nearOnly : c.first;
            const GLsizei count = c.count - (p.far ? c.nearOnly : c.farOnly);
            if (first == end) {
                runCounts_.back() += count;
            } else {
                runCounts_.push_back(count);
                runOffsets_.push_back(reinterpret_cast<const void*>(size_t(first) * sizeof(uint32_t)));
            }
            end = first + count;
            it.count += count;
            it.depth = std::min(it.depth, p.depth);
            lo = glm::min(lo, c.lo), hi = glm::max(hi, c.hi);
        }
        it.runs = int(runCounts_.size()) - it.run0;
        if (it.runs == 0) continue;
        it.center = (lo + hi) * 0.5f;
        it.radius = glm::length(hi - lo) * 0.5f;
        it.top = hi.y;
        it.shadowed = lightFr && pass == 0;
        runItems_.push_back(it);
    }
}

// The meshes drawn on their own this frame, at their current pose.
// Small moving meshes are merged anew each frame, in world space, by
// material: a truck of fifty parts costs a draw or two, each part still
// culled on its own as a cluster of the merge.
void GLRenderer::collectItems() {
    meshItems_.clear();
    movingPicks_.clear();
    movingCount_ = 0;
    for (int idx : dynamic_) {
        const MeshEntry& en = entries_[size_t(idx)];
        const MeshRenderer* mr = en.mr;
        GameObject* o = mr->gameObject();
        if (mr->isDestroying() || o->isDestroying()) continue;
        auto* mf = o->getComponent<MeshFilter>();
        if (!mf || !mf->mesh) continue;
        const Material& mat = firstMaterial(mr);
        const Mat4 m = o->transform()->localToWorldMatrix();
        if (!mat.transparent && mf->mesh->vertices.size() <= kMaxMergedVertices &&
            std::fabs(glm::determinant(glm::mat3(m))) >= 1e-12f) {
            const BatchKey k = batchKey(mat, mr->castShadows, o->layer, 0, 0);
            int group = 0;
            while (group < movingCount_ && !(moving_[size_t(group)].key == k)) ++group;
            if (group == movingCount_) {
                if (size_t(group) == moving_.size()) moving_.emplace_back();
                StaticBatch& b = moving_[size_t(group)];
                b.key = k;
                b.material = mat;
                b.material.color = {1, 1, 1, 1};
                b.material.tiling = {1, 1};
                b.moving = true;
                b.clusters.clear();
                b.occluders.clear();
                b.balls.clear();
                ++movingCount_;
            }
            movingPicks_.push_back({group, idx});
            continue;
        }
        GpuMesh* g = mesh(mf->mesh);
        if (!g) continue;
        meshItems_.push_back({&mat, g->vao, g->count, g->vertices, m, o->layer, Vec3(m * Vec4(g->center, 1)),
                              g->radius * maxScale(m), mr->castShadows, false});
    }
    // Each group's parts one after the other, so neighbours in view join
    // into longer ranges.
    std::sort(movingPicks_.begin(), movingPicks_.end());
    dropBigMerge();
    meshScratch_.clear();
    indexScratch_.clear();
    reserveScratch(movingPicks_, [](const std::pair<int, int>& p) { return p.second; });
    for (auto [group, idx] : movingPicks_) {
        const MeshEntry& en = entries_[size_t(idx)];
        StaticBatch& b = moving_[size_t(group)];
        b.clusters.push_back({Vec3{1e30f}, Vec3{-1e30f}, GLsizei(indexScratch_.size()), 0});
        const std::shared_ptr<Mesh>& mesh = en.mr->getComponent<MeshFilter>()->mesh;
        const Mat4 model = en.mr->transform()->localToWorldMatrix();
        appendMesh(mesh, firstMaterial(en.mr), model, b.clusters.back());
        if (b.clusters.back().count == 0) {
            b.clusters.pop_back();
            continue;
        }
        addOccluder(*mesh, model, b);
        const MeshWeld& w = weld(mesh);
        b.balls.push_back({Vec3(model * Vec4(w.centre, 1)), glm::mat3(model) * w.radius});
    }
    if (!movingVao_) makeMeshVertexArray(movingVao_, movingVbo_, movingIbo_);
    for (int i = 0; i < movingCount_; ++i) {
        StaticBatch& b = moving_[size_t(i)];
        b.vao = movingVao_;
        b.vertices = GLuint(meshScratch_.size());
        b.lo = Vec3{1e30f}, b.hi = Vec3{-1e30f};
        for (const BatchCluster& c : b.clusters) b.lo = glm::min(b.lo, c.lo), b.hi = glm::max(b.hi, c.hi);
    }
    if (meshScratch_.empty()) return;
    // A fresh store each frame: the driver never waits on last frame's draws.
    glBindVertexArray(movingVao_);
    glBindBuffer(GL_ARRAY_BUFFER, movingVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(meshScratch_.size() * sizeof(MeshVertex)), meshScratch_.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexScratch_.size() * sizeof(uint32_t)), indexScratch_.data(),
                 GL_STREAM_DRAW);
    glBindVertexArray(0);
    movingBytes_ = meshScratch_.size() * sizeof(MeshVertex) + indexScratch_.size() * sizeof(uint32_t);
    releaseBigScratch();
}

// ---- mesh programs ----
GLRenderer::MeshProgram* GLRenderer::meshProgram(unsigned variant) {
    MeshProgram& mp = meshProgs_[variant];
    if (!mp.tried) {
        mp.tried = true;
        static const char* const kNames[] = {"TEXTURED", "LIT", "SHADOWS", "FOG", "OPAQUE"};
        std::string defines, names, err;
        for (unsigned i = 0; i < 5; ++i)
            if (variant & (1u << i)) {
                defines += std::string("#define ") + kNames[i] + "\n";
                names += std::string(" ") + kNames[i];
            }
        mp.prog = programs_.build(gl::kMeshVS, gl::kMeshFS, err, defines);
        if (!mp.prog) e_.logEngine(LogLevel::Error, "renderer: mesh shader" + names + ": " + err);
    }
    return mp.prog ? &mp : nullptr;
}

void GLRenderer::useMeshProgram(MeshProgram& mp) {
    if (pass_.prog != mp.prog) {
        glUseProgram(mp.prog);
        pass_.prog = mp.prog;
    }
    if (mp.pass == pass_.id) return;
    if (mp.pass == 0) {
        auto U = [&](const char* n) { return glGetUniformLocation(mp.prog, n); };
        mp.model = U("uModel"), mp.viewProj = U("uViewProj"), mp.normalMat = U("uNormalMat");
        mp.tiling = U("uTiling"), mp.color = U("uColor"), mp.emission = U("uEmission"), mp.tex = U("uTex");
        mp.lightDir = U("uLightDir"), mp.lightColor = U("uLightColor"), mp.ambient = U("uAmbient");
        mp.shadowMap = U("uShadowMap"), mp.lightViewProj = U("uLightViewProj");
        mp.shadowTexel = U("uShadowTexel");
        mp.camPos = U("uCamPos"), mp.fogColor = U("uFogColor"), mp.fog = U("uFog");
        glUniform1i(mp.tex, 0);
        glUniform1i(mp.shadowMap, 1);
    }
    mp.pass = pass_.id;
    const RenderSettings& rs = *settings_;
    glUniformMatrix4fv(mp.viewProj, 1, GL_FALSE, &pass_.viewProj[0][0]);
    glUniform3f(mp.ambient, rs.ambient.r, rs.ambient.g, rs.ambient.b);
    setFogUniforms(mp);
    if (light_) {
        const Vec3 L = -math::normalize(light_->transform()->forward());
        const float k = light_->intensity;
        glUniform3f(mp.lightDir, L.x, L.y, L.z);
        glUniform3f(mp.lightColor, light_->color.r * k, light_->color.g * k, light_->color.b * k);
    } else {
        glUniform3f(mp.lightDir, 0, 1, 0);
        glUniform3f(mp.lightColor, 0, 0, 0);
    }
    glUniformMatrix4fv(mp.lightViewProj, 1, GL_FALSE, &lightViewProj_[0][0]);
    glUniform1f(mp.shadowTexel, 2 * kShadowHalf / kShadowSize);
}

// ---- drawing ----
void GLRenderer::drawMeshes(const Mat4& viewProj, Vec3 camPos, Vec3 camFwd, int mask, const Frustum& fr, bool sky,
                            bool perspective, float aspect) {
    ++pass_.id;
    pass_.viewProj = viewProj;
    pass_.camPos = camPos;
    pass_.prog = 0;
    pass_.tex = pass_.sampler = 0;
    pass_.frontFace = 0;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glBindSampler(1, sampShadow_);
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    transparent_.clear();
    opaque_.clear();
    // Meshes wholly outside the shadowed box skip the shadow lookups, which
    // would find full light there anyway. The margin covers the normal push.
    const Frustum lightFr(lightViewProj_);
    const float margin = 4 * kShadowHalf / kShadowSize;
    // Beyond the end of the fog a mesh is the fog's colour: not drawn.
    const float fogCull = fogCullDistance();
    runItems_.clear();
    runCounts_.clear();
    runOffsets_.clear();
    // What the big boxes near the view hide is not drawn at all.
    const OcclusionGrid* occ =
        perspective && drawOccluders(viewProj, camPos, mask, fr, fogCull, aspect) ? &occlusion_ : nullptr;
    for (auto& [key, b] : batches_)
        if (inMask(mask, key.layer))
            batchRuns(b, fr, camPos, fogCull, shadowsOn_ ? &lightFr : nullptr, margin, occ,
                      perspective ? kFarDistance : std::numeric_limits<float>::infinity());
    for (int i = 0; i < movingCount_; ++i)
        if (inMask(mask, moving_[size_t(i)].key.layer))
            batchRuns(moving_[size_t(i)], fr, camPos, fogCull, shadowsOn_ ? &lightFr : nullptr, margin, occ);
    for (MeshItem& it : runItems_) {
        prepareDraw(it, it.shadowed);
        opaque_.push_back(&it);
    }
    for (MeshItem& it : meshItems_) {
        if (!inMask(mask, it.layer) || !fr.visible(it.center, it.radius)) continue;
        if (glm::length(it.center - camPos) - it.radius > fogCull) continue;
        if (occ && occ->hidden(it.center - it.radius, it.center + it.radius)) continue;
        prepareDraw(it, shadowsOn_ && lightFr.visible(it.center, it.radius + margin));
        it.depth = it.radius > kHugeRadius ? 1e30f : std::max(0.f, glm::dot(it.center - camPos, camFwd) - it.radius);
        (it.mat->transparent ? transparent_ : opaque_).push_back(&it);
    }
    // Near to far, so the depth test spares hidden pixels their shading; in
    // steps of some metres, and within a step by shader and texture, so
    // state changes stay few. Huge meshes (ground) go last.
    constexpr float kStep = 32.f;
    std::sort(opaque_.begin(), opaque_.end(), [&](const MeshItem* a, const MeshItem* b) {
        const float sa = std::floor(a->depth / kStep), sb = std::floor(b->depth / kStep);
        if (sa != sb) return sa < sb;
        if (a->variant != b->variant) return a->variant < b->variant;
        if (a->tex != b->tex) return a->tex < b->tex;
        return a->depth < b->depth;
    });
    // In one go: handing a software driver's threads the pass in parts (a
    // flush each) woke them more often than the overlap won back.
    for (const MeshItem* it : opaque_) {
        if (it->depth >= 1e30f) drawUnderlay(*it, occ);
        else drawMesh(*it);
    }
    if (sky) drawSky(viewProj, occ);
    if (!transparent_.empty()) {
        // Far to near, so each blends over what lies behind it.
        std::sort(transparent_.begin(), transparent_.end(), [&](const MeshItem* a, const MeshItem* b) {
            return glm::dot(a->center - camPos, camFwd) > glm::dot(b->center - camPos, camFwd);
        });
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const MeshItem* it : transparent_) drawMesh(*it);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glFrontFace(GL_CW);
}

void GLRenderer::prepareDraw(MeshItem& it, bool shadowed) {
    const Material& mat = *it.mat;
    it.tex = texture(mat.texture);
    // Wholly nearer than where the fog starts: no pixel of it takes any.
    const bool fogged = settings_->fog && glm::length(it.center - pass_.camPos) + it.radius > settings_->fogStart;
    it.variant = (it.tex ? kTextured : 0u) | (mat.transparent ? 0u : kOpaque) | (fogged ? kFogged : 0u);
    if (!mat.unlit) it.variant |= kLit | (shadowed ? kShadowed : 0u);
}

void GLRenderer::drawMesh(const MeshItem& it) {
    const Material& mat = *it.mat;
    const glm::mat3 m3(it.model);
    const float det = glm::determinant(m3);
    if (std::fabs(det) < 1e-12f) return;  // flattened to nothing
    const GLuint tex = it.tex;
    const unsigned variant = it.variant;
    MeshProgram* mp = meshProgram(variant);
    if (!mp) {
        pass_.tex = 0;  // an upload may have bound another texture
        return;
    }
    useMeshProgram(*mp);
    if (mp->model_ != it.model) {
        mp->model_ = it.model;
        glUniformMatrix4fv(mp->model, 1, GL_FALSE, &it.model[0][0]);
        if (variant & kLit) {
            mp->normalMat_ = glm::transpose(glm::inverse(m3));
            glUniformMatrix3fv(mp->normalMat, 1, GL_FALSE, &mp->normalMat_[0][0]);
        }
    }
    // A mirroring scale turns the winding around.
    const GLenum front = det < 0 ? GL_CCW : GL_CW;
    if (pass_.frontFace != front) {
        glFrontFace(front);
        pass_.frontFace = front;
    }
    const Vec4 color{mat.color.r, mat.color.g, mat.color.b, mat.color.a};
    if (mp->color_ != color) {
        mp->color_ = color;
        glUniform4f(mp->color, color.x, color.y, color.z, color.w);
    }
    const Vec3 emission{mat.emission.r, mat.emission.g, mat.emission.b};
    if (mp->emission_ != emission) {
        mp->emission_ = emission;
        glUniform3f(mp->emission, emission.x, emission.y, emission.z);
    }
    if (tex) {
        const Vec2 tiling{mat.tiling.x, mat.tiling.y};
        if (mp->tiling_ != tiling) {
            mp->tiling_ = tiling;
            glUniform2f(mp->tiling, tiling.x, tiling.y);
        }
        const GLuint sampler = mat.texture->repeat ? sampRepeat_ : sampClamp_;
        if (pass_.tex != tex) {
            glBindTexture(GL_TEXTURE_2D, tex);
            pass_.tex = tex;
        }
        if (pass_.sampler != sampler) {
            glBindSampler(0, sampler);
            pass_.sampler = sampler;
        }
    }
    glBindVertexArray(it.vao);
    drawElements(it, false);
}

void GLRenderer::drawElements(const MeshItem& it, bool shadow) {
    if (it.runs > 1 && multiDraw_)
        glMultiDrawElements(GL_TRIANGLES, &runCounts_[size_t(it.run0)], GL_UNSIGNED_INT, &runOffsets_[size_t(it.run0)],
                            it.runs);
    else if (it.runs > 1)
        for (int r = it.run0; r < it.run0 + it.runs; ++r)
            glDrawRangeElements(GL_TRIANGLES, 0, it.vertices ? it.vertices - 1 : 0, runCounts_[size_t(r)],
                                GL_UNSIGNED_INT, runOffsets_[size_t(r)]);
    else
        glDrawRangeElements(GL_TRIANGLES, 0, it.vertices ? it.vertices - 1 : 0, it.count, GL_UNSIGNED_INT,
                            it.runs ? runOffsets_[size_t(it.run0)] : nullptr);
    counted(it.count, shadow);
}

}  // namespace eng::glr
