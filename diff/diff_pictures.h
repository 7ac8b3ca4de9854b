#pragma once
// Pictures of a comparison, small enough to attach to an issue or a chat: every stage and world map
// where a change is placed, OLD and NEW side by side (one above the other when it is wider than tall)
// with the changes marked, and every pattern page with changed tiles, its two sheets with those tiles
// framed.
//
// Marks: cells that hold another block magenta, cells that show a redrawn block cyan, screens that show
// another room yellow; enemies and special objects framed green where added (NEW), red where removed
// (OLD), yellow where moved (OLD's place and NEW's) and orange where changed.

#include <cstdint>
#include <string>
#include <vector>

#include "diff/diff.h"
#include "rom/Bitmap32.h"

class TROMData;

struct TDiffPicture {
    std::string Name;  // "level-1-stage-2.png", "level-1-world.png", "page-0D.png"
    TBitmap32 Picture;
};

// The pictures of a result (or of a part of one), each scaled by zoom (1 to 8). A stage too large to
// draw is left out with a line in skipped. Throws EditorError when a marker picture of the Data folder
// cannot be read.
std::vector<TDiffPicture> DiffPictures(const TROMData& before, const TROMData& after, const TDiffResult& result, int zoom,
                                       std::vector<std::string>& skipped);
// The picture as a PNG file's bytes, opaque.
std::vector<uint8_t> PictureToPNG(const TBitmap32& picture);
