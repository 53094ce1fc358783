#pragma once
// A coarse depth picture of the big boxes near the view (building blocks),
// drawn on the CPU before a pass: what lies wholly behind them on screen is
// never handed to the GPU. A software rasteriser pays for every vertex it is
// given, hidden or not, and a street between two rows of blocks hides most
// of the town. It only ever answers "hidden" when it is sure: a box counts
// only over grid cells it covers whole, at its farthest depth in the cell.
#include <vector>

#include "engine/core/Math.h"

namespace eng::glr {

class OcclusionGrid {
public:
    // Clears the grid for a view; width x height cells cover its viewport.
    // Perspective views only (depth is read as 1/w).
    void begin(const Mat4& viewProj, Vec3 camPos, int width, int height);
    // A solid box: corner `o` and its three edges.
    void addBox(Vec3 o, Vec3 ex, Vec3 ey, Vec3 ez);
    // Every point of the box [lo, hi] lies behind what was added.
    bool hidden(Vec3 lo, Vec3 hi) const;
    bool empty() const { return !any_; }
    int width() const { return w_; }
    int height() const { return h_; }

    struct ScreenPoint {
        float x, y, iw;  // cells, 1/w
    };
    struct Plane {
        double P, Q, R;  // 1/w = P x + Q y + R
    };
    // Of the cells [0, width) x [y0, y1), the columns [x0, x1) that hold every
    // cell where a surface may show whose 1/w is at most `iw` (over cells,
    // affine: a plane, or a constant); x0 == x1 when it shows in none.
    void openColumns(const Plane& iw, int y0, int y1, int& x0, int& x1) const;
    // 1/w over the grid's cells of the level plane at `height`; false when
    // the view lies in it.
    bool planeOver(float height, Plane& out) const;

private:
    struct Face {
        ScreenPoint p[5];
        int n;
        Plane plane;
    };
    int clipFace(const Vec4 clip[4], ScreenPoint out[5]) const;
    void fill(const ScreenPoint* poly, int n, const Plane* planes, int np);
    void makeBlocks() const;

    Mat4 viewProj_{1};
    Vec3 camPos_{0};
    int w_ = 0, h_ = 0;
    bool any_ = false;
    std::vector<Face> faces_;  // scratch of addBox
    std::vector<float> cells_;  // per cell the nearest 1/w known to hide all behind it; 0: none
    static constexpr int kBlock = 8;
    mutable std::vector<float> blocks_;  // the least of each kBlock x kBlock cells
    mutable int bw_ = 0, bh_ = 0;
    mutable bool blocksValid_ = false;
};

}  // namespace eng::glr
