// Reading a level folder back: every file is read and checked against the ROM before anything is
// changed, and every refusal names the file and the place.

#include "levels/level_text_import.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <tuple>
#include <type_traits>

#include "levels/chr_png.h"
#include "levels/level_text.h"
#include "levels/level_text_format.h"
#include "model/IniFile.h"

namespace {

// Shows an offset as "$" and upper-case hexadecimal without padding: 0x1C010 gives "$1C010".
std::string Dollar(long long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "$%llX", v);
    return buf;
}

// Shows zero-based places one-based: {1, -1} gives "level 2", {1, 0} gives "level 2 stage 1".
std::string PlaceName(TPlace p) {
    return "level " + std::to_string(p.Level + 1) + (p.Stage >= 0 ? " stage " + std::to_string(p.Stage + 1) : "");
}

const char* TableNoun(TTableKind kind) {
    switch (kind) {
    case TTableKind::Blocks: return "block table";
    case TTableKind::Rooms: return "room data";
    case TTableKind::Colours: return "palette";
    case TTableKind::Enemies: return "enemy table";
    case TTableKind::Objects: return "special-object list";
    case TTableKind::BlockTiles: return "table of block tiles";
    case TTableKind::BlockAttrs: return "table of block attributes";
    }
    return "";
}

// Reads every file of a folder into one import plan against the ROM, and changes the model only
// after every check has passed. Each planned or guarded byte carries an index into sources_, the
// place in the folder that set it, so any refusal can name that place. The member functions depend
// on the order Run calls them in: stage settings update tables_, and the later table checks read
// that state.
class TImporter {
public:
    TImporter(TROMData& rom, const TLevelTextFiles& files) : rom_(rom), img_(rom.Image()), files_(files), tables_(rom) {}

    TLevelTextImport Run() {
        Classify();
        // Every stage's settings go before any table. They write the folder's rooms, background
        // page and palette into tables_' stage states, which Colours, PageShown and the room
        // checks then read as the folder leaves them.
        for (auto& [place, file] : stageFiles_) StageSettings(place, file);
        // Levels and then their stages, in ROM order, so for a list several stages share, the file
        // met first in this order is the one SharedList lets decide.
        for (int l = 0; l < rom_.Levels.Count(); ++l) {
            if (auto it = levelFiles_.find(l); it != levelFiles_.end()) LevelTables(l, it->second);
            for (int s = 0; s < rom_.Levels[l].Stages.Count(); ++s)
                if (auto it = stageFiles_.find({l, s}); it != stageFiles_.end()) StageTables({l, s}, it->second);
        }
        Pages();
        // CheckChangedBlocks adds guards, so it must run before CheckGuards, and CheckGuards
        // searches planned_ in the offset order that CheckOverlaps leaves it in.
        CheckChangedBlocks();
        CheckOverlaps();
        CheckGuards();
        // The only step before applying that changes the model; it restores the lists itself when
        // it refuses.
        SetObjectLists();
        // Everything was checked; should the model still refuse a change, the image is put back whole.
        const std::vector<uint8_t> image = img_.Data();
        // The modified flag is kept beside the image copy, so a rollback also leaves the flag as
        // it was.
        const bool modified = rom_.Modified();
        try {
            ApplyImportPlan(rom_, tables_, plan_, counts_);
        } catch (...) {
            // Writes back every byte of the copy and restores the object lists captured in
            // SetObjectLists; the caller then gets the same exception with the ROM as it was
            // before Run.
            for (size_t i = 0; i < image.size(); ++i) rom_.Image().WriteByte(static_cast<TOffset>(i), image[i]);
            rom_.SetModified(modified);
            rom_.RestoreObjects(objectsBefore_);
            throw;
        }
        // The lines and total come from counts_, filled by SharedList here and passed to
        // ApplyImportPlan.
        report_.Changes = counts_.Lines();
        report_.Total = counts_.Total();
        return std::move(report_);
    }

private:
    // A folder file's name beside its parsed JSON. TNodes keep a pointer to Name and a reference
    // to Json, so a TFile must outlive every node made from it; the maps hold them for the whole
    // run.
    struct TFile {
        std::string Name;
        TJson Json;
    };

    // ---------------------------------------------------------------- the files

    TJson Parse(const std::string& name) const {
        // at() throws for an unknown name, but callers pass only names taken from files_ or
        // checked with count. A JSON error comes back with the file name in front.
        const std::vector<uint8_t>& bytes = files_.at(name);
        try {
            return ParseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        } catch (const TJsonError& e) {
            throw EditorError(name + ": " + e.what());
        }
    }

    void Classify() {
        // The format first: a folder of another format is refused as such, not file by file.
        if (!files_.count("project.json")) throw EditorError("project.json: missing; a level folder begins with it (it gives the format)");
        Project(TFile{"project.json", Parse("project.json")});
        // Every other name must parse as a folder name. Pages must exist in the ROM; level and
        // stage numbers, one-based in names, must lie within the data file's counts before they
        // become zero-based keys: "level-3/stage-2.json" becomes TPlace{2, 1}. Level and stage 0
        // cannot occur, as Decimal refuses a leading zero, so Levels[Level - 1] stays in range.
        const int levels = rom_.Levels.Count();
        using K = TFolderName::TKind;
        for (const auto& [name, bytes] : files_) {
            const std::optional<TFolderName> parsed = ParseFolderName(name);
            if (!parsed)
                throw EditorError(name + ": not a file of a level folder (project.json, level-N/level.json, level-N/stage-M.json, "
                                         "chr/page-XX.png)");
            // project.json was already read above.
            if (parsed->Kind == K::Project) continue;
            if (parsed->Kind == K::Page) {
                if (!img_.PatternPageExists(parsed->Page))
                    throw EditorError(name + ": the ROM has no pattern page $" + HexByte(parsed->Page) + " (it has " +
                                      std::to_string(img_.PatternPageCount()) + ")");
                pageFiles_[parsed->Page] = name;
                continue;
            }
            if (parsed->Level > levels)
                throw EditorError(name + ": there is no level " + std::to_string(parsed->Level) + ": the data file gives " + std::to_string(levels));
            const int stages = rom_.Levels[parsed->Level - 1].Stages.Count();
            if (parsed->Kind == K::Stage && parsed->Stage > stages)
                throw EditorError(name + ": level " + std::to_string(parsed->Level) + " has no stage " + std::to_string(parsed->Stage) + ": it has " +
                                  std::to_string(stages));
            if (parsed->Kind == K::Stage)
                stageFiles_.emplace(TPlace{parsed->Level - 1, parsed->Stage - 1}, TFile{name, Parse(name)});
            else
                levelFiles_.emplace(parsed->Level - 1, TFile{name, Parse(name)});
        }
    }

