// render: a screen, a whole stage or a level's world map as a PNG.

#include <stb_image_write.h>

#include <cstdint>
#include <vector>

#include "cli/commands.h"
#include "model/classes_romdata.h"
#include "render/Renderer.h"
#include "render/stage_sheet.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"

namespace {

// Palette colours carry alpha 0; a PNG viewer would take that as transparent.
void WritePNG(const TBitmap32& picture, const std::string& path) {
    const int w = picture.Width(), h = picture.Height();
    // Four bytes per pixel. The size is computed in size_t so that the width times height product
    // is not limited by int.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        // Pixel i lies in row i / w and column i % w. For example, with w = 256, i = 300 is row 1,
        // column 44.
        const TColor32 px = picture.Row(static_cast<int>(i / w))[i % w];
        // Red is taken from bits 16 to 23, green from bits 8 to 15 and blue from bits 0 to 7. Each
        // cast keeps only the low byte of the shifted value.
        rgba[4 * i] = static_cast<uint8_t>(px >> 16);
        rgba[4 * i + 1] = static_cast<uint8_t>(px >> 8);
        rgba[4 * i + 2] = static_cast<uint8_t>(px);
        rgba[4 * i + 3] = 0xFF;
    }
    std::vector<uint8_t> png;
    // stb calls this with each chunk of encoded output. The chunks are gathered in png so that the
    // file is written in one step by WriteFileAtomically.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    if (!stbi_write_png_to_func(append, &png, w, h, 4, rgba.data(), w * 4)) throw EditorError("cannot encode the picture as PNG");
    WriteFileAtomically(path, png);
}

// Turns a 1-based option value into a 0-based index. An absent option throws UsageError, and a
// value outside 1..count throws EditorError. For example, --level 3 with count 4 returns 2, and
// --level 5 throws.
int CountedFrom1(const TCliArgs& args, const std::string& name, int count, const std::string& what) {
    if (!args.Has(name)) throw UsageError("render needs " + name + " N");
    const int n = args.Number(name, 0);
    if (n < 1 || n > count)
        throw EditorError(what + " " + std::to_string(n) + " does not exist (there " + (count == 1 ? "is " : "are ") +
                          std::to_string(count) + ")");
    return n - 1;
}

}  // namespace

int CmdRender(const TCliArgs& args) {
    const std::string& romPath = args.Positional(1, "ROM");
    const auto out = args.Get("-o");
    if (!out) throw UsageError("render needs -o OUT.png");
    const bool world = args.Has("--world");
    // Comparing world with Has("--stage") rejects both the case where neither is given and the
    // case where both are given.
    if (world == args.Has("--stage")) throw UsageError("render needs either --stage N or --world");
    if (args.Has("--screen") && args.Has("--all")) throw UsageError("--screen and --all exclude each other");
    if (world && (args.Has("--screen") || args.Has("--all") || args.Has("--no-markers")))
        throw UsageError("--world takes no --screen, --all or --no-markers");
    CheckOutputFolder(*out);

    auto rom = args.OpenModel(romPath);
    if (auto palette = args.Get("--palette"))
        rom->LoadPaletteFile(*palette);
    else
        rom->LoadDefaultPalette();

    // The level is checked before LoadObjects, so a bad --level fails without that load.
    const int level = CountedFrom1(args, "--level", rom->Levels.Count(), "level");
    rom->LoadObjects();
    TRenderer renderer(*rom);
    TBitmap32 picture;
    if (world) {
        DrawWholeWorld(renderer, level, picture);
    } else {
        const int stage = CountedFrom1(args, "--stage", rom->Level(level).Stages.Count(), "stage");
        const TMarkerOptions markers{static_cast<uint8_t>(args.Has("--no-markers") ? 0 : 3), 0, 255};
        if (args.Has("--all")) {
            DrawWholeStage(renderer, level, stage, markers, picture);
        } else {
            const int screens = rom->Stage(level, stage).ScreenCount();
            // --screen counts from 0, unlike --level and --stage, and defaults to screen 0 when it
            // is absent.
            const int screen = args.Number("--screen", 0);
            if (screen < 0 || screen >= screens)
                throw EditorError("screen " + std::to_string(screen) + " does not exist (the stage has " + std::to_string(screens) +
                                  " screens, counted from 0)");
            // A single screen is drawn into a fixed 256 by 192 picture. The whole-stage and world
            // paths size the picture themselves.
            picture.SetSize(256, 192);
            renderer.DrawScreen(picture, {level, stage, screen}, markers);
        }
    }
    WritePNG(picture, *out);
    return 0;
}
