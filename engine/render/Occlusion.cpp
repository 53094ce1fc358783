#include "engine/render/Occlusion.h"

#include <algorithm>
#include <cmath>

namespace eng::glr {

namespace {
// A cell counts as covered only this far (in cells) inside every edge: the
// GPU snaps vertices to a fraction of a pixel.
constexpr double kEdgeMargin = 0.02;
// And what hides must lie this much nearer (relative, in 1/w).
constexpr float kDepthMargin = 1e-3f;
}  // namespace

void OcclusionGrid::begin(const Mat4& viewProj, Vec3 camPos, int width, int height) {
    viewProj_ = viewProj;
    camPos_ = camPos;
    w_ = std::max(width, 1);
    h_ = std::max(height, 1);
    cells_.assign(size_t(w_) * size_t(h_), 0.f);
    any_ = false;
    blocksValid_ = false;
}

// The least of each block of cells: a box behind a whole block is checked
// against it once.
void OcclusionGrid::makeBlocks() const {
    bw_ = (w_ + kBlock - 1) / kBlock, bh_ = (h_ + kBlock - 1) / kBlock;
    blocks_.assign(size_t(bw_) * size_t(bh_), 1e30f);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            float& b = blocks_[size_t(y / kBlock) * size_t(bw_) + size_t(x / kBlock)];
            b = std::min(b, cells_[size_t(y) * size_t(w_) + size_t(x)]);
        }
    blocksValid_ = true;
}

namespace {
// 1/w over a face, affine on the screen, from the three of its points that
// span the most.
bool planeOf(const OcclusionGrid::ScreenPoint* p, int n, OcclusionGrid::Plane& out) {
    double best = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                const double area = (double(p[j].x) - p[i].x) * (double(p[k].y) - p[i].y) -
                                    (double(p[j].y) - p[i].y) * (double(p[k].x) - p[i].x);
                if (std::fabs(area) <= std::fabs(best)) continue;
                best = area;
                const auto &a = p[i], &b = p[j], &c = p[k];
                out.P = ((double(b.iw) - a.iw) * (double(c.y) - a.y) - (double(c.iw) - a.iw) * (double(b.y) - a.y)) / area;
                out.Q = ((double(c.iw) - a.iw) * (double(b.x) - a.x) - (double(b.iw) - a.iw) * (double(c.x) - a.x)) / area;
                out.R = a.iw - out.P * a.x - out.Q * a.y;
            }
    return std::fabs(best) > 1e-3;
}

double cross(const OcclusionGrid::ScreenPoint& o, const OcclusionGrid::ScreenPoint& a, const OcclusionGrid::ScreenPoint& b) {
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}
}  // namespace

// The faces turned to the camera. A box wholly before the near plane covers
// the hull of their corners, at the depth of the face nearest there (the
// farthest of the planes, as a ray enters a convex body through the last of
// its front planes), so no seam opens between faces. One that reaches the
// near plane is drawn face by face, each cut at the plane as the GPU cuts it.
void OcclusionGrid::addBox(Vec3 o, Vec3 ex, Vec3 ey, Vec3 ez) {
    const Vec3 e[3] = {ex, ey, ez};
    ScreenPoint corners[16];
    Plane planes[3];
    int nc = 0, np = 0;
    bool whole = true;  // every corner before the near plane
    for (int k = 0; k < 8 && whole; ++k) {
        const Vec4 c = viewProj_ * Vec4(o + (k & 1 ? ex : Vec3{0}) + (k & 2 ? ey : Vec3{0}) + (k & 4 ? ez : Vec3{0}), 1);
        whole = c.z + c.w > 0;
    }
    for (int i = 0; i < 3; ++i) {
        const Vec3 ej = e[(i + 1) % 3], ek = e[(i + 2) % 3];
        Vec3 n = glm::cross(ej, ek);
        if (glm::dot(n, e[i]) < 0) n = -n;
        for (int side = 0; side < 2; ++side) {
            const Vec3 base = side ? o + e[i] : o;
            const Vec3 outward = side ? n : -n;
            if (glm::dot(outward, camPos_ - (base + 0.5f * (ej + ek))) <= 0) continue;
            const Vec3 q[4] = {base, base + ej, base + ej + ek, base + ek};
            Vec4 clip[4];
            for (int k = 0; k < 4; ++k) clip[k] = viewProj_ * Vec4(q[k], 1);
            ScreenPoint face[5];
            const int nf = clipFace(clip, face);
            if (nf == 4 && whole && np < 3) {
                std::copy(face, face + 4, corners + nc);
                nc += 4;
                if (!planeOf(face, 4, planes[np++])) whole = false;
            } else {
                whole = false;
            }
            Plane pl;
            if (nf >= 3 && planeOf(face, nf, pl)) faces_.push_back({{face[0], face[1], face[2], face[3], face[4]}, nf, pl});
        }
    }
    if (whole && np > 0) {
        // Their hull, by the monotone chain.
        std::sort(corners, corners + nc, [](const ScreenPoint& a, const ScreenPoint& b) {
            return a.x < b.x || (a.x == b.x && a.y < b.y);
        });
        ScreenPoint hull[32];
        int h = 0;
        for (int i = 0; i < nc; ++i) {
            while (h >= 2 && cross(hull[h - 2], hull[h - 1], corners[i]) <= 0) --h;
            hull[h++] = corners[i];
        }
        for (int i = nc - 2, lower = h + 1; i >= 0; --i) {
            while (h >= lower && cross(hull[h - 2], hull[h - 1], corners[i]) <= 0) --h;
            hull[h++] = corners[i];
        }
        if (h > 1) --h;  // the first point closes it
        fill(hull, h, planes, np);
    } else {
        for (const Face& f : faces_) fill(f.p, f.n, &f.plane, 1);
    }
    faces_.clear();
}