    // The format, and the ROM and data file the folder was exported from: a folder of another ROM's
    // layout would put its bytes in the wrong places, another data file may only name the same tables.
    void Project(const TFile& file) {
        const TNode root(file.Json, file.Name);
        root.ExpectObject({"format", "rom", "data_file"});
        const std::optional<TNode> format = root.Member("format");
        if (!format) root.Fail("no \"format\": it says how the folder is written");
        // Only format 1 and the current LevelTextFormat are read; the bound 1 << 30 only keeps the
        // number inside int for the comparison.
        const int v = format->Int(0, 1 << 30);
        if (v != 1 && v != LevelTextFormat)
            format->Fail(std::to_string(v) + " is not a format this Quillborn reads (it reads 1 and " + std::to_string(LevelTextFormat) + ")");
        // From here on, format_ decides how Code, Codes, ChangedCode and CodeText read and show
        // codes in every other file, which is why project.json is read before any of them.
        format_ = v;
        if (const auto rom = root.Member("rom")) {
            rom->ExpectObject({"size", "prg_banks", "chr_banks", "mapper", "mapper_name", "diskdude", "valid"});
            // Each key given under "rom" must equal this ROM's value; absent keys are skipped, and
            // mapper_name, diskdude and valid are allowed but never compared.
            for (const auto& [key, what, value] : {std::tuple<const char*, const char*, long long>{"size", "bytes", rom_.FileSize()},
                                                   {"prg_banks", "PRG banks", rom_.PRGCount()},
                                                   {"chr_banks", "CHR banks", rom_.CHRCount()},
                                                   {"mapper", "as its mapper", rom_.MapperNumber()}}) {
                const auto n = rom->Member(key);
                if (!n) continue;
                const int given = n->Int(0, 1 << 30);
                if (given == value) continue;
                // The mapper is shown as "mapper 4"; the other values as number then unit, as in
                // "16 PRG banks".
                const bool mapper = std::string(key) == "mapper";
                n->Fail("the folder was exported from a ROM with " + (mapper ? std::string("mapper ") + std::to_string(given) : std::to_string(given) + " " + what) +
                        "; this ROM has " + (mapper ? "mapper " + std::to_string(value) : std::to_string(value) + " " + what));
            }
        }
        if (const auto data = root.Member("data_file")) {
            // Only the file name of the data file is compared, not its folder, and a difference
            // adds a warning to the report instead of refusing the folder.
            const std::string ours = std::filesystem::path(rom_.DataFileName).filename().string();
            if (data->String() != ours)
                report_.Warnings.push_back(data->Where() + ": the folder was exported with the data file \"" + data->String() + "\"; this import uses \"" +
                                           ours + "\"");
        }
    }

    // ---------------------------------------------------------------- numbers in either format

    // A code: format 1 wrote it as a decimal number, format 2 as two hexadecimal digits in a string.
    int Code(const TNode& n) const { return format_ == 1 ? n.Int(0, 255) : n.Code(); }
    // A run of codes: format 1 a list of numbers, format 2 one string.
    std::vector<uint8_t> Codes(const TNode& n, size_t count, const char* what) const {
        // In format 1 the run must be a list of exactly count numbers; Array checks the length
        // before any item is read, and each item must lie from 0 to 255.
        if (format_ != 1) return n.HexBytes(count, what);
        n.Array(count, what);
        std::vector<uint8_t> out;
        for (size_t i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(n.Item(i).Int(0, 255)));
        return out;
    }
    // A code as a message shows it: as the folder's format writes it.
    std::string CodeText(int v) const { return format_ == 1 ? std::to_string(v) : "$" + HexByte(v); }
    // A code that, when it differs from current, must lie from lo to hi. Values the ROM holds already
    // are taken as they are, whatever the range the editor offers for new ones.
    int ChangedCode(const TNode& n, int current, int lo, int hi, const std::string& range) const {
        // Format 1 accepts any int here, so only the comparison with current limits the value.
        // With current 7 and a range of 0 to 5, a 7 passes while a 6 is refused with the range
        // text.
        const int v = format_ == 1 ? n.Int(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()) : n.Code();
        if (v != current && (v < lo || v > hi)) n.Fail(CodeText(v) + " is not " + range);
        return v;
    }

    // ---------------------------------------------------------------- planned bytes

    int Source(std::string where) {
        // Returns the new entry's index; planned bytes, guards and changed blocks hold these
        // indices, and messages look the place up in sources_.
        sources_.push_back(std::move(where));
        return static_cast<int>(sources_.size()) - 1;
    }
    // A byte the folder sets. One that changes must lie in the ROM; two places that set one byte to
    // different values are refused together, once every file is read.
    void Plan(TOffset at, uint8_t value, int source) {
        // A byte outside the image is not planned: it passes only when it equals what ReadByte
        // gives there, and otherwise the refusal names its source and where the ROM ends.
        if (img_.InRange(at)) {
            planned_.push_back({at, value, source});
        } else if (value != img_.ReadByte(at)) {
            throw EditorError(sources_[static_cast<size_t>(source)] + ": the byte at " + Dollar(at) + " lies outside the ROM (which ends at " +
                              Dollar(img_.Size()) + ")");
        }
    }
    // Plans the bytes one by one under one source, so a conflict is reported at the first byte
    // that differs.
    void Plan(TOffset at, const uint8_t* values, size_t count, int source) {
        for (size_t i = 0; i < count; ++i) Plan(at + static_cast<TOffset>(i), values[i], source);
    }

    void CheckOverlaps() {
        // stable_sort keeps the planning order among equal offsets, so for a conflict b is the
        // later place and is named first, a the earlier. Comparing neighbours is enough: all plans
        // for one offset lie together, and if any two of them differ, some adjacent pair does.
        std::stable_sort(planned_.begin(), planned_.end(), [](const TPlanned& a, const TPlanned& b) { return a.At < b.At; });
        for (size_t i = 1; i < planned_.size(); ++i) {
            const TPlanned &a = planned_[i - 1], &b = planned_[i];
            // Equal values at one offset pass: two tables laid over the same bytes may agree.
            if (a.At == b.At && a.Value != b.Value)
                throw EditorError(sources_[static_cast<size_t>(b.Source)] + ": sets the byte at " + Dollar(b.At) + " to $" + HexByte(b.Value) +
                                  ", but " + sources_[static_cast<size_t>(a.Source)] + " sets it to $" + HexByte(a.Value) +
                                  ": the two give one table of the ROM differently");
        }
    }

