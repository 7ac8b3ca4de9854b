// info, detect, dump and repack.

#include <functional>
#include "cli/console.h"
#include <sstream>

#include "cli/commands.h"
#include "model/classes_romdata.h"
#include "rom/Errors.h"
#include "files/detect.h"
#include "levels/json.h"

namespace {

// Joins the strings returned by each, with commas, inside square brackets. The first flag keeps a
// comma off the front, so an empty range gives "[]". The each callback must return text that is
// already JSON, because nothing is quoted here.
template <typename T, typename F>
std::string JsonList(const T& items, F&& each) {
    std::string out = "[";
    bool first = true;
    for (const auto& item : items) {
        if (!first) out += ",";
        first = false;
        out += each(item);
    }
    return out + "]";
}

std::string Bool(bool b) { return b ? "true" : "false"; }

// Prints the magnitude in uppercase hex after a dollar sign, with a minus in front for negative
// values. For example, 0x1F0 gives "$1F0" and -16 gives "-$10". The 24-byte buffer holds the sign,
// the dollar sign, up to sixteen hex digits and the terminator.
std::string HexOffset(long long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, v < 0 ? "-$%llX" : "$%llX", v < 0 ? -v : v);
    return buf;
}

// Collects room(0) through room(count-1) in order, and a count of zero gives an empty list. It
// serves both the room numbers and the four sprite changes, so the name fits only the first use.
std::vector<int> Rooms(int count, const std::function<int(int)>& room) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(room(i));
    return out;
}

std::string NumberList(const std::vector<int>& v) {
    return JsonList(v, [](int n) { return std::to_string(n); });
}

// Builds one stage object. "number" counts from 1, while index is the 0-based position in
// level.Stages. The room base, TSA, attribute and scroll offsets are written as plain decimal
// numbers, whereas the text dump prints them as $hex.
std::string StageJson(const TROMData& rom, const TLevel& level, int index) {
    const TSideScrLevel& s = level.Stages[index];
    std::ostringstream o;
    o << "{\"number\":" << index + 1 << ",\"width\":" << int(s.Width()) << ",\"height\":" << int(s.Height())
      << ",\"rooms\":" << NumberList(Rooms(s.ScreenCount(), [&](int i) { return s.GetRoom(i); }))
      << ",\"bg_page\":" << int(s.GetBGPatternTable()) << ",\"spr_page\":" << int(s.GetSprPatternTable())
      << ",\"palette\":" << int(s.GetPaletteIndex())
      << ",\"sprite_changes\":" << NumberList(Rooms(4, [&](int i) { return s.GetSpriteChange(i); }))
      << ",\"glitched\":" << Bool(s.Glitched) << ",\"dam\":" << Bool(s.IsDamStage) << ",\"max_tiles\":" << int(s.MaxTiles)
      << ",\"room_base\":" << rom.RoomBaseOf(level) << ",\"tsa\":" << rom.TSAOf(level, index)
      << ",\"attributes\":" << rom.AttrOf(level, index) << ",\"scroll_data\":" << s.ScrollData << ",\"enemies\":";
    // Enemies and SpecObjs are checked for null before use. A null list is written as an empty
    // array, not left out, so every stage object carries the same keys.
    std::vector<const TEnemy*> enemies;
    if (s.Enemies)
        for (const auto& e : *s.Enemies) enemies.push_back(e.get());
    o << JsonList(enemies, [](const TEnemy* e) {
        return "{\"screen\":" + std::to_string(e->Screen) + ",\"x\":" + std::to_string(e->X()) + ",\"y\":" + std::to_string(e->Y()) +
               ",\"flags\":" + std::to_string(e->Flags) + "}";
    });
    std::vector<const TSpecObj*> objects;
    if (s.SpecObjs)
        for (const auto& ob : *s.SpecObjs) objects.push_back(ob.get());
    // Each object's four Extra bytes are written as a four-number list, in order.
    o << ",\"objects\":" << JsonList(objects, [](const TSpecObj* ob) {
        return "{\"screen\":" + std::to_string(ob->Screen) + ",\"kind\":" + std::to_string(ob->Kind) +
               ",\"x\":" + std::to_string(ob->X()) + ",\"y\":" + std::to_string(ob->Y()) + ",\"extra\":" +
               NumberList({ob->Extra[0], ob->Extra[1], ob->Extra[2], ob->Extra[3]}) + "}";
    });
    o << "}";
    return o.str();
}

