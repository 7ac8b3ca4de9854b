/*
 * makeDam builds the "dam" Theme by drawing each tile on a Canvas with colours 0 to 3 and
 * registering it with add or addSliced, together with a sub-palette per quarter and four row
 * types. Helpers are shared between tiles: the slabs lambda textures every concrete tile, the weed
 * lambda draws all three seaweed tiles, and water_top and jetty call waterTopArt with the same
 * arguments so their water matches. Each block is independent, and inside a block later drawing
 * calls paint over earlier ones.
 */
#pragma once
// The river and the dam.

#include "themes_shared.h"

namespace demo {

// ---- river and dam ---------------------------------------------------------------------------
// Shared by the riverbank (sky behind) and the flooded dam (deep water behind).
// SP0: 1 open, 2 light, 3 water.  SP1 concrete: 1 open, 2 dark, 3 light.
// SP2 plants: 1 open, 2 bright, 3 dark.  SP3 earth and rust: 1 open, 2 dark, 3 light.

inline Theme makeDam() {
    Theme t{"dam", {}};
    const Quarters P0 = allQ(0), P1 = allQ(1), P2 = allQ(2), P3 = allQ(3);
    const RowTypes E = allT(TEmpty), S = allT(TSolid);

    t.add("open", Canvas(32, 32, 1), P0, E);
    {
        Canvas c(64, 32, 1);
        cloudArt(c, {{{12, 20, 7}}, {{24, 13, 9}}, {{37, 15, 9}}, {{50, 21, 7}}}, 10, 54, 19, 26, 2);
        t.addSliced("cloud", c, P0, E);
    }
    // The river lies a little below the bank, so a jetty can stand over its surface.
    t.add("water_top", waterTopArt(1, 2, 3, 2, 17), P0, {TEmpty, TEmpty, TWater, TWater});
    t.add("water", waterArt(3, 2, -1), P0, allT(TWater));
    for (int v = 0; v < 2; ++v) {
        Canvas c(32, 32, 1);
        // Each entry is x, y and radius of one bubble; the second variant puts the same four radii
        // (4, 3, 2, 2) in other places.
        const int pos[2][4][3] = {{{8, 22, 4}, {20, 10, 3}, {25, 26, 2}, {12, 6, 2}}, {{22, 20, 4}, {9, 12, 3}, {6, 27, 2}, {26, 5, 2}}};
        for (const auto& b : pos[v]) {
            // A disc of 2 and then a disc of 1 one pixel smaller leave a one-pixel ring, and the
            // pixel up-left of centre becomes a highlight: for (8, 22, 4) the ring lies between
            // radius 3 and 4 and the highlight is at (7, 21).
            c.disc(b[0], b[1], b[2], 2);
            c.disc(b[0], b[1], b[2] - 1, 1);
            c.set(b[0] - 1, b[1] - 1, 2);
        }
        t.add(v ? "bubbles2" : "bubbles", c, P0, E);
    }
    // Draws 16-pixel concrete slabs from row y0 down: the last row and column of each slab are
    // dark seams (0) and the first are light edges (3), so x 15 is 0 and x 16 is 3, giving a bevel
    // that repeats twice across the tile.
    auto slabs = [](Canvas& c, int y0) {
        for (int y = y0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                int xx = x & 15, yy = y & 15;
                int v = 2;
                if (xx == 15 || yy == 15) v = 0;
                else if (xx == 0 || yy == 0) v = 3;
                else if (speck(x, y, 61, 6)) v = 3;
                c.set(x, y, v);
            }
    };
    {
        Canvas c(32, 32);
        slabs(c, 0);
        t.add("concrete", c, P1, S);
    }
    {
        Canvas c(32, 32);
        slabs(c, 0);
        // Light cap over rows 0 to 3, a dark line under it at row 4, and dark dots at x 3, 11, 19
        // and 27 on row 2.
        c.rect(0, 0, 32, 4, 3);
        c.hline(0, 31, 4, 0);
        for (int x = 3; x < 32; x += 8) c.set(x, 2, 0);
        t.add("concrete_top", c, P1, S);
    }
    {
        Canvas c(32, 32);
        slabs(c, 0);
        // Rings of radius 13, 11 and 9 go dark, light, dark to form a round mouth, and bars follow
        // at x 10, 14, 18 and 22.
        c.disc(16, 16, 13, 0);
        c.disc(16, 16, 11, 3);
        c.disc(16, 16, 9, 0);
        for (int x = 10; x < 23; x += 4) c.vline(x, 8, 24, 2);
        t.add("outlet", c, P1, S);
    }
    {
        Canvas c(32, 32, 1);
        c.rect(0, 0, 32, 3, 3);
        c.hline(0, 31, 3, 0);
        c.rect(0, 28, 32, 3, 2);
        c.hline(0, 31, 31, 0);
        // Each 8-pixel step draws dark, light, mid, dark columns, so bars fill x 2 to 5, 10 to 13,
        // 18 to 21 and 26 to 29 between the top cap and bottom band; the rows are registered
        // empty.
        for (int x = 2; x < 32; x += 8) {
            c.vline(x, 4, 27, 0);
            c.vline(x + 1, 4, 27, 3);
            c.vline(x + 2, 4, 27, 2);
            c.vline(x + 3, 4, 27, 0);
        }
        t.add("grate", c, P1, E);
    }
    t.add("ladder", ladderArt(1, 2, 3), P1, allT(TLadder));
    {
        Canvas c(32, 32, 2);
        for (int x = 0; x < 32; ++x) {
            // The surface line is shifted by waveAt; everything above it is open (1) and two light
            // rows mark the edge.
            int top = 5 + (waveAt(x * 2) >> 1);
            for (int y = 0; y < top; ++y) c.set(x, y, 1);
            c.set(x, top, 3);
            c.set(x, top + 1, 3);
        }
        // Grain starts at row 8 and uses the same speck seeds, 71 and 72, as the sand tile, so the
        // flecks fall on the same pixels in both.
        for (int y = 8; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (speck(x, y, 71, 8)) c.set(x, y, 3);
                else if (speck(x, y, 72, 4)) c.set(x, y, 0);
        t.add("sand_top", c, P3, S);
    }
    {
        Canvas c(32, 32, 2);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (speck(x, y, 71, 8)) c.set(x, y, 3);
                else if (speck(x, y, 72, 4)) c.set(x, y, 0);
        t.add("sand", c, P3, S);
    }
    {
        Canvas c(32, 32, 1);
        c.ellipse(16, 19, 15, 13, 0);
        c.ellipse(16, 19, 14, 12, 2);
        c.ellipse(12, 14, 6, 4, 3);
        c.line(18, 10, 24, 22, 0);
        // The top band is empty because the ellipse, centred on row 19 with radius 13, only begins
        // at row 6.
        t.add("rock", c, P3, {TEmpty, TSolid, TSolid, TSolid});
    }
    // Electric seaweed: wavy strands, with a tip block for the tops.
    auto weed = [](Canvas& c, bool tips) {
        const int base[3] = {5, 15, 25};
        // In the tip variant strand s starts at row tipY[s], so the three tops end at rows 6, 2
        // and 9.
        const int tipY[3] = {6, 2, 9};
        for (int s = 0; s < 3; ++s)
            for (int y = 0; y < 32; ++y) {
                if (tips && y < tipY[s]) continue;
                // waveAt shifts each strand sideways, phased by s * 5 rows so the strands do not
                // move in step; the body is two pixels of 2 with a light column at x + 2 and dark
                // edges at x - 1 and x + 3.
                int x = base[s] + waveAt(y + s * 5) - 1;
                c.set(x - 1, y, 0);
                c.set(x, y, 2);
                c.set(x + 1, y, 2);
                c.set(x + 2, y, 3);
                c.set(x + 3, y, 0);
                // A leaf sticks out every 9 rows, offset by s * 3 per strand; for s = 0 that is
                // rows 0, 9, 18 and 27.
                if ((y + s * 3) % 9 == 0) {
                    c.set(x + 3, y, 2);
                    c.set(x + 4, y - 1, 2);
                }
            }
    };
    {
        Canvas c(32, 32, 1);
        weed(c, true);
        t.add("weed_top", c, P2, allT(TSeaweed));
    }
    {
        Canvas c(32, 32, 1);
        weed(c, false);
        t.add("weed", c, P2, allT(TSeaweed));
    }
    {
        Canvas c(32, 32, 1);
        weed(c, true);
        // Flipping the tip variant vertically puts the ragged ends at the bottom.
        t.add("weed_hang", c.flippedV(), P2, allT(TSeaweed));
    }
    {
        // Grass bank: green in the top quarters, earth in the bottom ones.
        Canvas c(32, 32, 1);
        for (int x = 0; x < 32; ++x) {
            // The blade height 0 to 3 comes from a hash of x & 15, so the pattern repeats every 16
            // columns; odd columns take the full height and even ones half, so with blade 3 an odd
            // column starts at row 2 and an even one at row 4.
            int blade = static_cast<int>(hash3(static_cast<uint32_t>(x & 15), 0, 17) % 4u);
            int top = 5 - ((x & 1) ? blade : blade / 2);
            // Rows above 8 are bright grass (2), lower rows darker (3) with every fifth diagonal
            // in 2; row 15 is then set to a dark line.
            for (int y = top; y < 16; ++y) c.set(x, y, y < 8 ? 2 : ((y + x) % 5 == 0 ? 2 : 3));
            c.set(x, 15, 0);
        }
        for (int y = 16; y < 32; ++y)
            for (int x = 0; x < 32; ++x) c.set(x, y, speck(x, y, 81, 9) ? 3 : (speck(x, y, 82, 4) ? 0 : 2));
        t.add("grass_top", c, {2, 2, 3, 3}, S);
    }
    {
        Canvas c(32, 32, 2);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) c.set(x, y, speck(x, y, 81, 9) ? 3 : (speck(x, y, 82, 4) ? 0 : 2));
        t.add("dirt", c, P3, S);
    }
    {
        // Jetty over the water: planks on top, posts standing in the river below.
        Canvas c(32, 32, 1);
        // Planks fill rows 0 to 6 with joints every 8 columns; rows 8 to 15 hold two outlined
        // posts at x 4 to 8 and 21 to 25.
        c.hline(0, 31, 0, 3);
        c.rect(0, 1, 32, 6, 2);
        for (int x = 0; x < 32; x += 8) {
            c.vline(x, 1, 6, 0);
            c.set(x + 2, 3, 0);
        }
        c.hline(0, 31, 7, 0);
        for (int y = 8; y < 16; ++y) {
            c.rect(4, y, 5, 1, 2);
            c.rect(21, y, 5, 1, 2);
            c.set(3, y, 0);
            c.set(9, y, 0);
            c.set(20, y, 0);
            c.set(26, y, 0);
        }
        // Rows 16 to 31 copy waterTopArt drawn with the same arguments as water_top, so the
        // jetty's water lines up with that tile; the posts are then painted solid dark over it.
        Canvas w = waterTopArt(1, 2, 3, 2, 17);
        for (int y = 16; y < 32; ++y)
            for (int x = 0; x < 32; ++x) c.set(x, y, w.get(x, y));
        for (int y = 16; y < 32; ++y) {
            c.hline(3, 9, y, 0);
            c.hline(20, 26, y, 0);
        }
        // The top half uses earth and rust for the wood and the bottom half uses water; only the
        // planks band is a platform.
        t.add("jetty", c, {3, 3, 0, 0}, {TPlatform, TEmpty, TWater, TWater});
    }
    {
        Canvas c(32, 32, 1);
        c.rect(0, 0, 32, 8, 3);
        c.frame(0, 0, 32, 8, 0);
        c.rect(2, 8, 4, 24, 2);
        c.rect(26, 8, 4, 24, 2);
        c.vline(1, 8, 31, 0);
        c.vline(6, 8, 31, 0);
        c.vline(25, 8, 31, 0);
        c.vline(30, 8, 31, 0);
        // Two crossing diagonals brace the legs; only the top band, the deck, is a platform.
        c.line(6, 10, 25, 29, 2);
        c.line(25, 10, 6, 29, 2);
        t.add("scaffold", c, P3, {TPlatform, TEmpty, TEmpty, TEmpty});
    }
    {
        // Warning board on the dam wall.
        Canvas c(32, 32);
        slabs(c, 0);
        c.rect(3, 6, 26, 15, 3);
        c.frame(3, 6, 26, 15, 0);
        drawText(c, 7, 10, "DAM", 0);
        c.rect(8, 21, 2, 8, 0);
        c.rect(22, 21, 2, 8, 0);
        t.add("sign", c, P1, S);
    }
    return t;
}

}  // namespace demo