    // A change a rule refuses where it is given, unless the folder makes it through another table where
    // it is an edit: a data file may lay two tables over the same bytes (a stage showing a room past the
    // room data), and an export then shows one edit in both places. Sources are the places that plan
    // the guarded bytes themselves, which do not excuse them.
    struct TRun {
        // A run of values compared with the ROM from At on; Guard copies the bytes that differ, so
        // Values needs to live only through that call.
        TOffset At;
        const uint8_t* Values;
        size_t Count;
    };
    // Keeps only bytes that differ from the current image, each with source -1. A run the ROM
    // already holds adds no guard, so giving an unchanged value is never refused.
    void Guard(std::vector<int> sources, std::string refusal, std::initializer_list<TRun> runs) {
        TGuard g{std::move(sources), std::move(refusal), {}};
        for (const TRun& r : runs)
            for (size_t i = 0; i < r.Count; ++i)
                if (const TOffset o = r.At + static_cast<TOffset>(i); r.Values[i] != img_.ReadByte(o)) g.Changes.push_back({o, r.Values[i], -1});
        if (!g.Changes.empty()) guards_.push_back(std::move(g));
    }

    // After CheckOverlaps: the planned bytes in order, one value each.
    void CheckGuards() const {
        // A guarded change passes when some planned byte at its offset sets the same value from a
        // source outside every guard's sources. So a byte guarded for one reason still passes if
        // another table, not itself guarded, plans that same value there. The first guard with a
        // change made nowhere else throws its refusal.
        std::vector<int> guarded;
        for (const TGuard& g : guards_) guarded.insert(guarded.end(), g.Sources.begin(), g.Sources.end());
        std::sort(guarded.begin(), guarded.end());
        auto madeElsewhere = [&](const TPlanned& change) {
            auto it = std::lower_bound(planned_.begin(), planned_.end(), change.At, [](const TPlanned& p, TOffset at) { return p.At < at; });
            for (; it != planned_.end() && it->At == change.At; ++it)
                if (it->Value == change.Value && !std::binary_search(guarded.begin(), guarded.end(), it->Source)) return true;
            return false;
        };
        for (const TGuard& g : guards_)
            if (!std::all_of(g.Changes.begin(), g.Changes.end(), madeElsewhere)) throw EditorError(g.Refusal);
    }

    // ---------------------------------------------------------------- stages: settings

    static void OneOf(const TNode& root, const char* key) {
        // Present in both forms, the "_from" member is the one named in the refusal.
        const std::string from = std::string(key) + "_from";
        if (root.Json().Find(key) && root.Json().Find(from)) root.Member(from.c_str())->Fail(std::string("give either ") + key + " or " + from + ", not both");
    }

    // The stages whose byte (or bytes) at the field's offset are this stage's: what the folder sets for
    // one, the others show too.
    std::vector<TLevelTables::TStageState*> StatesReading(TOffset TSideScrLevel::*field, const TSideScrLevel& stage) {
        // Matches stages by the ROM offset their field holds, not by the byte there: every stage
        // whose field names the same offset as this stage's is returned, this stage included. The
        // pointers lead into tables_' states.
        std::vector<TLevelTables::TStageState*> out;
        for (int l = 0; l < rom_.Levels.Count(); ++l)
            for (int s = 0; s < rom_.Levels[l].Stages.Count(); ++s)
                if (rom_.Levels[l].Stages[s].*field == stage.*field) out.push_back(&tables_.State(l, s));
        return out;
    }

    // Some stage has the page as its background page, as the folder leaves them.
    bool PageShown(int page) const {
        // Reads the states as StageSettings left them, so a background page changed by the folder
        // counts and the ROM's former one no longer does.
        for (int l = 0; l < rom_.Levels.Count(); ++l)
            for (int s = 0; s < rom_.Levels[l].Stages.Count(); ++s)
                if (tables_.State(l, s).BGPage == page) return true;
        return false;
    }

    void StageSettings(TPlace place, const TFile& file) {
        const TNode root(file.Json, file.Name);
        root.ExpectObject({"width", "height", "rooms", "bg_page", "spr_page", "palette", "sprite_changes", "colours", "colours_from",
                           "enemies", "enemies_from", "objects", "objects_from", "blocks", "blocks_from", "block_tiles_from", "block_attrs_from"});
        for (const char* key : {"colours", "enemies", "objects", "blocks"}) OneOf(root, key);
        BlockParts(root);
        const TSideScrLevel& st = rom_.Levels[place.Level].Stages[place.Stage];
        auto source = [&](const TNode& n) { return Source(n.Where()); };
        // The grid size may be given but only repeated: a value equal to the ROM's passes, any
        // other number is refused, and leaving it out is fine.
        for (const auto& [key, value] : {std::pair<const char*, int>{"width", st.Width()}, {"height", st.Height()}})
            if (const auto n = root.Member(key); n && n->Int(0, 255) != value)
                n->Fail(std::to_string(n->Json().IntValue()) + " differs from the ROM's " + std::to_string(value) +
                        ": the size of a stage's grid is not editable");

        // Each stage file gets one plan entry, even one that gives no settings.
        TImportPlan::Stage& out = plan_.Stages.emplace_back();
        out.Place = place;
        // A place inside a run of codes: format 1 numbered its items, format 2 writes them in one string.
        auto sourceAt = [&](const TNode& n, int k) { return Source(n.Where() + "[" + std::to_string(k) + "]"); };
        if (const auto n = root.Member("rooms")) {
            // One code per screen. Each code is also copied into every stage sharing this scroll
            // data, up to that stage's own screen count, and planned at ScrollData + 2 + k: with
            // ScrollData at $9000, screen 3's room goes to $9005.
            const std::vector<uint8_t> rooms = Codes(*n, static_cast<size_t>(st.ScreenCount()), "rooms");
            const auto same = StatesReading(&TSideScrLevel::ScrollData, st);
            out.Rooms = rooms;
            for (int k = 0; k < st.ScreenCount(); ++k) {
                const uint8_t room = rooms[static_cast<size_t>(k)];
                for (TLevelTables::TStageState* other : same)
                    if (static_cast<size_t>(k) < other->Rooms.size()) other->Rooms[static_cast<size_t>(k)] = room;
                Plan(st.ScrollData + 2 + k, room, sourceAt(*n, k));
            }
        }
        // With no pattern pages hi becomes -1, so any changed page is refused with the "it has
        // none" text, while the page the stage already has still passes ChangedCode.
        const std::string pages = img_.PatternPageCount() > 0 ? "a pattern page of this ROM ($00 to $" + HexByte(img_.PatternPageCount() - 1) + ")"
                                                              : "a pattern page of this ROM (it has none)";
        if (const auto n = root.Member("bg_page")) {
            out.BGPage = static_cast<uint8_t>(ChangedCode(*n, st.GetBGPatternTable(), 0, img_.PatternPageCount() - 1, pages));
            // Stages sharing the pattern-table entry take the new background page too, so
            // PageShown sees it; the sprite page, planned at the next byte, goes into no state.
            for (TLevelTables::TStageState* other : StatesReading(&TSideScrLevel::PatTableEntry, st)) other->BGPage = *out.BGPage;
            Plan(st.PatTableEntry, *out.BGPage, source(*n));
        }
        if (const auto n = root.Member("spr_page")) {
            out.SprPage = static_cast<uint8_t>(ChangedCode(*n, st.GetSprPatternTable(), 0, img_.PatternPageCount() - 1, pages));
            Plan(st.PatTableEntry + 1, *out.SprPage, source(*n));
        }
        if (const auto n = root.Member("palette")) {
            out.Palette = static_cast<uint8_t>(ChangedCode(*n, st.GetPaletteIndex(), 0, StagePaletteCount - 1,
                                                           "a palette number ($00 to $" + HexByte(StagePaletteCount - 1) + ")"));
            // Stages sharing the palette entry take the new number, and Colours later compares
            // with it.
            for (TLevelTables::TStageState* other : StatesReading(&TSideScrLevel::PaletteEntry, st)) other->Palette = *out.Palette;
            Plan(st.PaletteEntry, *out.Palette, source(*n));
        }
        if (const auto n = root.Member("sprite_changes")) {
            const std::vector<uint8_t> changes = Codes(*n, 4, "sprite changes");
            out.SpriteChanges.emplace();
            for (int k = 0; k < 4; ++k) {
                const uint8_t v = changes[static_cast<size_t>(k)];
                // A dam stage may repeat its sprite changes but not alter them; on other stages
                // any byte is planned. The refusal names the item by index in either format.
                if (st.IsDamStage && v != st.GetSpriteChange(k))
                    throw EditorError(n->Where() + "[" + std::to_string(k) + "]: the dam stage's sprite changes are not editable");
                (*out.SpriteChanges)[static_cast<size_t>(k)] = v;
                Plan(st.SpriteChangeData + k, v, sourceAt(*n, k));
            }
        }
    }