// Cut at the near plane (z = -w) and put on the grid: its corner count.
int OcclusionGrid::clipFace(const Vec4 clip[4], ScreenPoint out[5]) const {
    Vec4 poly[5];
    int n = 0;
    for (int k = 0; k < 4; ++k) {
        const Vec4& a = clip[k];
        const Vec4& b = clip[(k + 1) % 4];
        const float da = a.z + a.w, db = b.z + b.w;
        if (da >= 0) poly[n++] = a;
        if ((da >= 0) != (db >= 0)) poly[n++] = a + (b - a) * (da / (da - db));
    }
    for (int k = 0; k < n; ++k) {
        const float w = poly[k].w;
        if (!(w > 1e-6f)) return 0;
        out[k] = {(poly[k].x / w * 0.5f + 0.5f) * float(w_), (poly[k].y / w * 0.5f + 0.5f) * float(h_), 1.f / w};
    }
    return n < 3 ? 0 : n;
}

// A convex polygon: the cells wholly inside it take, where it is nearer,
// the least of the planes over the cell.
void OcclusionGrid::fill(const ScreenPoint* poly, int n, const Plane* planes, int np) {
    double area = 0;
    for (int i = 0; i < n; ++i) {
        const ScreenPoint &p = poly[i], &q = poly[(i + 1) % n];
        area += double(p.x) * q.y - double(q.x) * p.y;
    }
    if (std::fabs(area) < 1e-6 || n > 32) return;
    // Edges as A x + B y + C >= 0 inside, scaled to distances in cells.
    double A[32], B[32], C[32], invA[32];
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (int i = 0; i < n; ++i) {
        const ScreenPoint& p = poly[i];
        const ScreenPoint& q = poly[(i + 1) % n];
        double ax = -(double(q.y) - p.y), by = double(q.x) - p.x;
        if (area < 0) ax = -ax, by = -by;
        const double len = std::sqrt(ax * ax + by * by);
        if (len < 1e-12) {
            A[i] = B[i] = invA[i] = 0, C[i] = 1;
            continue;
        }
        A[i] = ax / len, B[i] = by / len;
        C[i] = -(A[i] * p.x + B[i] * p.y) - kEdgeMargin;
        invA[i] = std::fabs(A[i]) > 1e-12 ? 1 / A[i] : 0;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // Cells [x, x + 1) inside the polygon's box.
    const int x0 = int(std::max(0.f, std::ceil(std::max(minX, -1.f))));
    const int x1 = int(std::min(float(w_), std::floor(std::min(maxX, float(w_ + 1))))) - 1;
    const int y0 = int(std::max(0.f, std::ceil(std::max(minY, -1.f))));
    const int y1 = int(std::min(float(h_), std::floor(std::min(maxY, float(h_ + 1))))) - 1;
    if (x0 > x1 || y0 > y1) return;
    // Per row, the span of cells inside every edge, each edge tested at the
    // corner of a cell where it is worst; each plane likewise.
    for (int y = y0; y <= y1; ++y) {
        double lo = x0, hi = x1;
        for (int i = 0; i < n && lo <= hi; ++i) {
            // A (x + ox) + B (y + oy) + C >= 0
            const double rest = B[i] * (y + (B[i] < 0 ? 1 : 0)) + C[i];
            if (A[i] > 1e-12) lo = std::max(lo, std::ceil(-rest * invA[i]));
            else if (A[i] < -1e-12) hi = std::min(hi, std::floor(-rest * invA[i] - 1));
            else if (rest < 0) hi = lo - 1;
        }
        if (lo > hi) continue;
        float* row = &cells_[size_t(y) * size_t(w_)];
        const int xa = int(lo), xb = int(hi);
        float start[3], step[3];
        for (int k = 0; k < np; ++k) {
            const Plane& pl = planes[k];
            start[k] = float(pl.P * (xa + (pl.P < 0 ? 1 : 0)) + pl.Q * (y + (pl.Q < 0 ? 1 : 0)) + pl.R);
            step[k] = float(pl.P);
        }
        for (int x = xa; x <= xb; ++x) {
            float iw = start[0];
            start[0] += step[0];
            for (int k = 1; k < np; ++k) {
                iw = std::min(iw, start[k]);
                start[k] += step[k];
            }
            row[x] = std::max(row[x], iw);
        }
        any_ = true;
        blocksValid_ = false;
    }
}

void OcclusionGrid::openColumns(const Plane& iw, int y0, int y1, int& x0, int& x1) const {
    x0 = 0, x1 = any_ ? 0 : w_;
    if (!any_) return;
    // Over a cell, the surface at its nearest: at the corner where the plane is greatest.
    const double ox = iw.P > 0 ? 1 : 0, oy = iw.Q > 0 ? 1 : 0;
    auto need = [&](double rowBase, int x) { return float((rowBase + iw.P * (x + ox)) * (1 + kDepthMargin)); };
    int lo = w_, hi = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, h_); ++y) {
        const float* row = &cells_[size_t(y) * size_t(w_)];
        const double base = iw.Q * (y + oy) + iw.R;
        // Only what widens the columns found so far is looked at.
        int a = 0;
        while (a < lo && row[a] > need(base, a)) ++a;
        if (a < lo) lo = a;
        else if (lo == w_) continue;  // none open yet, nor in this row
        int b = w_;
        const int stop = std::max(hi, lo);
        while (b > stop && row[b - 1] > need(base, b - 1)) --b;
        hi = std::max(hi, b);
    }
    if (lo < hi) x0 = lo, x1 = hi;
}

