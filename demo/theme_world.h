/*
 * makeWorld builds the top-down "world" Theme from two texture lambdas, grass and water, that fill
 * any rectangle, so tiles such as the river banks can mix both. The roadH tile rh is reused:
 * transpose turns it into road_v, and manhole starts from a copy of it. Each tile is drawn on a
 * Canvas and registered with add or addSliced with its quarter sub-palettes; only manhole is given
 * row types other than empty.
 */
#pragma once
// The world map, seen from above.

#include "themes_shared.h"

namespace demo {

// ---- world map, seen from above ---------------------------------------------------------------
// SP0 water: 1 deep, 2 mid, 3 light.  SP1 grass: 1 dark, 2 mid, 3 light.
// SP2 roads: 1 asphalt, 2 pavement, 3 white paint.  SP3 roofs: 1 dark, 2 red, 3 tan.

inline Theme makeWorld() {
    Theme t{"world", {}};
    const Quarters P0 = allQ(0), P1 = allQ(1), P2 = allQ(2), P3 = allQ(3);
    const RowTypes E = allT(TEmpty);

    // The texture depends only on absolute pixel coordinates, so grass drawn over part of a tile
    // matches full grass tiles at the same pixels.
    auto grass = [](Canvas& c, int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                int v = 2;
                if (speck(x, y, 111, 6)) v = 1;
                else if (speck(x, y, 112, 5)) v = 3;
                c.set(x, y, v);
            }
    };
    auto water = [](Canvas& c, int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                int v = 2;
                // Ripples repeat on 16x8 cells, and every other 8-row band (y & 8) is shifted 6
                // pixels. For y = 11, x = 0: yy is 3 and xx is 6, inside 2 to 6, so the pixel is
                // light.
                int yy = y & 7, xx = (x + (y & 8 ? 6 : 0)) & 15;
                if (yy == 3 && xx >= 2 && xx <= 6) v = 3;
                else if (yy == 4 && (xx == 1 || xx == 7)) v = 3;
                else if (yy == 6 && xx >= 10 && xx <= 13) v = 1;
                c.set(x, y, v);
            }
    };
    {
        Canvas c(32, 32);
        grass(c, 0, 0, 32, 32);
        t.add("grass", c, P1, E);
    }
    {
        Canvas c(32, 32);
        grass(c, 0, 0, 32, 32);
        // The shadow disc of 1, offset down-right, is drawn on the grass before the crown covers
        // most of it.
        c.disc(18, 18, 12, 1);
        std::vector<bool> crown(32 * 32, false);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                double dx = x + 0.5 - 15, dy = y + 0.5 - 15;
                // The crown mask holds pixel centres within radius 11 of (15, 15), as 121 = 11 *
                // 11.
                crown[static_cast<size_t>(y * 32 + x)] = dx * dx + dy * dy <= 121;
            }
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (crown[static_cast<size_t>(y * 32 + x)]) {
                    double dx = x + 0.5 - 11, dy = y + 0.5 - 11;
                    // Pixels within the square root of 20 of (11, 11) are the light highlight; the
                    // rest are mid, or dark where hash3 mod 7 is zero.
                    c.set(x, y, dx * dx + dy * dy < 20 ? 3 : (hash3(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 113) % 7u == 0 ? 1 : 2));
                }
        c.outline(crown, 0);
        t.add("tree", c, P1, E);
    }
    {
        Canvas c(32, 32);
        grass(c, 0, 0, 32, 32);
        for (int q = 0; q < 4; ++q) {
            // One small tree per 16x16 quarter, centred at (8, 8), (24, 8), (8, 24) and (24, 24),
            // each with a shadow one pixel down-right.
            int cx = (q & 1) * 16 + 8, cy = (q >> 1) * 16 + 8;
            c.disc(cx + 1, cy + 1, 6, 1);
            c.disc(cx, cy, 6, 0);
            c.disc(cx, cy, 5, 2);
            c.disc(cx - 2, cy - 2, 2, 3);
        }
        t.add("trees", c, P1, E);
    }
    {
        Canvas c(32, 32);
        water(c, 0, 0, 32, 32);
        t.add("water", c, P0, E);
    }
    {
        // River banks: grass on one side, water on the other, split at a quarter line.
        Canvas c(32, 32);
        grass(c, 0, 0, 16, 32);
        water(c, 16, 0, 16, 32);
        // The split at x 16 is the quarter boundary, matching quarters {1, 0, 1, 0}: left quarters
        // grass, right ones water. Foam dashes on column 16 skip every fourth row.
        c.vline(14, 0, 31, 1);
        c.vline(15, 0, 31, 0);
        for (int y = 0; y < 32; ++y)
            if ((y & 3) != 0) c.set(16, y, 3);
        t.add("bank_gw", c, {1, 0, 1, 0}, E);
    }
    {
        Canvas c(32, 32);
        water(c, 0, 0, 16, 32);
        grass(c, 16, 0, 16, 32);
        c.vline(16, 0, 31, 0);
        c.vline(17, 0, 31, 1);
        // Mirror of bank_gw: outline at x 16, dark grass at 17, and foam on column 15 except where
        // y & 3 is 2.
        for (int y = 0; y < 32; ++y)
            if ((y & 3) != 2) c.set(15, y, 3);
        t.add("bank_wg", c, {0, 1, 0, 1}, E);
    }
    // Pavement on rows 0 to 5 and 26 to 31, with seams offset by 4 between the two sides; curbs on
    // rows 6 and 25; asphalt between, with centre dashes on rows 15 and 16 where x & 15 < 8, eight
    // on and eight off.
    auto roadH = [](Canvas& c) {
        c.rect(0, 0, 32, 6, 2);
        for (int x = 0; x < 32; x += 8) c.vline(x, 0, 5, 1);
        c.hline(0, 31, 6, 0);
        c.rect(0, 7, 32, 18, 1);
        for (int x = 0; x < 32; ++x)
            if ((x & 15) < 8) {
                c.set(x, 15, 3);
                c.set(x, 16, 3);
            }
        c.hline(0, 31, 25, 0);
        c.rect(0, 26, 32, 6, 2);
        for (int x = 4; x < 32; x += 8) c.vline(x, 26, 31, 1);
    };
    // Swaps rows and columns, and with them width and height, so a horizontal tile becomes
    // vertical.
    auto transpose = [](const Canvas& s) {
        Canvas c(s.h, s.w);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) c.set(y, x, s.get(x, y));
        return c;
    };
    Canvas rh(32, 32);
    roadH(rh);
    t.add("road_h", rh, P2, E);
    t.add("road_v", transpose(rh), P2, E);
    {
        Canvas c(32, 32, 1);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Pixels within 7 of two edges form the pavement corners; within 7 of one edge,
                // 2-pixel paint stripes cross the gap, and the middle stays asphalt.
                bool nearV = x < 7 || x > 24, nearH = y < 7 || y > 24;
                if (nearV && nearH) c.set(x, y, 2);
                else if (nearV && (y & 3) < 2) c.set(x, y, 3);
                else if (nearH && (x & 3) < 2) c.set(x, y, 3);
            }
        t.add("road_x", c, P2, E);
    }
    {
        // Starting from the horizontal road puts the cover on the same asphalt and markings.
        Canvas c = rh;
        c.disc(20, 16, 5, 0);
        c.disc(20, 16, 4, 2);
        c.hline(17, 23, 16, 0);
        c.vline(20, 13, 19, 0);
        t.add("manhole", c, P2, allT(TDoor));
    }
    {
        Canvas c(32, 32, 1);
        // The deck keeps the road's centre dashes; railings cover rows 0 to 4 and 27 to 31 with
        // posts every 4 pixels.
        for (int x = 0; x < 32; ++x)
            if ((x & 15) < 8) {
                c.set(x, 15, 3);
                c.set(x, 16, 3);
            }
        c.rect(0, 0, 32, 5, 2);
        c.rect(0, 27, 32, 5, 2);
        for (int x = 0; x < 32; x += 4) {
            c.vline(x, 0, 4, 0);
            c.vline(x, 27, 31, 0);
        }
        c.hline(0, 31, 5, 0);
        c.hline(0, 31, 26, 0);
        t.add("bridge_h", c, P2, E);
        t.add("bridge_v", transpose(c), P2, E);
    }
    {
        Canvas c(32, 32, 2);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if ((x & 7) == 7 || (y & 7) == 7) c.set(x, y, 1);
        c.disc(16, 16, 5, 3);
        c.disc(16, 16, 3, 0);
        t.add("plaza", c, P2, E);
    }
    {
        Canvas c(32, 32, 1);
        for (int x = 3; x < 32; x += 8) c.vline(x, 2, 13, 3);
        for (int x = 3; x < 32; x += 8) c.vline(x, 18, 29, 3);
        c.hline(0, 31, 15, 3);
        t.add("parking", c, P2, E);
    }
    {
        // Flat roof of a city block, two by two blocks, with vents and a skylight.
        Canvas c(64, 64, 3);
        c.frame(0, 0, 64, 64, 0);
        c.frame(1, 1, 62, 62, 2);
        c.frame(2, 2, 60, 60, 2);
        c.frame(3, 3, 58, 58, 1);
        // Dark strips along the inside bottom and right edges shade the parapet; a dark-framed
        // skylight, a crossed box and a round vent follow.
        c.rect(3, 58, 58, 3, 1);
        c.rect(58, 3, 3, 58, 1);
        c.rect(10, 10, 14, 10, 1);
        c.frame(10, 10, 14, 10, 0);
        c.hline(11, 22, 14, 0);
        c.rect(38, 34, 16, 16, 2);
        c.frame(38, 34, 16, 16, 0);
        c.line(39, 35, 52, 48, 0);
        c.line(52, 35, 39, 48, 0);
        c.disc(18, 44, 5, 0);
        c.disc(18, 44, 4, 2);
        c.disc(18, 44, 1.5, 0);
        t.addSliced("roof", c, P3, E);
    }
    {
        // A house with a ridged roof in one block.
        Canvas c(32, 32, 1);
        // Every fourth diagonal is dark around the house, then comes the roof body with ridge
        // lines every 4 rows, a light ridge on rows 15 and 16 and a chimney at (20, 6).
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (((x + y) & 3) == 0) c.set(x, y, 0);
        c.rect(3, 4, 26, 24, 2);
        c.frame(2, 3, 28, 26, 0);
        for (int y = 4; y < 28; ++y) {
            if ((y & 3) == 3) c.hline(3, 28, y, 1);
        }
        c.rect(3, 15, 26, 2, 3);
        c.rect(20, 6, 4, 6, 1);
        c.frame(20, 6, 4, 6, 0);
        t.add("house", c, {3, 3, 3, 3}, E);
    }
    return t;
}

}  // namespace demo