    // A block table's parts named apart: with blocks_from they would name it twice.
    static void BlockParts(const TNode& root) {
        // Either part given beside "blocks_from" is refused, naming the part.
        for (const char* part : {"block_tiles_from", "block_attrs_from"})
            if (root.Json().Find(part) && root.Json().Find("blocks_from"))
                root.Member(part)->Fail("give either blocks_from (both parts of the block table) or " + std::string(part) + ", not both");
    }

    // ---------------------------------------------------------------- shared tables

    // A "..._from" names the place that writes the table; it must use the very same one.
    void Reference(const TNode& node, TTableKind kind, TPlace here) {
        // Reads a place that may name a stage (stage -1 names the level) and checks it exists. The
        // named place must have a table of this kind, and the same one as this file's place;
        // nothing is planned, a "_from" only states that they share it.
        const TPlaceRef ref = ReadPlaceRef(node, true);
        if (ref.Level >= rom_.Levels.Count())
            node.Fail("there is no level " + std::to_string(ref.Level + 1) + ": the data file gives " + std::to_string(rom_.Levels.Count()));
        if (ref.Stage >= rom_.Levels[ref.Level].Stages.Count())
            node.Fail("level " + std::to_string(ref.Level + 1) + " has no stage " + std::to_string(ref.Stage + 1));
        const TPlace there{ref.Level, ref.Stage};
        const auto mine = tables_.Key(kind, here), theirs = tables_.Key(kind, there);
        if (!theirs) node.Fail(PlaceName(there) + " gives no " + TableNoun(kind));
        if (mine != theirs) node.Fail(PlaceName(there) + " uses another " + TableNoun(kind) + " than this " + (here.Stage < 0 ? "level" : "stage"));
    }

    // Some stage that uses the list is not glitched, so the editor can change it there.
    template <typename List>
    bool EditableSomewhere(std::shared_ptr<List> TSideScrLevel::*member, const List* list) const {
        // Lists are compared by address, so only stages holding this very list count, and one
        // unglitched stage among them is enough.
        for (const auto& level : rom_.Levels)
            for (const auto& stage : level->Stages)
                if (((*stage).*member).get() == list && !stage->Glitched) return true;
        return false;
    }

    // A list that several stages may share: the first file that gives it decides, the others must agree.
    template <typename T, typename List>
    void SharedList(std::map<List*, TImportPlan::List<T>>& lists, List* list, std::vector<T> items, const TNode& node, TPlace here,
                    const char* noun, bool editable, const char* glitchedWhat) {
        // The map is keyed by the list's address. The first file to give a shared list fills its
        // entry and is counted; each later one must give exactly the same items, or it is refused
        // naming the first file.
        auto [it, fresh] = lists.try_emplace(list);
        if (!fresh) {
            if (it->second.Items != items)
                node.Fail("differs from the " + std::string(noun) + " " + PlaceFile(it->second.First) + " gives, and the two stages share one " +
                          TableNoun(std::is_same_v<T, TEnemy> ? TTableKind::Enemies : TTableKind::Objects));
            return;
        }
        std::vector<T> current;
        for (const auto& item : *list) current.push_back(*item);
        // Items added, removed, or changed in place.
        const size_t common = std::min(items.size(), current.size());
        int differ = static_cast<int>(std::max(items.size(), current.size()) - common);
        for (size_t i = 0; i < common; ++i) differ += !(items[i] == current[i]);
        // The entry is stored even when unchanged, so a later file sharing the list is still held
        // to it.
        it->second = {std::move(items), here, false};
        it->second.Changed = differ > 0;
        if (!it->second.Changed) return;
        counts_.Add(here, std::is_same_v<T, TEnemy> ? "enemy" : "object", differ);
        // Refused only when the list changes and no stage using it is unglitched; an unchanged
        // list on a glitched stage passes.
        if (!editable) node.Fail(std::string("the stage is glitched: Quillborn does not ") + glitchedWhat);
        // Only changed enemy lists are noted; SetObjectLists names the first of them in its
        // refusal.
        if constexpr (std::is_same_v<T, TEnemy>) changedEnemies_.push_back(here);
    }

    void Enemies(const TNode& node, TPlace here) {
        const TSideScrLevel& st = rom_.Levels[here.Level].Stages[here.Stage];
        // The table has the screens of the largest stage that uses it.
        int screens = 0;
        for (const auto& level : rom_.Levels)
            for (const auto& stage : level->Stages)
                if (stage->Enemies == st.Enemies) screens = std::max(screens, stage->ScreenCount());
        std::vector<TEnemy> items;
        // A table that no stage gives screens accepts only an empty list. Otherwise screens run
        // from 0 to the largest count less one: a table shared by stages of 3 and 5 screens allows
        // 0 to 4.
        if (screens == 0 && !node.Array().empty()) node.Fail("the stage has no screens to put enemies on");
        for (size_t i = 0; i < node.Array().size(); ++i) {
            const TNode e = node.Item(i);
            e.ExpectObject({"screen", "x", "y", "flags"});
            auto field = [&](const char* key) {
                const auto f = e.Member(key);
                if (!f) e.Fail(std::string("no \"") + key + "\"");
                return *f;
            };
            const int screen = field("screen").Int(0, std::max(screens - 1, 0));
            const int x = field("x").Int(0, 254), y = field("y").Int(-16, 239), flags = Code(field("flags"));
            items.emplace_back(x, y, static_cast<uint8_t>(flags), screen);
        }
        SharedList(plan_.Enemies, st.Enemies.get(), std::move(items), node, here, "enemies",
                   EditableSomewhere(&TSideScrLevel::Enemies, st.Enemies.get()), "move, add or delete its enemies");
    }

