#pragma once
// The sewers.

#include "themes_shared.h"

namespace demo {

// ---- sewers ----------------------------------------------------------------------------------
// Colour 1 is the same dark olive in every sub-palette, so the faint brickwork behind the
// gallery can show through next to pipes, ladders and water.
// SP0 water: 1 murk, 2 water, 3 foam.  SP1 bricks: 1 mortar, 2 face, 3 light.
// SP2 pipes: 1 mortar, 2 mid, 3 light.  SP3 metal: 1 mortar, 2 mid, 3 light.

inline Canvas sewerBack() {
    Canvas c(32, 32);
    brickFill(c, 0, 0, 32, 32, 0, 1, 0, 0);
    return c;
}

// Puts `obj` in front of the brickwork: pixels of obj equal to `see` show the wall instead.
inline Canvas overBack(const Canvas& obj, int see) {
    Canvas back = sewerBack();
    Canvas c = obj;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (obj.get(x, y) == see) c.set(x, y, back.get(x, y));
    return c;
}

inline Theme makeSewer() {
    Theme t{"sewer", {}};
    const Quarters P0 = allQ(0), P1 = allQ(1), P2 = allQ(2), P3 = allQ(3);
    const RowTypes E = allT(TEmpty), S = allT(TSolid);

    t.add("bg_wall", sewerBack(), P1, E);
    t.add("dark", Canvas(32, 32, 0), P1, E);
    {
        Canvas c(32, 32);
        brickFill(c, 0, 0, 32, 32, 2, 0, 1, 3);
        t.add("brick", c, P1, S);
    }
    {
        // Slimy ledge on top of the brickwork.
        Canvas c(32, 32);
        brickFill(c, 0, 0, 32, 32, 2, 0, 1, 3);
        c.rect(0, 0, 32, 4, 3);
        for (int x = 0; x < 32; ++x) {
            int drip = static_cast<int>(hash3(static_cast<uint32_t>(x & 15), 2, 9) % 5u);
            for (int y = 4; y < 4 + drip; ++y) c.set(x, y, 3);
        }
        c.hline(0, 31, 0, 1);
        t.add("brick_top", c, P1, S);
    }
    {
        Canvas c(32, 32, 2);
        c.hline(0, 31, 0, 3);
        c.rect(0, 1, 32, 3, 2);
        c.hline(0, 31, 4, 0);
        for (int y = 5; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (speck(x, y, 41, 10)) c.set(x, y, 1);
        for (int x = 0; x < 32; x += 16) c.vline(x, 0, 31, 0);
        c.hline(0, 31, 18, 1);
        t.add("floor", c, P3, S);
    }
    t.add("water_top", overBack(waterTopArt(1, 3, 2, 3, 10), 1), P0, {TEmpty, TWater, TWater, TWater});
    t.add("water", waterArt(2, 3, 1), P0, allT(TWater));
    // Pipes: outline black, light top, body, and a dithered shadow underneath.
    auto pipeBand = [](Canvas& c, int x0, int x1) {
        c.hline(x0, x1, 3, 0);
        c.rect(x0, 4, x1 - x0 + 1, 4, 3);
        c.rect(x0, 8, x1 - x0 + 1, 14, 2);
        for (int y = 22; y < 27; ++y)
            for (int x = x0; x <= x1; ++x) c.set(x, y, ((x + y) & 1) || y >= 25 ? 0 : 2);
        c.hline(x0, x1, 27, 0);
        for (int x = x0; x <= x1; ++x)
            if (speck(x, 14, 51, 12)) c.set(x, 14, 3);
    };
    {
        Canvas c(32, 32, 1);
        pipeBand(c, 0, 31);
        t.add("pipe_h", overBack(c, 1), P2, S);
    }
    {
        Canvas c(32, 32, 1);
        pipeBand(c, 0, 31);
        c.rect(11, 1, 10, 29, 2);
        c.frame(10, 0, 12, 31, 0);
        c.vline(11, 1, 29, 3);
        c.vline(12, 1, 29, 3);
        c.set(14, 4, 0);
        c.set(17, 4, 0);
        c.set(14, 25, 0);
        c.set(17, 25, 0);
        t.add("pipe_joint", overBack(c, 1), P2, S);
    }
    {
        Canvas c(32, 32, 1);
        Canvas h(32, 32, 1);
        pipeBand(h, 0, 31);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) c.set(x, y, h.get(y, x));
        t.add("pipe_v", overBack(c, 1), P2, E);
    }
    {
        // Pipe ending in a mouth that spills water.
        Canvas c(32, 32, 1);
        pipeBand(c, 0, 19);
        c.rect(19, 0, 7, 31, 2);
        c.frame(18, 0, 9, 31, 0);
        c.vline(19, 1, 29, 3);
        c.ellipse(25, 15, 3, 9, 0);
        c.rect(27, 11, 5, 3, 3);
        c.rect(27, 14, 5, 18, 2);
        for (int y = 14; y < 32; ++y) c.set(28 + (y & 1) + ((y >> 2) & 1), y, 3);
        t.add("pipe_mouth", overBack(c, 1), P2, S);
    }
    {
        // The spill falling on: a strip under the mouth's right edge.
        Canvas c(32, 32, 1);
        for (int y = 0; y < 32; ++y)
            for (int x = 27; x < 32; ++x) c.set(x, y, 2);
        for (int y = 0; y < 32; ++y) c.set(28 + (y & 1) + ((y >> 2) & 1), y, 3);
        t.add("waterfall", overBack(c, 1), P2, E);
    }
    t.add("ladder", overBack(ladderArt(1, 2, 3), 1), P3, allT(TLadder));
    {
        Canvas c(32, 32, 1);
        c.hline(0, 31, 0, 3);
        for (int y = 1; y < 7; ++y)
            for (int x = 0; x < 32; ++x) c.set(x, y, (x & 3) == 3 ? 0 : ((x & 3) == 0 ? 3 : 2));
        c.hline(0, 31, 7, 0);
        t.add("grate", overBack(c, 1), P3, {TPlatform, TEmpty, TEmpty, TEmpty});
    }
    t.add("spikes", overBack(spikesArt(1, 3, 2), 1), P3, {TEmpty, TSpikes, TSpikes, TSolid});
    {
        // Round drain in the wall, barred.
        Canvas c = sewerBack();
        c.disc(16, 16, 12, 2);
        c.disc(16, 16, 10, 0);
        for (int x = 9; x < 24; x += 4) c.vline(x, 7, 25, 3);
        c.hline(6, 26, 16, 2);
        t.add("drain", c, P3, E);
    }
    return t;
}

}  // namespace demo
