/*
 * Draws the daytime city block set. makeCity starts a Theme named "city" and adds each block from
 * a Canvas drawn with the shared helpers, along with a sub-palette for its quarters and a list of
 * four collision types. Pixel values are colour numbers 0-3, and what each shows depends on the
 * chosen sub-palette, as listed in the SP comments. Most blocks are a single 32 x 32 canvas passed
 * to add, while the wider cloud and the two-block tree go through addSliced. All noise comes from
 * hash3 and speck called with fixed arguments; no random source is used.
 */
#pragma once
// The city street by day.

#include "themes_shared.h"

namespace demo {

// ---- city street by day ----------------------------------------------------------------------
// SP0: 1 sky, 2 white, 3 water.  SP1: 1 sky, 2 brick red, 3 tan.
// SP2: 1 sky, 2 green, 3 earth.   SP3: 1 sky, 2 grey, 3 yellow.

inline Theme makeCity() {
    Theme t{"city", {}};
    // allQ(n) gives all four quarters sub-palette n. Each block picks P0-P3 by the colours it
    // needs; grass, dirt and the tree use P2 for green and earth.
    const Quarters P0 = allQ(0), P1 = allQ(1), P2 = allQ(2), P3 = allQ(3);
    // E and S stand for four entries that are all empty or all solid. Mixed lists, such as the
    // grey door's, are written out in full.
    const RowTypes E = allT(TEmpty), S = allT(TSolid);

    t.add("sky", Canvas(32, 32, 1), P0, E);
    {
        Canvas c(64, 32, 1);
        cloudArt(c, {{{14, 21, 8}}, {{26, 14, 10}}, {{40, 13, 10}}, {{52, 20, 8}}}, 10, 55, 19, 27, 2);
        t.addSliced("cloud", c, P0, E);
    }
    {
        Canvas c(32, 32, 1);
        cloudArt(c, {{{10, 19, 6}}, {{18, 14, 8}}, {{25, 20, 5}}}, 8, 27, 18, 24, 2);
        t.add("cloud_small", c, P0, E);
    }
    {
        Canvas c(32, 32, 1);
        for (int x = 0; x < 32; ++x) {
            // x & 15 makes the blade pattern repeat every 16 pixels, so the block's two halves
            // match. Odd columns rise by the full blade value and even columns by half: blade 3
            // gives top row 3 at odd x and 5 at even x.
            int blade = static_cast<int>(hash3(static_cast<uint32_t>(x & 15), 0, 7) % 4u);
            int top = 6 - ((x & 1) ? blade : blade / 2);
            // The grass ends somewhere on rows 12-15. set(x, bottom, 0) then draws a dark line
            // where it meets the speckled earth.
            int bottom = 12 + static_cast<int>(hash3(static_cast<uint32_t>(x & 15), 1, 7) % 4u);
            for (int y = top; y < bottom; ++y) c.set(x, y, 2);
            for (int y = bottom; y < 32; ++y) c.set(x, y, speck(x, y, 11, 7) ? 0 : 3);
            c.set(x, bottom, 0);
        }
        t.add("grass_top", c, P2, S);
    }
    {
        Canvas c(32, 32, 3);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (speck(x, y, 11, 7)) c.set(x, y, 0);
        t.add("dirt", c, P2, S);
    }
    {
        Canvas c(32, 32);
        brickFill(c, 0, 0, 32, 32, 2, 3, 0, 2);
        t.add("brick", c, P1, S);
    }
    {
        Canvas c(32, 32);
        brickFill(c, 0, 0, 32, 32, 2, 3, 0, 2);
        c.rect(0, 0, 32, 5, 3);
        c.hline(0, 31, 5, 0);
        for (int x = 7; x < 32; x += 16) c.vline(x, 0, 4, 0);
        t.add("brick_top", c, P1, S);
    }
    // Brick facades behind the street: black mortar sets them apart from solid walls.
    {
        Canvas c(32, 32);
        brickFill(c, 0, 0, 32, 32, 2, 0, 2, 2);
        t.add("bg_brick", c, P1, E);
    }
    {
        Canvas c(32, 32);
        brickFill(c, 0, 0, 32, 32, 2, 0, 2, 2);
        // q walks the four quadrants: q = 0 to 3 gives offsets (0,0), (16,0), (0,16) and (16,16).
        for (int q = 0; q < 4; ++q) windowArt(c, (q & 1) * 16, (q >> 1) * 16, 3, 1, true, 3);
        t.add("bg_brick_win", c, P1, E);
    }
    {
        Canvas c(32, 32, 1);
        brickFill(c, 0, 14, 32, 18, 2, 0, 2, 2);
        c.rect(0, 9, 32, 4, 3);
        c.hline(0, 31, 8, 0);
        c.hline(0, 31, 13, 0);
        for (int x = 2; x < 32; x += 6) c.set(x, 11, 0);
        windowArt(c, 0, 16, 3, 1, true, 3);
        windowArt(c, 16, 16, 3, 1, true, 3);
        t.add("bg_brick_top", c, P1, E);
    }
    // Grey office block: lit and dark windows.
    auto greyWall = [](Canvas& c, int y0) {
        // Fills from row y0 down with grey. Column 0 is solid black and column 16 is black on odd
        // rows only, which splits the block into two 16-pixel panels.
        c.rect(0, y0, 32, 32 - y0, 2);
        for (int y = y0; y < 32; ++y) {
            c.set(0, y, 0);
            c.set(16, y, (y & 1) ? 0 : 2);
        }
    };
    auto greyWindow = [](Canvas& c, int qx, int qy, bool lit) {
        // Draws a 10 x 12 black frame, inset 3 and 2 pixels into the 16 x 16 quadrant at (qx, qy).
        // A lit window fills 8 x 10 with yellow, crossed by dark bars at x+7 and y+7; a dark
        // window only gets two short diagonal strokes in colour 1.
        c.rect(qx + 3, qy + 2, 10, 12, 0);
        if (lit) {
            c.rect(qx + 4, qy + 3, 8, 10, 3);
            c.vline(qx + 7, qy + 3, qy + 12, 0);
            c.hline(qx + 4, qx + 11, qy + 7, 0);
        } else {
            for (int k = 0; k < 4; ++k) c.set(qx + 9 - k, qy + 4 + k, 1);
            for (int k = 0; k < 3; ++k) c.set(qx + 10 - k, qy + 8 + k, 1);
        }
    };
    {
        Canvas c(32, 32, 1);
        greyWall(c, 8);
        c.rect(0, 8, 32, 3, 3);
        c.hline(0, 31, 7, 0);
        c.hline(0, 31, 11, 0);
        greyWindow(c, 0, 16, true);
        greyWindow(c, 16, 16, false);
        t.add("grey_top", c, P3, E);
    }
    {
        Canvas c(32, 32);
        greyWall(c, 0);
        greyWindow(c, 0, 0, true);
        greyWindow(c, 16, 0, false);
        greyWindow(c, 0, 16, false);
        greyWindow(c, 16, 16, true);
        t.add("grey_win", c, P3, E);
    }
    {
        Canvas c(32, 32);
        greyWall(c, 0);
        greyWindow(c, 0, 0, false);
        greyWindow(c, 16, 0, false);
        greyWindow(c, 0, 16, true);
        greyWindow(c, 16, 16, false);
        t.add("grey_win2", c, P3, E);
    }
    {
        Canvas c(32, 32);
        greyWall(c, 0);
        c.rect(7, 4, 18, 28, 0);
        c.rect(9, 6, 14, 8, 3);
        c.vline(15, 6, 13, 0);
        c.vline(16, 6, 13, 0);
        c.rect(9, 15, 6, 17, 2);
        c.rect(17, 15, 6, 17, 2);
        c.set(13, 24, 3);
        c.set(18, 24, 3);
        // Only the first collision entry is empty; the other three are TDoor.
        t.add("grey_door", c, P3, {TEmpty, TDoor, TDoor, TDoor});
    }
    t.add("ladder", ladderArt(1, 2, 3), P3, allT(TLadder));
    t.add("water_top", waterTopArt(1, 2, 3, 2, 9), P0, {TEmpty, TWater, TWater, TWater});
    t.add("water", waterArt(3, 2, -1), P0, allT(TWater));
    {
        // Sidewalk slabs above a painted kerb.
        Canvas c(32, 32, 2);
        c.hline(0, 31, 0, 3);
        // Slab joints run at x = 0 and 16. Rows 25-27 form the yellow kerb and rows 28-31 are
        // black.
        for (int x = 0; x < 32; x += 16) c.vline(x, 1, 9, 0);
        c.hline(0, 31, 10, 0);
        for (int y = 11; y < 25; ++y)
            for (int x = 0; x < 32; ++x)
                if (speck(x, y, 21, 5)) c.set(x, y, 0);
        c.rect(0, 25, 32, 3, 3);
        c.rect(0, 28, 32, 4, 0);
        t.add("sidewalk", c, P3, S);
    }
    {
        // Uses the same slab and kerb rows as sidewalk, with a two-ring lid centred at (16,5) and
        // a dark line across row 5.
        Canvas c(32, 32, 2);
        c.hline(0, 31, 0, 3);
        for (int x = 0; x < 32; x += 16) c.vline(x, 1, 9, 0);
        c.ellipse(16, 5, 12, 3.5, 0);
        c.ellipse(16, 5, 10, 2.2, 2);
        c.hline(8, 24, 5, 0);
        c.hline(0, 31, 10, 0);
        for (int y = 11; y < 25; ++y)
            for (int x = 0; x < 32; ++x)
                if (speck(x, y, 21, 5)) c.set(x, y, 0);
        c.rect(0, 25, 32, 3, 3);
        c.rect(0, 28, 32, 4, 0);
        t.add("manhole", c, P3, S);
    }
    {
        Canvas c(32, 32, 2);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (speck(x, y, 33, 9)) c.set(x, y, 0);
        // The single yellow dash covers x 2 to 17 on rows 14-16.
        c.rect(2, 14, 16, 3, 3);
        t.add("road", c, P3, S);
    }
    {
        Canvas c(32, 32, 1);
        c.rect(14, 10, 4, 22, 2);
        c.vline(14, 10, 31, 0);
        c.vline(17, 10, 31, 0);
        c.rect(6, 5, 12, 2, 2);
        c.hline(6, 17, 4, 0);
        c.hline(6, 13, 7, 0);
        c.rect(3, 8, 9, 5, 3);
        c.frame(2, 7, 11, 7, 0);
        c.hline(4, 10, 13, 3);
        t.add("lamp_head", c, P3, E);
    }
    {
        Canvas c(32, 32, 1);
        c.rect(14, 0, 4, 32, 2);
        c.vline(14, 0, 31, 0);
        c.vline(17, 0, 31, 0);
        c.rect(11, 25, 10, 7, 2);
        c.frame(10, 24, 12, 8, 0);
        t.add("lamp_pole", c, P3, E);
    }
    t.add("girder", girderArt(1, 2, 3), P1, {TPlatform, TPlatform, TEmpty, TEmpty});
    {
        Canvas c(32, 32, 1);
        for (int y = 5; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (((x + y) & 7) == 0 || ((x - y + 64) & 7) == 0) c.set(x, y, 2);
        c.hline(0, 31, 2, 0);
        c.hline(0, 31, 3, 2);
        c.hline(0, 31, 4, 0);
        // The rail on rows 2-4 and the post on columns 0-2 are drawn over the lattice.
        for (int y = 2; y < 32; ++y) {
            c.set(0, y, 0);
            c.set(1, y, 2);
            c.set(2, y, 0);
        }
        t.add("fence", c, P3, E);
    }
    {
        // Tree two blocks tall: leafy crown, trunk standing on the ground below.
        Canvas c(32, 64, 1);
        std::vector<bool> crown(static_cast<size_t>(32 * 64), false);
        // Each disc is centre x, centre y and radius. A pixel joins the crown when its centre lies
        // inside any disc: (16,5) against the first disc gives 0.5² + 10.5² = 110.5, which is at
        // most 144.
        const double discs[][3] = {{16, 16, 12}, {8, 25, 8}, {24, 25, 8}, {16, 30, 9}};
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 32; ++x)
                for (const auto& d : discs) {
                    double dx = x + 0.5 - d[0], dy = y + 0.5 - d[1];
                    if (dx * dx + dy * dy <= d[2] * d[2]) crown[static_cast<size_t>(y * 32 + x)] = true;
                }
        // The trunk spans rows 32-63 and is drawn before the crown. The lower discs reach below
        // row 32, so where they overlap the trunk, crown pixels cover it.
        c.rect(13, 32, 6, 32, 3);
        c.vline(12, 32, 63, 0);
        c.vline(19, 32, 63, 0);
        c.vline(15, 40, 50, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 32; ++x)
                if (crown[static_cast<size_t>(y * 32 + x)]) c.set(x, y, hash3(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 5) % 9u == 0 ? 0 : 2);
        c.outline(crown, 0);
        // addSliced takes this 32 x 64 canvas, two blocks tall, just as it takes the 64-wide cloud
        // above.
        t.addSliced("tree", c, P2, E);
    }
    {
        Canvas c(32, 32, 1);
        c.rect(11, 14, 10, 18, 3);
        c.frame(10, 13, 12, 19, 0);
        c.ellipse(16, 13, 5, 4, 3);
        c.rect(12, 9, 8, 2, 0);
        c.rect(6, 19, 20, 4, 3);
        c.frame(5, 18, 22, 6, 0);
        c.vline(14, 25, 30, 0);
        // The top entry is empty, so only the lower three collide as solid.
        t.add("hydrant", c, P3, {TEmpty, TSolid, TSolid, TSolid});
    }
    {
        Canvas c(32, 32, 2);
        c.frame(0, 0, 32, 32, 0);
        c.frame(1, 1, 30, 30, 3);
        c.frame(2, 2, 28, 28, 3);
        c.frame(3, 3, 26, 26, 0);
        for (int y = 4; y < 28; ++y) {
            // (y & 7) == 3 picks rows 11, 19 and 27 for slats, so rows 4-10 get none.
            if ((y & 7) == 3) c.hline(4, 27, y, 0);
        }
        // Each diagonal is drawn twice, one pixel apart, which makes the cross brace two pixels
        // thick.
        c.line(4, 4, 27, 27, 3);
        c.line(5, 4, 27, 26, 3);
        c.line(27, 4, 4, 27, 3);
        c.line(26, 4, 4, 26, 3);
        t.add("crate", c, P1, S);
    }
    return t;
}

}  // namespace demo
