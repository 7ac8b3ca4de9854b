/*
 * makeWarehouse builds the "warehouse" Theme; warehouseBack draws the ribbed wall, and overWall
 * lays an object over it by turning each pixel of one colour into the wall pixel at the same
 * place. Several objects are drawn on a colour-1 field and passed through overWall with see = 1,
 * so the ribs show around them. Each tile is drawn on its own Canvas and registered with add or
 * addSliced with its quarter sub-palettes and row types.
 */
#pragma once
// The warehouse.

#include "themes_shared.h"

namespace demo {

// ---- warehouse -------------------------------------------------------------------------------
// Colour 1 is the same grey in every sub-palette: the ribbed wall behind shows around everything.
// SP0 wood: 1 wall, 2 mid, 3 light.  SP1 walls: 1 wall, 2 mid, 3 light.
// SP2 red steel: 1 wall, 2 mid, 3 light.  SP3 metal and lamps: 1 wall, 2 metal, 3 glow.

inline Canvas warehouseBack() {
    Canvas c(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) c.set(x, y, (x & 7) < 3 && y != 31 ? 1 : 0);
    return c;
}

// Only the top-left 32x32 pixels are examined; pixels of obj equal to see take the wall's colour
// in a copy, and obj itself is not changed.
inline Canvas overWall(const Canvas& obj, int see) {
    Canvas back = warehouseBack();
    Canvas c = obj;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (obj.get(x, y) == see) c.set(x, y, back.get(x, y));
    return c;
}

inline Theme makeWarehouse() {
    Theme t{"warehouse", {}};
    const Quarters P0 = allQ(0), P1 = allQ(1), P2 = allQ(2), P3 = allQ(3);
    const RowTypes E = allT(TEmpty), S = allT(TSolid);

    t.add("dark", Canvas(32, 32, 0), P1, E);
    t.add("wall", warehouseBack(), P1, E);
    {
        // Under the roof: trusses across the top of the wall.
        Canvas c = warehouseBack();
        // Rows 0 to 8 are cleared to dark, then chords on rows 1 and 8, a vertical and a diagonal
        // from (x, 8) to (x + 7, 1) every 8 columns form the truss; row 9 is a light edge.
        c.rect(0, 0, 32, 9, 0);
        c.hline(0, 31, 1, 2);
        c.hline(0, 31, 8, 2);
        for (int x = 0; x < 32; x += 8) {
            c.line(x, 8, x + 7, 1, 2);
            c.vline(x, 1, 8, 2);
        }
        c.hline(0, 31, 9, 3);
        t.add("wall_top", c, P1, E);
    }
    {
        Canvas c = warehouseBack();
        c.rect(4, 4, 24, 20, 3);
        c.rect(6, 6, 20, 16, 0);
        // Bars at x 10, 15, 20 and 25 split the dark pane; two pixels of 3 add glints and rows 24
        // and 25 form the sill.
        for (int x = 10; x < 26; x += 5) c.vline(x, 6, 21, 2);
        c.set(8, 9, 3);
        c.set(22, 17, 3);
        c.hline(3, 28, 24, 2);
        c.hline(3, 28, 25, 0);
        t.add("window", c, P1, E);
    }
    {
        Canvas c(32, 32, 1);
        c.hline(0, 31, 0, 2);
        c.hline(0, 31, 1, 3);
        c.rect(0, 2, 32, 3, 2);
        c.hline(0, 31, 5, 0);
        for (int y = 6; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (speck(x, y, 101, 6)) c.set(x, y, 0);
        c.line(4, 12, 9, 18, 0);
        c.line(9, 18, 8, 24, 0);
        t.add("floor", c, P3, S);
    }
    {
        Canvas c(32, 32, 2);
        c.frame(0, 0, 32, 32, 0);
        c.rect(1, 1, 30, 3, 3);
        c.rect(1, 1, 3, 30, 3);
        // Odd (x + y) pixels in rows 28 to 30 go dark, dithering a shadow along the crate's
        // bottom.
        for (int y = 28; y < 31; ++y)
            for (int x = 1; x < 31; ++x)
                if ((x + y) & 1) c.set(x, y, 0);
        // (y - 4) % 6 == 5 puts plank lines on rows 9, 15, 21 and 27.
        for (int y = 4; y < 28; ++y)
            if ((y - 4) % 6 == 5) c.hline(4, 27, y, 0);
        // The light diagonal with a dark one just below it makes the brace look raised.
        c.line(4, 4, 27, 27, 3);
        c.line(4, 5, 26, 27, 0);
        t.add("crate", c, P0, S);
    }
    {
        Canvas c(32, 32, 1);
        c.rect(5, 2, 22, 30, 2);
        c.vline(4, 3, 30, 0);
        c.vline(27, 3, 30, 0);
        c.hline(5, 26, 1, 0);
        c.rect(7, 2, 3, 30, 3);
        // The right five columns are dithered dark for shading; each hoop is a dark row with a
        // light row under it.
        for (int y = 2; y < 32; ++y)
            for (int x = 22; x < 27; ++x)
                if ((x + y) & 1) c.set(x, y, 0);
        for (int y : {8, 20}) {
            c.hline(5, 26, y, 0);
            c.hline(5, 26, y + 1, 3);
        }
        c.ellipse(16, 3, 10, 1.5, 0);
        t.add("barrel", overWall(c, 1), P2, S);
    }
    t.add("girder", overWall(girderArt(1, 2, 3), 1), P2, {TPlatform, TPlatform, TEmpty, TEmpty});
    {
        Canvas c(32, 32, 1);
        c.rect(10, 0, 12, 32, 2);
        c.vline(9, 0, 31, 0);
        c.vline(22, 0, 31, 0);
        c.vline(10, 0, 31, 3);
        c.vline(11, 0, 31, 3);
        for (int y = 4; y < 32; y += 16) {
            c.disc(16, y + 4, 3, 0);
            c.disc(16, y + 4, 1.5, 3);
        }
        t.add("column", overWall(c, 1), P2, E);
    }
    t.add("ladder", overWall(ladderArt(1, 2, 2), 1), P3, allT(TLadder));
    {
        Canvas c(32, 32, 1);
        c.vline(16, 0, 12, 2);
        for (int y = 13; y < 21; ++y) {
            // The shade widens one pixel per side each row, from half 3 (x 13 to 18) at row 13 to
            // half 10 (x 6 to 25) at row 20.
            int half = (y - 13) + 3;
            c.hline(16 - half, 15 + half, y, 2);
            c.set(16 - half - 1, y, 0);
            c.set(16 + half, y, 0);
        }
        c.hline(5, 26, 21, 0);
        c.ellipse(16, 23, 5, 2.5, 3);
        // Glow dots on rows 26, 28 and 30, 3 apart, within a span that narrows by one pixel per
        // side per row; y & 2 shifts rows 26 and 30 by two.
        for (int y = 26; y < 32; y += 2)
            for (int x = 8 + (y - 26); x < 24 - (y - 26); x += 3) c.set(x + (y & 2), y, 3);
        t.add("lamp", overWall(c, 1), P3, E);
    }
    {
        Canvas c(32, 32, 1);
        for (int y = 0; y < 32; ++y) {
            // Each 8-row period has five link rows (yy 0 to 4) with side pixels at x 14 and 17,
            // and three rows where a two-pixel bar at x 15 and 16 joins the next link.
            int yy = y & 7;
            if (yy < 5) {
                c.set(14, y, 2);
                c.set(17, y, 2);
                if (yy == 0 || yy == 4) c.hline(14, 17, y, 2);
                c.set(15, y, 0);
                c.set(16, y, 0);
            } else {
                c.hline(15, 16, y, 2);
            }
        }
        t.add("chain", overWall(c, 1), P3, E);
    }
    t.add("spikes", overWall(spikesArt(1, 3, 2), 1), P3, {TEmpty, TSpikes, TSpikes, TSolid});
    {
        // Conveyor belt with rollers; the belt runs right.
        Canvas c(32, 32, 1);
        c.rect(0, 0, 32, 3, 2);
        // Dark marks every 4 pixels on the belt; rollers sit at x 4.5, 12.5, 20.5 and 28.5 in the
        // dark band of rows 3 to 12.
        for (int x = 0; x < 32; x += 4) c.set(x, 1, 0);
        c.rect(0, 3, 32, 10, 0);
        for (int x = 4; x < 32; x += 8) {
            c.disc(x + 0.5, 8, 4, 2);
            c.disc(x + 0.5, 8, 1.5, 0);
        }
        c.rect(0, 13, 32, 2, 2);
        c.hline(0, 31, 15, 0);
        t.add("conveyor", overWall(c, 1), P3, {TConveyorR, TConveyorR, TEmpty, TEmpty});
    }
    {
        // Two blocks tall: plank seams at x 2, 9, 16 and 23, a light diagonal, and a dark 3x3
        // handle at (24, 32).
        Canvas c(32, 64, 2);
        c.frame(0, 0, 32, 64, 0);
        c.frame(1, 1, 30, 62, 3);
        for (int x = 2; x < 30; x += 7) c.vline(x, 2, 61, 0);
        c.line(2, 2, 29, 61, 3);
        c.rect(24, 32, 3, 3, 0);
        t.addSliced("door", c, P0, allT(TDoor));
    }
    {
        Canvas c(32, 32);
        brickFill(c, 0, 0, 32, 32, 2, 0, 0, 3);
        // Registered as breakable in all four bands.
        t.add("brick", c, P2, allT(TBreakable));
    }
    return t;
}

}  // namespace demo