bool OcclusionGrid::planeOver(float height, Plane& out) const {
    // 1/w = a x + b y + c over the screen (in NDC) for the points of the
    // plane: (a row0 + b row1 + c row3) . (X, height, Z, 1) = 1 for all X, Z.
    auto row = [&](int i) { return Vec4{viewProj_[0][i], viewProj_[1][i], viewProj_[2][i], viewProj_[3][i]}; };
    const Vec4 r0 = row(0), r1 = row(1), r3 = row(3);
    const glm::dmat3 m{glm::dvec3{r0.x, r0.z, double(r0.y) * height + r0.w},
                       glm::dvec3{r1.x, r1.z, double(r1.y) * height + r1.w},
                       glm::dvec3{r3.x, r3.z, double(r3.y) * height + r3.w}};
    if (!(std::fabs(glm::determinant(m)) > 1e-12)) return false;
    const glm::dvec3 abc = glm::inverse(m) * glm::dvec3{0, 0, 1};
    // In cells: x = (ndc + 1) / 2 * width.
    out.P = 2 * abc.x / w_, out.Q = 2 * abc.y / h_, out.R = abc.z - abc.x - abc.y;
    return true;
}

bool OcclusionGrid::hidden(Vec3 lo, Vec3 hi) const {
    if (!any_) return false;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f, nearIw = 0;
    for (int k = 0; k < 8; ++k) {
        const Vec4 p = viewProj_ * Vec4(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z, 1);
        if (p.z + p.w <= 0 || !(p.w > 1e-6f)) return false;  // reaches the near plane
        const float iw = 1.f / p.w;
        const float x = (p.x * iw * 0.5f + 0.5f) * float(w_), y = (p.y * iw * 0.5f + 0.5f) * float(h_);
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
        nearIw = std::max(nearIw, iw);
    }
    const int x0 = std::max(0, int(std::floor(std::max(minX, -1.f))));
    const int x1 = std::min(w_ - 1, int(std::floor(std::min(maxX, float(w_)))));
    const int y0 = std::max(0, int(std::floor(std::max(minY, -1.f))));
    const int y1 = std::min(h_ - 1, int(std::floor(std::min(maxY, float(h_)))));
    if (x0 > x1 || y0 > y1) return false;
    const float need = nearIw * (1 + kDepthMargin);
    if (!blocksValid_) makeBlocks();
    for (int by = y0 / kBlock; by <= y1 / kBlock; ++by)
        for (int bx = x0 / kBlock; bx <= x1 / kBlock; ++bx) {
            if (blocks_[size_t(by) * size_t(bw_) + size_t(bx)] > need) continue;
            const int ya = std::max(y0, by * kBlock), yb = std::min(y1, by * kBlock + kBlock - 1);
            const int xa = std::max(x0, bx * kBlock), xb = std::min(x1, bx * kBlock + kBlock - 1);
            for (int y = ya; y <= yb; ++y) {
                const float* row = &cells_[size_t(y) * size_t(w_)];
                for (int x = xa; x <= xb; ++x)
                    if (row[x] <= need) return false;
            }
        }
    return true;
}

}  // namespace eng::glr