    void Objects(const TNode& node, TPlace here) {
        const TSideScrLevel& st = rom_.Levels[here.Level].Stages[here.Stage];
        const size_t count = static_cast<size_t>(st.SpecObjs->Count());
        // Objects keep their count; a different length is refused before any item is read.
        if (node.Array().size() != count)
            node.Fail(std::to_string(node.Json().Items().size()) + " objects where the stage has " + std::to_string(count) +
                      ": special objects are changed in place, not added or removed");
        // Each object's eight bytes are planned at list + 8 × i as screen, kind, x, y + 16 and the
        // four extra bytes, so a y of -16 is stored as 0 and 239 as 255.
        const TOffset list = img_.ReadPointer(st.SpecObjPointer, 0, 0x8000);
        std::vector<TSpecObj> items;
        for (size_t i = 0; i < count; ++i) {
            const TNode o = node.Item(i);
            o.ExpectObject({"screen", "kind", "x", "y", "extra"});
            auto field = [&](const char* key) {
                const auto f = o.Member(key);
                if (!f) o.Fail(std::string("no \"") + key + "\"");
                return *f;
            };
            TSpecObj& obj = items.emplace_back();
            obj.Screen = static_cast<uint8_t>(field("screen").Int(0, 255));
            obj.Kind = static_cast<uint8_t>(Code(field("kind")));
            obj.SetX(field("x").Int(0, 255));
            obj.SetY(field("y").Int(-16, 239));
            const std::vector<uint8_t> extra = Codes(field("extra"), 4, "bytes");
            std::copy(extra.begin(), extra.end(), obj.Extra.begin());
            const uint8_t bytes[8] = {obj.Screen, obj.Kind, static_cast<uint8_t>(obj.X()), static_cast<uint8_t>(obj.Y() + 16),
                                      obj.Extra[0], obj.Extra[1], obj.Extra[2], obj.Extra[3]};
            Plan(list + 8 * static_cast<TOffset>(i), bytes, 8, Source(o.Where()));
        }
        SharedList(plan_.Objects, st.SpecObjs.get(), std::move(items), node, here, "objects",
                   EditableSomewhere(&TSideScrLevel::SpecObjs, st.SpecObjs.get()), "move or change its special objects");
    }

    void Colours(const TNode& node, TPlace here) {
        // For a non-object this gives the "expected an object" refusal; the single key is the
        // palette number, its value the four sub-palettes.
        if (!node.Json().Is(TJson::TKind::Object)) node.ExpectObject({});
        const auto& members = node.Json().Members();
        if (members.size() != 1) node.Fail("expected one palette number with its four sub-palettes, as in {\"01\": [\"0F 21 11 01\", ...]}");
        const TNode colours = node.Member(members[0]);
        const std::optional<int> number = TNode::HexKey(members[0].first);
        if (!number) colours.Fail("not a palette number in hexadecimal");
        // The stage's palette number as the folder leaves it, since StageSettings ran first.
        const uint8_t own = tables_.State(here.Level, here.Stage).Palette;
        const TOffset record = rom_.PaletteRecord(static_cast<uint8_t>(*number));
        // Twelve bytes: three stored colours for each of four sub-palettes, colour 0 not being
        // stored.
        if (!img_.InRange(record, 12)) colours.Fail("the colours of palette $" + HexByte(*number) + " lie outside the ROM");
        TImportPlan::Palette& out = plan_.Palettes.emplace_back();
        out.Place = here;
        out.Number = static_cast<uint8_t>(*number);
        colours.Array(4, "sub-palettes");
        for (int sub = 0; sub < 4; ++sub) {
            const TNode item = colours.Item(static_cast<size_t>(sub));
            const std::vector<uint8_t> c = item.HexBytes(4);
            if (c[0] != 0x0F) item.Fail("colour 0 of a sub-palette is always 0F: the ROM does not store it");
            for (int e = 1; e <= 3; ++e) {
                // Colour e of sub-palette sub lies at record + 3 × sub + e - 1: sub 2, colour 1 is
                // record + 6.
                const TOffset at = record + 3 * sub + e - 1;
                const uint8_t v = c[static_cast<size_t>(e)];
                out.Colours[static_cast<size_t>(3 * sub + e - 1)] = v;
                // Unchanged colours pass whatever their value or palette; only a changed one must
                // be on the stage's own palette and at most 3F.
                if (v == img_.ReadByte(at)) continue;
                // A palette keyed by the number the stage had is left as it is when the stage takes another.
                if (*number != own)
                    colours.Fail("palette $" + HexByte(*number) + " is not this stage's ($" + HexByte(own) +
                                 "): a palette's colours are changed on a stage that shows it");
                if (v > 0x3F) item.Fail(HexByte(v) + " is not an NES colour (00 to 3F)");
            }
            // All three colours are planned, changed or not, so another stage giving the same
            // palette differently is caught by CheckOverlaps.
            Plan(record + 3 * sub, out.Colours.data() + 3 * sub, 3, Source(item.Where()));
        }
    }

    // Blocks of a table: the folder's (to be written), or the world map's (which must be as they are).
    void Blocks(const TNode& node, TOffset tsa, TOffset attr, std::optional<TTableKey> table) {
        // Without a table (a world map) bytes are only guarded against the ROM and nothing enters
        // the plan; with one, they are planned and checked later.
        if (!node.Json().Is(TJson::TKind::Object)) node.ExpectObject({});
        for (const auto& member : node.Json().Members()) {
            const TNode block = node.Member(member);
            const std::optional<int> b = TNode::HexKey(member.first);
            if (!b) block.Fail("not a block number in hexadecimal");
            block.ExpectObject({"tiles", "attr"});
            TImportPlan::Block out{table.value_or(TTableKey{}), *b, std::nullopt, std::nullopt};
            std::vector<int> sources;
            if (const auto tiles = block.Member("tiles")) {
                const std::vector<uint8_t> t = tiles->HexBytes(16);
                // A block's 16 tile bytes start at tsa + 16 × number, its attribute at attr +
                // number: block $1A's tiles start at tsa + 416.
                sources.push_back(Bytes(*tiles, tsa + 16LL * *b, t, !table));
                out.Tiles.emplace();
                std::copy(t.begin(), t.end(), out.Tiles->begin());
            }
            if (const auto a = block.Member("attr")) {
                const std::vector<uint8_t> v = a->HexBytes(1);
                sources.push_back(Bytes(*a, attr + *b, v, !table));
                out.Attr = v[0];
            }
            if (!table) continue;
            const TOffset entry = tsa + 16LL * *b;
            bool tilesChanged = false;
            // Only parts that differ from the ROM become changed blocks for CheckChangedBlocks;
            // the plan takes the block either way.
            for (int i = 0; out.Tiles && i < 16; ++i) tilesChanged = tilesChanged || (*out.Tiles)[static_cast<size_t>(i)] != img_.ReadByte(entry + i);
            if (tilesChanged)
                changedBlocks_.push_back({TTableKind::BlockTiles, {tsa, 0}, *b, block.Where(), entry, {out.Tiles->begin(), out.Tiles->end()}, sources});
            if (out.Attr && *out.Attr != img_.ReadByte(attr + *b))
                changedBlocks_.push_back({TTableKind::BlockAttrs, {attr, 0}, *b, block.Where(), attr + *b, {*out.Attr}, sources});
            plan_.Blocks.push_back(out);
        }
    }

