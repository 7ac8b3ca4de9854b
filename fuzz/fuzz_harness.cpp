/*
 * Fuzzes the ROM model with one input that carries data-file text and a ROM image together.
 * SplitModelFuzzInput and MakeModelFuzzInput pack and unpack that input in opposite directions.
 * RunModelFuzzInput writes the ROM part to a temporary folder kept per process and opens it with
 * the text as its data file. Exercise then reads, draws, edits, records, checks and saves over a
 * bounded number of levels, stages and screens, and the edited model is diffed against a fresh
 * open of the same file. An EditorError counts as a refused file; anything else that escapes, or a
 * crash, is what the fuzzer reports.
 */
#include "fuzz/fuzz_harness.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "diff/diff.h"
#include "diff/diff_report.h"
#include "model/classes_romdata.h"
#include "render/Renderer.h"
#include "render/map_views.h"
#include "rom/Errors.h"
#include "model/check.h"

namespace {

}  // namespace

// Splits the input the way the seeds are made: text up to a single backslash, then the ROM.
void SplitModelFuzzInput(const uint8_t* data, size_t size, std::string& text, std::vector<uint8_t>& rom) {
    size_t i = 0;
    for (; i < size; ++i) {
        if (data[i] != '\\') {
            text.push_back(static_cast<char>(data[i]));
            continue;
        }
        if (i + 1 < size && data[i + 1] == '\\') {
            text.push_back('\\');
            ++i;
            continue;
        }
        i += 2;  // the backslash and the byte after it end the text
        break;
    }
    if (i < size) rom.assign(data + i, data + size);
}