// Builds the whole document in memory and writes it to Out once, followed by a newline.
// mapper_name is the only string and goes through JsonQuote. Every other value is a number, a
// boolean or a list built by the helpers above.
void DumpJson(const TROMData& rom) {
    std::ostringstream o;
    o << "{\"rom\":{\"size\":" << rom.FileSize() << ",\"prg_banks\":" << rom.PRGCount() << ",\"chr_banks\":" << rom.CHRCount()
      << ",\"mapper\":" << rom.MapperNumber() << ",\"mapper_name\":" << JsonQuote(rom.MapperName())
      << ",\"diskdude\":" << Bool(rom.HasDiskDudeTag()) << ",\"valid\":" << Bool(rom.IsValidROM()) << "},\"levels\":[";
    for (int l = 0; l < rom.Levels.Count(); ++l) {
        const TLevel& level = rom.Levels[l];
        // Writes a comma before every level except the first, so the array stays valid JSON.
        if (l) o << ",";
        o << "{\"number\":" << l + 1 << ",\"has_world_map\":" << Bool(level.HasWorldMap()) << ",\"dam_stage\":" << level.DamStage
          << ",\"max_tiles\":" << int(level.MaxTiles);
        // The "world" key appears only for levels that have a world map. Its rooms list has width
        // times height entries, so a 3 by 2 map gives six.
        if (level.HasWorldMap())
            o << ",\"world\":{\"width\":" << int(level.WorldWidth()) << ",\"height\":" << int(level.WorldHeight())
              << ",\"rooms\":" << NumberList(Rooms(level.WorldWidth() * level.WorldHeight(), [&](int i) { return level.GetWorldRoom(i); }))
              << ",\"palette\":" << int(level.WorldPaletteNumber()) << ",\"pattern_page\":" << int(level.WorldPatternPage()) << "}";
        o << ",\"stages\":[";
        for (int s = 0; s < level.Stages.Count(); ++s) o << (s ? "," : "") << StageJson(rom, level, s);
        o << "]}";
    }
    o << "]}\n";
    Out << o.str();
}