    // A changed block must be one that a stage using its tiles (for a change of tiles) or its attribute
    // bytes (for a change of those) shows or offers once the folder is in, as the editor edits blocks
    // where it shows them (and so an export of the result holds it again).
    void CheckChangedBlocks() {
        // For each kind, BlockCounts gets a function giving the highest block a room uses: the
        // folder's planned room when one has this room base and number (the last such in the
        // plan), else the ROM's 48 bytes. The count it returns per table is what each changed
        // block's number is held to.
        if (changedBlocks_.empty()) return;
        std::map<TTableKind, std::map<TTableKey, int>> counts;
        for (TTableKind kind : {TTableKind::BlockTiles, TTableKind::BlockAttrs})
            counts[kind] = tables_.BlockCounts(
                [&](TOffset base, uint8_t room) {
                    const TImportPlan::Room* given = nullptr;
                    for (const TImportPlan::Room& r : plan_.Rooms)
                        if (r.Number == room && rom_.RoomBaseOf(rom_.Levels[r.Level]) == base) given = &r;
                    int highest = 0;
                    for (int i = 0; i < 48; ++i)
                        highest = std::max<int>(highest, given ? given->Blocks[static_cast<size_t>(i)] : img_.ReadByte(base + 48LL * room + i));
                    return highest;
                },
                kind);
        for (const TChangedBlock& b : changedBlocks_) {
            const auto it = counts[b.Kind].find(b.Table);
            const int count = it == counts[b.Kind].end() ? 0 : it->second;
            // A block below the count passes at once; a higher one is guarded, so it still passes
            // when another, unguarded table sets the same bytes.
            if (b.Number < count) continue;
            const int picker = tables_.PickerCount(b.Table, b.Kind);
            const std::string users = b.Kind == TTableKind::BlockTiles ? "its tiles" : "its attribute bytes";
            // With count within the picker's reach the refusal says max_tiles: count $30 and
            // picker $40 give "offer blocks $00 to $2F". A larger count gets the "shows or offers"
            // wording.
            const std::string refusal =
                count <= picker ? b.Where + ": block $" + HexByte(b.Number) + " is past max_tiles: the stages that use " + users + " offer blocks $00 to $" +
                                      HexByte(std::max(count - 1, 0)) + " and show no higher one once the folder is in, and blocks are edited where a stage offers them"
                                : b.Where + ": no stage that uses " + users + " shows or offers block $" + HexByte(b.Number) + " once the folder is in (they reach $" +
                                      HexByte(count - 1) + "), and blocks are edited where a stage shows them";
            Guard(b.Sources, refusal, {{b.At, b.Values.data(), b.Values.size()}});
        }
    }

    // Bytes for the plan (their source returned), or, read only, bytes that must be what the ROM holds
    // (-1).
    int Bytes(const TNode& node, TOffset at, const std::vector<uint8_t>& bytes, bool readOnly) {
        if (readOnly) {
            Guard({}, node.Where() + ": differs from the ROM: Quillborn shows world maps but does not edit them", {{at, bytes.data(), bytes.size()}});
            return -1;
        }
        const int source = Source(node.Where());
        Plan(at, bytes.data(), bytes.size(), source);
        return source;
    }

    // Runs after every stage's settings. Tables given here are read first; the "_from" keys are
    // checked after, for each kind including the two block parts.
    void StageTables(TPlace place, const TFile& file) {
        const TNode root(file.Json, file.Name);
        if (const auto n = root.Member("colours")) Colours(*n, place);
        if (const auto n = root.Member("enemies")) Enemies(*n, place);
        if (const auto n = root.Member("objects")) Objects(*n, place);
        if (const auto n = root.Member("blocks")) {
            const auto key = tables_.Key(TTableKind::Blocks, place);
            // The stage's own table key gives both offsets: A for the tiles, B for the attributes.
            if (!key) n->Fail("this stage has no block table: the data file gives it no TSA or attribute table");
            Blocks(*n, key->A, key->B, key);
        }
        for (TTableKind kind : {TTableKind::Colours, TTableKind::Enemies, TTableKind::Objects, TTableKind::Blocks, TTableKind::BlockTiles,
                                TTableKind::BlockAttrs})
            if (const auto n = root.Member((std::string(TableKey(kind)) + "_from").c_str())) Reference(*n, kind, place);
    }

    // ---------------------------------------------------------------- levels

