/*
 * makeRooftop builds the night "rooftop" Theme tile by tile, each drawn on a Canvas and registered
 * with add or addSliced along with quarter sub-palettes and row types. The skyline lambda and the
 * beam_mid loop both take building heights from hash3 with seed 93 over 6-pixel columns, so the
 * beam variants line up with the skyline tiles. The concrete and window lambdas build the three
 * concrete tiles, and the three brick tiles all call brickFill with the same arguments. In the
 * beam block, mid must be copied before c gets beam_low's fill.
 */
#pragma once
// The rooftops by night.

#include "themes_shared.h"

namespace demo {

// ---- rooftops by night -----------------------------------------------------------------------
// Background black. SP0 sky: 1 far skyline, 2 stars, 3 moon and far windows.
// SP1 brick: 1 dark, 2 mid, 3 light.  SP2 concrete: 1 grey, 2 light, 3 lit window.
// SP3 metal: 1 dark, 2 mid, 3 light.

inline Theme makeRooftop() {
    Theme t{"rooftop", {}};
    const Quarters P0 = allQ(0), P1 = allQ(1), P2 = allQ(2), P3 = allQ(3);
    const RowTypes E = allT(TEmpty), S = allT(TSolid);

    t.add("night", Canvas(32, 32, 0), P0, E);
    for (int v = 0; v < 2; ++v) {
        Canvas c(32, 32);
        for (int k = 0; k < 4; ++k) {
            // Hashing k and v gives each of the four stars a fixed place; % 30 + 1 keeps x and y
            // in 1 to 30, so the cross arms at ±1 stay inside 0 to 31.
            int x = static_cast<int>(hash3(static_cast<uint32_t>(k), static_cast<uint32_t>(v), 91) % 30u) + 1;
            int y = static_cast<int>(hash3(static_cast<uint32_t>(k), static_cast<uint32_t>(v), 92) % 30u) + 1;
            c.set(x, y, 2);
            // Only star k == v gets the four-pixel cross, so each variant has one bright star and
            // three plain ones.
            if (k == v) {
                c.set(x - 1, y, 3);
                c.set(x + 1, y, 3);
                c.set(x, y - 1, 3);
                c.set(x, y + 1, 3);
            }
        }
        t.add(v ? "stars2" : "stars", c, P0, E);
    }
    {
        Canvas c(32, 32);
        c.disc(16, 16, 12, 3);
        // A dark disc offset up and right cuts the moon into a crescent; two small discs of 1 add
        // craters.
        c.disc(20, 13, 10, 0);
        c.disc(10, 19, 2, 1);
        c.disc(14, 24, 1.5, 1);
        t.add("moon", c, P0, E);
    }
    auto skyline = [](Canvas& c, bool top) {
        for (int x = 0; x < 32; ++x) {
            // Buildings are 6 pixels wide: col = x / 6, so x 0 to 5 share a height. In the top
            // tile h is 6 plus a hash mod 20, rows 6 to 25; otherwise h is 0 and the whole tile is
            // building.
            int col = x / 6;
            int h = top ? 6 + static_cast<int>(hash3(static_cast<uint32_t>(col), 0, 93) % 20u) : 0;
            for (int y = h; y < 32; ++y) c.set(x, y, 1);
        }
        // Lit windows are tried every 4 rows and 3 columns, only where both the pixel and the one
        // two rows up are building, and only where hash3 mod 4 is zero.
        for (int y = 0; y < 32; y += 4)
            for (int x = 1; x < 32; x += 3)
                if (c.get(x, y) == 1 && c.get(x, y - 2) == 1 && hash3(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 94) % 4u == 0) c.set(x, y, 3);
    };
    {
        Canvas c(32, 32);
        skyline(c, true);
        t.add("skyline_top", c, P0, E);
    }
    {
        Canvas c(32, 32);
        skyline(c, false);
        t.add("skyline", c, P0, E);
    }
    // Fills rows y0 to 31 with grey and puts a dark seam on rows 15 and 31.
    auto concrete = [](Canvas& c, int y0) {
        c.rect(0, y0, 32, 32 - y0, 1);
        for (int y = y0; y < 32; ++y)
            if ((y & 15) == 15) c.hline(0, 31, y, 0);
    };
    // Draws one window in the 16x16 quarter at (qx, qy): a 10x11 light frame, an 8x9 pane lit (3)
    // or dark (0), and a mullion at qx + 7.
    auto window = [](Canvas& c, int qx, int qy, bool lit) {
        c.rect(qx + 3, qy + 2, 10, 11, 2);
        c.rect(qx + 4, qy + 3, 8, 9, lit ? 3 : 0);
        c.vline(qx + 7, qy + 3, qy + 11, 2);
    };
    {
        Canvas c(32, 32);
        concrete(c, 4);
        // The ledge covers rows 0 to 3, and the dark line on row 4 overwrites the concrete's first
        // row; only the lower quarters get windows.
        c.rect(0, 0, 32, 4, 2);
        c.hline(0, 31, 4, 0);
        window(c, 0, 16, true);
        window(c, 16, 16, false);
        t.add("roof_edge", c, P2, S);
    }
    {
        Canvas c(32, 32);
        concrete(c, 0);
        window(c, 0, 0, false);
        window(c, 16, 0, true);
        window(c, 0, 16, true);
        window(c, 16, 16, true);
        t.add("wall_win", c, P2, S);
    }
    {
        Canvas c(32, 32);
        concrete(c, 0);
        window(c, 0, 0, true);
        window(c, 16, 0, false);
        window(c, 0, 16, false);
        window(c, 16, 16, false);
        t.add("wall_win2", c, P2, S);
    }
    {
        Canvas c(32, 32);
        brickFill(c, 0, 0, 32, 32, 2, 1, 1, 3);
        c.rect(0, 0, 32, 4, 3);
        c.hline(0, 31, 4, 0);
        t.add("brick_edge", c, P1, S);
    }
    {
        Canvas c(32, 32);
        brickFill(c, 0, 0, 32, 32, 2, 1, 1, 3);
        t.add("brick_wall", c, P1, S);
    }
    {
        Canvas c(32, 32);
        brickFill(c, 0, 0, 32, 32, 2, 1, 1, 3);
        // q & 1 picks the column and q >> 1 the row, so q = 3 puts a window at (16, 16).
        for (int q = 0; q < 4; ++q) windowArt(c, (q & 1) * 16, (q >> 1) * 16, 1, 0, false, 3);
        t.add("brick_win", c, P1, S);
    }
    {
        // Water tank on stilts, two blocks by two.
        Canvas c(64, 64);
        for (int y = 6; y < 20; ++y) {
            // The roof widens from half 2 at row 6 to 13 * 22 / 14 + 2 = 22 at row 19, spanning x
            // 10 to 53; rows 6 to 9 are light, and an outline pixel sits just past each end.
            int half = (y - 6) * 22 / 14 + 2;
            c.hline(32 - half, 31 + half, y, y < 10 ? 3 : 2);
            c.set(32 - half - 1, y, 0);
            c.set(31 + half + 1, y, 0);
        }
        c.rect(9, 20, 46, 24, 2);
        c.frame(8, 19, 48, 26, 0);
        for (int x = 12; x < 54; x += 6) c.vline(x, 20, 43, 1);
        c.hline(9, 54, 26, 0);
        c.hline(9, 54, 37, 0);
        c.rect(10, 21, 3, 22, 3);
        // Three legs run from row 45 to the bottom edge, with cross braces between the first and
        // second and between the second and third.
        for (int leg : {12, 30, 50}) {
            c.rect(leg, 45, 3, 19, 1);
            c.vline(leg - 1, 45, 63, 0);
            c.vline(leg + 3, 45, 63, 0);
        }
        c.line(15, 47, 29, 61, 1);
        c.line(29, 47, 15, 61, 1);
        c.line(33, 47, 49, 61, 1);
        c.line(49, 47, 33, 61, 1);
        c.vline(32, 0, 5, 1);
        c.set(32, 0, 3);
        t.addSliced("tank", c, P1, E);
    }
    {
        Canvas c(32, 32);
        c.vline(15, 4, 31, 2);
        c.vline(16, 4, 31, 1);
        // Rungs on rows 8, 15, 22 and 29 lose one pixel per side every 4 rows: x 9 to 22 on row 8,
        // x 14 to 17 on row 29.
        for (int y = 8; y < 32; y += 7) c.hline(9 + (y - 8) / 4, 22 - (y - 8) / 4, y, 2);
        c.disc(15.5, 3, 2, 3);
        t.add("antenna", c, P3, E);
    }
    {
        Canvas c(32, 32);
        brickFill(c, 6, 6, 20, 26, 2, 1, 1, 3);
        c.rect(4, 2, 24, 4, 3);
        c.frame(3, 1, 26, 6, 0);
        c.vline(5, 7, 31, 0);
        c.vline(26, 7, 31, 0);
        t.add("chimney", c, {1, 1, 1, 1}, {TEmpty, TSolid, TSolid, TSolid});
    }
    {
        Canvas c(32, 32);
        c.rect(2, 8, 28, 24, 2);
        c.frame(1, 7, 30, 25, 0);
        c.hline(2, 29, 8, 3);
        c.disc(16, 20, 8, 1);
        // k & 1 picks left or right and k & 2 up or down, giving four spokes to the corners ±7
        // from the hub.
        for (int k = 0; k < 4; ++k) c.line(16, 20, 16 + (k & 1 ? 7 : -7), 20 + (k & 2 ? 7 : -7), 3);
        c.disc(16, 20, 2, 0);
        t.add("ac_unit", c, P3, {TEmpty, TSolid, TSolid, TSolid});
    }
    t.add("ladder", ladderArt(0, 2, 3), P3, allT(TLadder));
    {
        Canvas c(32, 32);
        c.rect(0, 0, 32, 3, 3);
        c.rect(0, 3, 32, 7, 2);
        c.rect(0, 10, 32, 2, 1);
        c.hline(0, 31, 12, 0);
        for (int x = 4; x < 32; x += 8) {
            c.set(x, 5, 0);
            c.set(x, 8, 0);
        }
        t.add("beam", c, P3, {TPlatform, TPlatform, TEmpty, TEmpty});
        // The same beam in front of the far skyline, whose colour 1 this sub-palette shares:
        // once across the skyline's ragged top, once across its body.
        Canvas mid = c;
        for (int x = 0; x < 32; ++x) {
            // Recomputes skyline_top's heights with the same hash and seed, but fills from no
            // higher than row 13 so the beam's rows 0 to 12 stay intact: a column with h 8 fills
            // from row 13, one with h 20 from row 20.
            int h = 6 + static_cast<int>(hash3(static_cast<uint32_t>(x / 6), 0, 93) % 20u);
            for (int y = std::max(h, 13); y < 32; ++y) mid.set(x, y, 1);
        }
        t.add("beam_mid", mid, P3, {TPlatform, TPlatform, TEmpty, TEmpty});
        // This changes c after mid was copied from it; the solid 1 below the beam matches the
        // plain skyline tile.
        c.rect(0, 13, 32, 19, 1);
        t.add("beam_low", c, P3, {TPlatform, TPlatform, TEmpty, TEmpty});
    }
    {
        // Neon sign, two blocks wide.
        Canvas c(64, 32);
        c.frame(1, 4, 62, 20, 2);
        c.frame(2, 5, 60, 18, 2);
        // Drawing the text twice, one pixel apart, thickens each vertical stroke to two pixels.
        drawText(c, 7, 11, "PIZZA!", 3);
        drawText(c, 8, 11, "PIZZA!", 3);
        c.vline(16, 24, 31, 1);
        c.vline(47, 24, 31, 1);
        t.addSliced("sign", c, P2, E);
    }
    t.add("spikes", spikesArt(0, 3, 2), P3, {TEmpty, TSpikes, TSpikes, TSolid});
    return t;
}

}  // namespace demo