// Text counterpart of DumpJson. Levels and stages are numbered from 1, so "Stage 2-3" is the third
// stage of the second level. Byte values print as $ followed by HexByte, and offsets print through
// HexOffset.
void DumpText(const TROMData& rom) {
    Out << "ROM: " << rom.ROMFileName() << "\n"
              << "  size " << rom.FileSize() << " bytes, " << rom.PRGCount() << " PRG banks, " << rom.CHRCount() << " CHR banks, mapper "
              << rom.MapperNumber() << " (" << rom.MapperName() << ")" << (rom.HasDiskDudeTag() ? ", DiskDude tag" : "")
              << (rom.IsValidROM() ? ", matches its data file" : ", does NOT match its data file's Mapper section") << "\n"
              << "Data file: " << rom.DataFileName << "\n"
              << "  enemies " << rom.EnemyCount() << " of at most " << rom.TotalEnemies << ", enemy area " << HexOffset(rom.StartEnemyData)
              << " to " << HexOffset(rom.EndEnemyData) << " (packed size " << rom.PackedEnemySize() << " bytes)\n";
    for (int l = 0; l < rom.Levels.Count(); ++l) {
        const TLevel& level = rom.Levels[l];
        Out << "Level " << l + 1 << ": " << level.Stages.Count() << " stage(s), max tiles " << int(level.MaxTiles)
                  << (level.DamStage >= 0 ? ", dam stage " + std::to_string(level.DamStage + 1) : std::string()) << "\n";
        if (level.HasWorldMap()) {
            Out << "  World map " << int(level.WorldWidth()) << "x" << int(level.WorldHeight()) << ", palette $"
                      << HexByte(level.WorldPaletteNumber()) << ", pattern page $" << HexByte(level.WorldPatternPage()) << ", rooms";
            for (int i = 0; i < level.WorldWidth() * level.WorldHeight(); ++i) Out << " " << HexByte(level.GetWorldRoom(i));
            Out << "\n";
        }
        for (int si = 0; si < level.Stages.Count(); ++si) {
            const TSideScrLevel& s = level.Stages[si];
            Out << "  Stage " << l + 1 << "-" << si + 1 << ": " << int(s.Width()) << "x" << int(s.Height()) << " screens"
                      << (s.Glitched ? ", glitched" : "") << (s.IsDamStage ? ", dam stage" : "") << ", BG page $"
                      << HexByte(s.GetBGPatternTable()) << ", sprite page $" << HexByte(s.GetSprPatternTable()) << ", palette $"
                      << HexByte(s.GetPaletteIndex()) << ", sprite changes";
            for (int k = 0; k < 4; ++k) Out << " $" << HexByte(s.GetSpriteChange(k));
            // A stage MaxTiles of 0 is left off the line entirely.
            Out << (s.MaxTiles ? ", max tiles " + std::to_string(s.MaxTiles) : std::string()) << "\n"
                      << "    rooms at " << HexOffset(rom.RoomBaseOf(level)) << ", TSA at " << HexOffset(rom.TSAOf(level, si))
                      << ", attributes at " << HexOffset(rom.AttrOf(level, si)) << ", scroll data at " << HexOffset(s.ScrollData)
                      << "\n    screens:";
            for (int i = 0; i < s.ScreenCount(); ++i) Out << " " << HexByte(s.GetRoom(i));
            Out << "\n";
            if (s.Enemies)
                for (const auto& e : *s.Enemies)
                    Out << "    enemy on screen " << e->Screen << " at (" << e->X() << ", " << e->Y() << "), flags $"
                              << HexByte(e->Flags) << ", slot " << int(e->TypeSlot()) << "\n";
            if (s.SpecObjs)
                for (const auto& ob : *s.SpecObjs)
                    Out << "    object " << rom.SpecObjNames[ob->Kind] << " on screen " << int(ob->Screen) << " at (" << ob->X()
                              << ", " << ob->Y() << "), extra " << HexByte(ob->Extra[0]) << " " << HexByte(ob->Extra[1]) << " "
                              << HexByte(ob->Extra[2]) << " " << HexByte(ob->Extra[3]) << "\n";
        }
    }
}

}  // namespace

int CmdInfo(const TCliArgs& args) {
    // Reads only the image through TiNESImage, with no data file and no model, and reports header
    // facts.
    const TiNESImage image(args.Positional(1, "ROM"));
    Out << "Mapper: " << image.MapperNumber() << " (" << image.MapperName() << ")\n"
              << "PRG banks: " << image.PRGCount() << "\n"
              << "CHR banks: " << image.CHRCount() << "\n"
              << "Size: " << image.Size() << " bytes\n"
              << "DiskDude tag: " << (image.HasDiskDudeTag() ? "yes" : "no") << "\n"
              << "iNES: " << (image.IsNESFile() ? "yes" : "no") << "\n";
    return 0;
}

int CmdDetect(const TCliArgs& args) {
    // An empty name from DetectDataFile means no data file in the folders from args.Data()
    // matched. That case becomes an EditorError, which main reports with status 2.
    const std::string name = DetectDataFile(args.Positional(1, "ROM"), args.Data());
    if (name.empty()) throw EditorError("no data file matches");
    Out << name << "\n";
    return 0;
}

int CmdDump(const TCliArgs& args) {
    auto rom = args.OpenModel(args.Positional(1, "ROM"));
    // LoadObjects runs before either dump, because both dumps read each stage's enemy and object
    // lists.
    rom->LoadObjects();
    if (args.Has("--json"))
        DumpJson(*rom);
    else
        DumpText(*rom);
    return 0;
}

int CmdRepack(const TCliArgs& args) {
    // The output folder is checked before the ROM is opened, so a bad -o fails before any loading
    // work. The model then gets its objects loaded and is written out through SaveModelAs.
    auto out = args.Get("-o");
    if (!out) throw UsageError("repack needs -o OUT");
    CheckOutputFolder(*out);
    auto rom = args.OpenModel(args.Positional(1, "ROM"));
    rom->LoadObjects();
    SaveModelAs(*rom, *out);
    return 0;
}