    void Rooms(const TNode& node, int l, bool world) {
        // A room's bytes start at base + 8 × rows × number, eight blocks a row: room 2 starts at
        // base + 16 × rows.
        const TLevel& level = rom_.Levels[l];
        const int rows = world ? WorldRoomRows : RoomRows;
        const TOffset base = world ? level.WorldBase() : rom_.RoomBaseOf(level);
        if (!node.Json().Is(TJson::TKind::Object)) node.ExpectObject({});
        for (const auto& member : node.Json().Members()) {
            const TNode room = node.Member(member);
            const std::optional<int> r = TNode::HexKey(member.first);
            if (!r) room.Fail("not a room number in hexadecimal");
            room.Array(static_cast<size_t>(rows), "rows");
            const TOffset at = base + 8LL * rows * *r;
            // A world room must be one a screen of the map shows, and its rows are only compared
            // with the ROM, through Bytes in read-only mode.
            if (world) {
                bool shown = false;
                for (int k = 0; k < level.WorldWidth() * level.WorldHeight(); ++k) shown = shown || level.GetWorldRoom(k) == *r;
                if (!shown) room.Fail("no screen of the world map shows room $" + HexByte(*r));
                for (int w = 0; w < rows; ++w) Bytes(room.Item(static_cast<size_t>(w)), at + 8 * w, room.Item(static_cast<size_t>(w)).HexBytes(8), true);
                continue;
            }
            // Level rooms are planned whole, row by row, each row its own source, and the stages
            // showing the room decide which changed blocks are allowed.
            const std::vector<TPlace> showing = tables_.StagesShowing(l, static_cast<uint8_t>(*r));
            TImportPlan::Room& out = plan_.Rooms.emplace_back();
            out.Level = l;
            out.Number = static_cast<uint8_t>(*r);
            std::vector<int> sources;
            int paintable = -1;  // found once, at the first changed block
            for (int w = 0; w < rows; ++w) {
                const TNode row = room.Item(static_cast<size_t>(w));
                const std::vector<uint8_t> blocks = row.HexBytes(8);
                std::copy(blocks.begin(), blocks.end(), out.Blocks.begin() + 8 * w);
                sources.push_back(Source(row.Where()));
                Plan(at + 8 * w, blocks.data(), 8, sources.back());
                if (showing.empty()) continue;
                for (int c = 0; c < 8; ++c) {
                    const uint8_t v = blocks[static_cast<size_t>(c)];
                    if (v == img_.ReadByte(at + 8 * w + c)) continue;
                    // Asked only once, and only when a block actually changes.
                    if (paintable < 0) paintable = tables_.PaintableBlocks(l, static_cast<uint8_t>(*r));
                    // A changed block below paintable passes; one at or past it is guarded alone,
                    // under its row's source.
                    if (v < paintable) continue;
                    int picker = 0;
                    // picker is the largest PickerReach + 1 among the stages showing the room;
                    // when paintable is within it, the refusal blames max_tiles.
                    for (const TPlace& p : showing) picker = std::max(picker, PickerReach(rom_, p.Level, p.Stage) + 1);
                    const std::string upTo = "$00 to $" + HexByte(std::max(paintable - 1, 0));
                    Guard({sources.back()},
                          row.Where() + ": block $" + HexByte(v) +
                              (paintable <= picker ? " is past max_tiles: the stages showing this room offer blocks " + upTo
                                                   : " is past the blocks the stages showing this room show or offer (" + upTo + ")"),
                          {{at + 8 * w + c, &blocks[static_cast<size_t>(c)], 1}});
                }
            }
            const TRun whole{at, out.Blocks.data(), out.Blocks.size()};
            // An unshown room, or one only glitched stages show, has all its rows guarded
            // together; as Guard keeps only bytes that differ, giving such a room unchanged
            // passes.
            if (showing.empty())
                Guard(sources, room.Where() + ": no screen of a stage shows room $" + HexByte(*r) +
                                   ", so it cannot be painted (a stage's \"rooms\" lists the rooms it shows)", {whole});
            else if (std::all_of(showing.begin(), showing.end(), [&](TPlace p) { return rom_.Levels[p.Level].Stages[p.Stage].Glitched; }))
                Guard(sources, room.Where() + ": only glitched stages show this room, and Quillborn does not paint on them", {whole});
        }
    }

    void Solidity(const TNode& node) {
        if (!node.Json().Is(TJson::TKind::Object)) node.ExpectObject({});
        for (const auto& member : node.Json().Members()) {
            const TNode table = node.Member(member);
            const std::optional<int> page = TNode::HexKey(member.first);
            if (!page) table.Fail("not a pattern page in hexadecimal");
            TSolidityList current;
            // Only pages the ROM holds a readable solidity table for can be given.
            if (rom_.ReadSolidityOf(*page, current) != TSolidityRead::Ok) table.Fail("page $" + HexByte(*page) + " has no solidity table");
            const size_t count = static_cast<size_t>(current.Count());
            if (table.Array().size() != count)
                table.Fail(std::to_string(table.Json().Items().size()) + " entries where the table has " + std::to_string(count) +
                           ": a solidity table keeps its length");
            TImportPlan::Solidity& out = plan_.SolidityTables.emplace_back();
            out.Page = *page;
            const TOffset at = rom_.SolidityTableOffset(*page);
            for (size_t i = 0; i < count; ++i) {
                const TNode entry = table.Item(i);
                const std::vector<uint8_t> pair = entry.HexBytes(2);
                // The last entry's first byte must be FF whatever the ROM holds.
                if (i + 1 == count && pair[0] != 0xFF) entry.Fail("the last entry must be up to FF");
                // A changed entry needs some stage, as the folder leaves it, showing this page as
                // its background; unchanged entries pass. Every entry is planned two bytes at a
                // time at the table's offset + 2 × i.
                if ((pair[0] != current[static_cast<int>(i)].UpToTile || pair[1] != current[static_cast<int>(i)].TileType) && !PageShown(*page))
                    entry.Fail("no stage has page $" + HexByte(*page) + " as its background, and solidity is edited on a stage's background page");
                out.Entries.emplace_back(pair[0], pair[1]);
                Plan(at + 2 * static_cast<TOffset>(i), pair.data(), 2, Source(entry.Where()));
            }
        }
    }

    void World(const TNode& node, const TLevel& level, int l) {
        // Every part of a world map is only compared: numbers must equal the ROM's, screens must
        // list the same rooms, and rooms and blocks go through read-only guards, which let a
        // change through only where another table plans the same bytes.
        if (!level.HasWorldMap()) node.Fail("this level has no world map");
        node.ExpectObject({"width", "height", "screens", "palette", "pattern_page", "rooms", "blocks"});
        const std::string readOnly = ": Quillborn shows world maps but does not edit them";
        for (const auto& [key, value] : {std::pair<const char*, int>{"width", level.WorldWidth()}, {"height", level.WorldHeight()}})
            if (const auto n = node.Member(key); n && n->Int(0, 255) != value)
                n->Fail(std::to_string(n->Json().IntValue()) + " differs from the ROM's " + std::to_string(value) + readOnly);
        for (const auto& [key, value] : {std::pair<const char*, int>{"palette", level.WorldPaletteNumber()}, {"pattern_page", level.WorldPatternPage()}})
            if (const auto n = node.Member(key))
                if (const int v = Code(*n); v != value) n->Fail(CodeText(v) + " differs from the ROM's " + CodeText(value) + readOnly);
        if (const auto n = node.Member("screens")) {
            const int screens = level.WorldWidth() * level.WorldHeight();
            const std::vector<uint8_t> rooms = Codes(*n, static_cast<size_t>(screens), "screens");
            for (int k = 0; k < screens; ++k)
                if (rooms[static_cast<size_t>(k)] != level.GetWorldRoom(k))
                    throw EditorError(n->Where() + "[" + std::to_string(k) + "]: " + CodeText(rooms[static_cast<size_t>(k)]) + " differs from the ROM's " +
                                      CodeText(level.GetWorldRoom(k)) + readOnly);
        }
        if (const auto n = node.Member("rooms")) Rooms(*n, l, true);
        if (const auto n = node.Member("blocks")) Blocks(*n, level.WorldTSA(), level.WorldAttr(), std::nullopt);
    }

