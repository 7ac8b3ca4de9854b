#pragma once
// Pieces several block sets share: ladders, water, girders, windows, clouds, spikes.

#include "art.h"

namespace demo {

// ---- pieces several themes share -------------------------------------------------------------

// Ladder on a plain background: two rails and a rung every 8 pixels.
inline Canvas ladderArt(int bg, int rail, int light) {
    Canvas c(32, 32, bg);
    for (int y = 0; y < 32; ++y) {
        c.set(5, y, 0);
        c.set(6, y, light);
        c.set(7, y, rail);
        c.set(8, y, 0);
        c.set(23, y, 0);
        c.set(24, y, light);
        c.set(25, y, rail);
        c.set(26, y, 0);
        int yy = y & 7;
        if (yy == 2) c.hline(9, 22, y, light);
        if (yy == 3) c.hline(9, 22, y, rail);
        if (yy == 4) c.hline(9, 22, y, 0);
    }
    return c;
}

// Water surface: background above, a rolling crest, water with short glints below.
inline Canvas waterTopArt(int bg, int foam, int water, int glint, int surface) {
    Canvas c(32, 32, bg);
    for (int x = 0; x < 32; ++x) {
        int top = surface + waveAt(x);
        c.set(x, top, foam);
        c.set(x, top + 1, (x & 3) ? foam : water);
        for (int y = top + 2; y < 32; ++y) c.set(x, y, water);
    }
    for (int y = surface + 6; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if ((y & 7) == 5 && ((x + (y >> 3) * 5) & 15) < 4) c.set(x, y, glint);
    return c;
}

inline Canvas waterArt(int water, int glint, int deep) {
    Canvas c(32, 32, water);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if ((y & 7) == 5 && ((x + (y >> 3) * 5) & 15) < 4) c.set(x, y, glint);
            if (deep >= 0 && (y & 7) == 1 && ((x + 9 + (y >> 3) * 3) & 15) < 3) c.set(x, y, deep);
        }
    return c;
}

// Steel truss girder across the top half of a block.
inline Canvas girderArt(int bg, int face, int light) {
    Canvas c(32, 32, bg);
    c.hline(0, 31, 0, 0);
    c.hline(0, 31, 1, light);
    c.rect(0, 2, 32, 2, face);
    c.hline(0, 31, 4, 0);
    for (int y = 5; y <= 9; ++y) {
        int v = y - 5;
        for (int x = 0; x < 32; ++x) {
            int xx = x & 15;
            bool strut = (xx >= v * 2 && xx <= v * 2 + 2) || (xx >= 13 - v * 2 && xx <= 15 - v * 2);
            if (strut) c.set(x, y, face);
        }
    }
    c.hline(0, 31, 10, 0);
    c.rect(0, 11, 32, 2, face);
    c.hline(0, 31, 13, 0);
    return c;
}

// A window in a 16x16 quarter at (qx, qy): frame colour, glass colour, cross bars in black.
inline void windowArt(Canvas& c, int qx, int qy, int frame, int glass, bool bars, int sill) {
    c.rect(qx + 3, qy + 2, 10, 12, frame);
    c.rect(qx + 4, qy + 3, 8, 10, glass);
    if (bars) {
        c.vline(qx + 7, qy + 3, qy + 12, 0);
        c.hline(qx + 4, qx + 11, qy + 7, 0);
    }
    if (sill >= 0) {
        c.hline(qx + 2, qx + 13, qy + 14, sill);
        c.hline(qx + 2, qx + 13, qy + 15, 0);
    }
}

// A cloud mask made of discs and a flat base, white with a black edge.
inline void cloudArt(Canvas& c, const std::vector<std::array<double, 3>>& discs, int x0, int x1, int y0, int y1, int white) {
    std::vector<bool> shape(static_cast<size_t>(c.w * c.h), false);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            bool in = x >= x0 && x <= x1 && y >= y0 && y <= y1;
            for (const auto& d : discs) {
                double dx = x + 0.5 - d[0], dy = y + 0.5 - d[1];
                if (dx * dx + dy * dy <= d[2] * d[2]) in = true;
            }
            shape[static_cast<size_t>(y * c.w + x)] = in;
        }
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (shape[static_cast<size_t>(y * c.w + x)]) c.set(x, y, white);
    c.outline(shape, 0);
}

inline Canvas spikesArt(int bg, int light, int mid) {
    Canvas c(32, 32, bg);
    for (int s = 0; s < 4; ++s) {
        int x0 = s * 8;
        for (int y = 10; y < 26; ++y) {
            int half = (y - 10) * 4 / 16;  // 0..3
            for (int x = x0 + 3 - half; x <= x0 + 4 + half; ++x) c.set(x, y, x < x0 + 4 ? light : mid);
            c.set(x0 + 3 - half - 1, y, 0);
            c.set(x0 + 4 + half + 1, y, 0);
        }
    }
    c.rect(0, 26, 32, 6, mid);
    c.hline(0, 31, 26, light);
    c.hline(0, 31, 31, 0);
    for (int x = 0; x < 32; x += 8) c.vline(x, 27, 30, 0);
    return c;
}

}  // namespace demo