namespace {

const std::string& WorkDir() {
    // This is made once per process; the pid in the name keeps parallel fuzzer workers out of each
    // other's files.
    static const std::string dir = [] {
        std::string d = (std::filesystem::temp_directory_path() / ("quillborn-fuzz-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void Exercise(TROMData& rom) {
    rom.IsValidROM();
    rom.LoadDefaultPalette();
    // The caps (6 levels, 6 world screens, 4 stages, 4 screens) bound the time each input takes,
    // however large the ROM claims to be.
    const int levels = std::min(rom.Levels.Count(), 6);
    TBitmap32 page(128, 128), strip(32, 256), screen(256, 256);
    TRenderer draw(rom);
    bool objects = true;
    try {
        rom.LoadObjects();
    } catch (const EditorError&) {
        objects = false;  // the rest still runs on a model without object lists
    }
    // When the object lists did not load, this whole loop is skipped, but the capture, restore,
    // check and save after it still run.
    for (int l = 0; objects && l < levels; ++l) {
        TLevel& level = rom.Level(l);
        if (level.HasWorldMap()) {
            const int worldScreens = std::min(level.WorldWidth() * level.WorldHeight(), 6);
            for (int s = 0; s < worldScreens; ++s) {
                draw.DrawWorldScreen(screen, l, s);
                ComposeWorldView(draw, l, s, {true, 0xFFFFFFFFu}, screen);
            }
            draw.DrawWorldTileStrip(strip, l, 250);
            ComposeWorldPicker(draw, l, {250, 255, 255, 0xFFFF0000u, 0xFF00FF00u, true}, strip);
            TRenderer::DrawPatternPage(rom, page, rom.ReadPalette(level.WorldPaletteNumber()), 2, 0, level.WorldPatternPage());
        }
        const int stages = std::min(level.Stages.Count(), 4);
        for (int st = 0; st < stages; ++st) {
            TSideScrLevel& stage = level.Stages[st];
            const int screens = std::min(stage.ScreenCount(), 4);
            // Screen 0 is visited even when a stage reports no screens.
            for (int s = 0; s < std::max(screens, 1); ++s) {
                const TScreenRef at{l, st, s};
                const uint8_t b = rom.GetBlock(at, 7, 5);
                // Writes back the value just read, so the setter runs on every screen visited.
                rom.SetBlock(at, 7, 5, b);
                rom.EnemyAt(at, 10, 10);
                rom.SpecObjAt(at, 10, 10);
                draw.DrawScreen(screen, at, {3, s % 5, static_cast<uint8_t>(s % 2 ? 255 : 128)});
                ComposeStageView(draw, at, {3, 4, 200, {true, 0xFF808080u}}, screen);
            }
            ComposeTilePicker(draw, l, st, {250, 251, 251, 0xFFFF0000u, 0xFF00FF00u, true}, strip);
            draw.DrawTileStrip(strip, l, st, 250);
            const TPaletteBuffer colours = rom.StagePalette(l, st);
            TRenderer::DrawPatternPage(rom, page, colours, 1, 0, stage.GetBGPatternTable());
            // Only stages of at most 64 screens get a whole map, which keeps the bitmap's size
            // bounded.
            if (stage.ScreenCount() <= 64) {
                TBitmap32 map(16 * stage.Width(), 16 * stage.Height());
                TRenderer::DrawLevelMap(stage, map);
            }
            draw.ForgetBlocks();
            draw.RenderBlock(l, st, 255);
            rom.SetTSATile(l, st, 255, 3, 0x12, 3);
            rom.CycleAttribute(l, st, 255, 1, 1);
            // Adding and then deleting the last enemy runs both paths; the second add leaves the
            // stage one enemy longer whenever it succeeds.
            if (rom.AddEnemy({l, st, 0})) rom.DeleteEnemy(l, st, stage.Enemies->Count() - 1);
            rom.AddEnemy({l, st, 0});
            TTileGrid grid;
            rom.ReadTile(stage.GetBGPatternTable(), 255, grid);
            // Toggles the low two bits of one cell of tile 255, then writes the tile back.
            grid.At(7, 7) ^= 3;
            rom.WriteTile(stage.GetBGPatternTable(), 255, grid);
            TPaletteBuffer odd = rom.ReadPalette(0xFF);
            TROMData::SetPaletteEntry(odd, 3, 3, 0x7F);
            rom.WritePalette(stage.GetPaletteIndex(), odd);
            rom.EnemyTypeFor(stage.GetSprPatternTable(), 7);
            rom.EnemyTypeFor(0xFF, 0xFF);
            TRenderer::DrawPatternPage(rom, page, colours, 3, 0, stage.GetSprPatternTable());
            TRenderer::DrawPatternPage(rom, page, colours, 1, 1, 0xFF);
            TSolidityList list;
            // Solidity is written back only when it read cleanly.
            if (rom.ReadSolidityOf(stage.GetBGPatternTable(), list) == TSolidityRead::Ok) rom.WriteSolidity(stage.GetBGPatternTable(), list);
        }
    }
    // The header restore is recorded and its changes applied again, then the objects captured
    // before are put back, so recording and replay run on whatever the edits above left.
    const TObjectState state = rom.CaptureObjects();
    rom.Image().BeginRecording();
    rom.RestoreHeader();
    const auto changes = rom.Image().EndRecording();
    rom.Image().ApplyChanges(changes, true);
    rom.RestoreObjects(state);
    // Each finding is formatted and discarded; only the formatter running matters.
    for (const TFinding& finding : CheckROM(rom)) FormatFinding(finding);
    rom.PackedEnemySize();
    // The save goes to saved.nes, never over input.nes, so the second open below reads the ROM as
    // it was before the edits.
    rom.SaveROMAs(WorkDir() + "/saved.nes");
}

}  // namespace

std::vector<uint8_t> MakeModelFuzzInput(const std::string& iniText, const std::vector<uint8_t>& rom) {
    std::vector<uint8_t> out;
    for (char c : iniText) {
        out.push_back(static_cast<uint8_t>(c));
        if (c == '\\') out.push_back('\\');
    }
    out.push_back('\\');
    out.push_back('|');
    out.insert(out.end(), rom.begin(), rom.end());
    return out;
}

void RunModelFuzzInput(const uint8_t* data, size_t size) {
    std::string text;
    std::vector<uint8_t> bytes;
    SplitModelFuzzInput(data, size, text, bytes);
    // Every input overwrites the same file, opened with trunc, so a short ROM keeps no bytes of a
    // longer earlier one.
    const std::string romPath = WorkDir() + "/input.nes";
    {
        // The stream's scope closes and flushes the file before TROMData opens it.
        std::ofstream out(romPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    try {
        // The marker pictures of the Data folder, so the marker drawing runs too.
        TROMData rom(romPath, TMemINIHexFile(TIniFile::FromText(text)), QB_DATA_DIR);
        Exercise(rom);
        // Every edit above against the file as it was, through every table the data file leads to.
        TROMData before(romPath, TMemINIHexFile(TIniFile::FromText(text)), QB_DATA_DIR);
        // This load is not guarded; if it throws, the catch below ends the run.
        before.LoadObjects();
        TDiffEngine diff(before, rom);
        // Both reports are made and thrown away, so the text and JSON writers run over the whole
        // diff.
        DiffText(diff.Run());
        DiffJson(diff.Refresh(0, 0));
    } catch (const EditorError&) {
        // Refused files are fine; crashes, leaks and undefined behaviour are not.
    }
}