    void LevelTables(int l, const TFile& file) {
        const TLevel& level = rom_.Levels[l];
        const TNode root(file.Json, file.Name);
        root.ExpectObject({"max_tiles", "rooms", "rooms_from", "blocks", "blocks_from", "block_tiles_from", "block_attrs_from", "solidity",
                           "solidity_from", "world"});
        for (const char* key : {"rooms", "blocks"}) OneOf(root, key);
        BlockParts(root);
        // max_tiles may be given but must equal the data file's value.
        if (const auto n = root.Member("max_tiles"))
            if (const int v = Code(*n); v != level.MaxTiles)
                n->Fail(CodeText(v) + " differs from the data file's MaxTiles (" + CodeText(level.MaxTiles) + "): an import does not change the data file");
        if (const auto n = root.Member("rooms")) Rooms(*n, l, false);
        if (const auto n = root.Member("blocks")) {
            // {l, -1} asks for the level's own block table.
            const auto key = tables_.Key(TTableKind::Blocks, {l, -1});
            if (!key) n->Fail("no stage of this level takes its blocks from a table of the level's own");
            Blocks(*n, key->A, key->B, key);
        }
        for (TTableKind kind : {TTableKind::Rooms, TTableKind::Blocks, TTableKind::BlockTiles, TTableKind::BlockAttrs})
            if (const auto n = root.Member((std::string(TableKey(kind)) + "_from").c_str())) Reference(*n, kind, {l, -1});
        if (const auto n = root.Member("solidity")) Solidity(*n);
        // Checked only for form: each key a page number and each value a level that exists.
        // Nothing is planned and, unlike Reference, no table keys are compared.
        if (const auto n = root.Member("solidity_from")) {
            if (!n->Json().Is(TJson::TKind::Object)) n->ExpectObject({});
            for (const auto& member : n->Json().Members()) {
                const TNode ref = n->Member(member);
                if (!TNode::HexKey(member.first)) ref.Fail("not a pattern page in hexadecimal");
                if (const TPlaceRef r = ReadPlaceRef(ref, false); r.Level >= rom_.Levels.Count())
                    ref.Fail("there is no level " + std::to_string(r.Level + 1));
            }
        }
        if (const auto n = root.Member("world")) World(*n, level, l);
    }

    // ---------------------------------------------------------------- pattern pages and object lists

    void Pages() {
        // Each PNG is read into a 4096-byte page and compared with the ROM's; identical pages are
        // skipped. A changed page needs a stage, as the folder leaves it, with that background
        // page; it goes to plan_.Pages, outside planned_, so it takes no part in overlap or guard
        // checks.
        TPatternBuffer current{};
        for (const auto& [page, name] : pageFiles_) {
            const std::array<uint8_t, 4096> bytes = PatternPageFromPNG(files_.at(name), name);
            img_.ReadPatternPage(page, current.data());
            if (std::equal(bytes.begin(), bytes.end(), current.begin())) continue;
            if (!PageShown(page))
                throw EditorError(name + ": no stage has page $" + HexByte(page) + " as its background, and tiles are edited on a stage's background page");
            plan_.Pages[page] = bytes;
        }
    }

    // The object lists live in the model: set them, then see whether the enemies still fit.
    void SetObjectLists() {
        // objectsBefore_ keeps the captured lists for Run's rollback if applying fails; before
        // refers to the same capture.
        const TObjectState& before = objectsBefore_ = rom_.CaptureObjects();
        const int enemiesBefore = rom_.EnemyCount();
        for (auto& [list, given] : plan_.Enemies) {
            // Enemy lists are rebuilt from scratch; object lists keep their length and are
            // overwritten item by item, which Objects ensured by refusing another count.
            list->Clear();
            for (const TEnemy& e : given.Items) list->Emplace(e);
        }
        for (auto& [list, given] : plan_.Objects)
            for (size_t i = 0; i < given.Items.size(); ++i) (*list)[static_cast<int>(i)] = given.Items[i];
        // Without changed enemies no enemy check is made.
        if (changedEnemies_.empty()) return;
        const std::string where = PlaceFile(changedEnemies_.front()) + ": enemies: ";
        const int after = rom_.EnemyCount();
        std::string refusal;
        // The total is enforced only when it grows: with TotalEnemies 100 and 105 before, 104
        // after passes but 106 is refused. Only then is the enemy space checked.
        if (after > rom_.TotalEnemies && after > enemiesBefore)
            refusal = where + "the stages hold " + std::to_string(after) + " enemies in all, more than the data file's TotalEnemies (" +
                      std::to_string(rom_.TotalEnemies) + ")";
        else if (const std::string space = rom_.EnemySpaceError(); !space.empty())
            refusal = where + space;
        if (refusal.empty()) return;
        // Restored here because Run's own rollback covers only ApplyImportPlan.
        rom_.RestoreObjects(before);
        throw EditorError(refusal);
    }

    // A byte the folder sets, with the index in sources_ of the place that set it; in a guard,
    // Source is -1.
    struct TPlanned {
        TOffset At;
        uint8_t Value;
        int Source;
    };
    // One part of a changed block: its tiles or its attribute byte.
    struct TChangedBlock {
        TTableKind Kind;
        TTableKey Table;
        int Number;
        std::string Where;
        TOffset At;
        std::vector<uint8_t> Values;
        std::vector<int> Sources;
    };
    // A refusal that holds unless every byte in Changes is also set, to the same value, from a
    // source not among any guard's Sources.
    struct TGuard {
        std::vector<int> Sources;
        std::string Refusal;
        std::vector<TPlanned> Changes;
    };

    TROMData& rom_;
    const TiNESImage& img_;
    const TLevelTextFiles& files_;
    // Table keys and per-stage state, updated as stage settings are read.
    TLevelTables tables_;
    TImportPlan plan_;
    std::map<int, TFile> levelFiles_;
    std::map<TPlace, TFile> stageFiles_;
    std::map<int, std::string> pageFiles_;
    // The places in the folder, indexed by the sources in planned_, guards and changed blocks.
    std::vector<std::string> sources_;
    std::vector<TPlanned> planned_;
    std::vector<TPlace> changedEnemies_;
    std::vector<TChangedBlock> changedBlocks_;
    std::vector<TGuard> guards_;
    TObjectState objectsBefore_;
    // Stays at the current format until project.json gives one.
    int format_ = LevelTextFormat;
    TChangeCounts counts_;
    TLevelTextImport report_;
};

}  // namespace

TLevelTextImport ImportLevelText(TROMData& rom, const TLevelTextFiles& files) {
    // The object lists are read once; the tables are told apart by them.
    rom.LoadObjects();
    // Each call builds a fresh importer, so no plan or source list carries over between imports.
    return TImporter(rom, files).Run();
}
