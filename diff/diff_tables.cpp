// One table of two models compared: each change a line in the game's terms, and the bytes looked at.

#include <bit>
#include <cstring>
#include <functional>

#include "diff/diff_tables.h"
#include "model/IniFile.h"

namespace diff_detail {

// Writes only the hex digits the value needs, after a '$'. 0x1C010 gives "$1C010" and 0 gives
// "$0". A negative value is cast to unsigned and prints as 16 digits, so -1 gives sixteen F's; the
// 24-byte buffer holds those and the '$'.
std::string Dollar(long long value) {
    static const char digits[] = "0123456789ABCDEF";
    char buf[24];
    char* p = buf + sizeof buf;
    unsigned long long v = static_cast<unsigned long long>(value);
    // The first digit is written before the loop test, so zero still yields one digit.
    for (*--p = digits[v & 15]; (v >>= 4) != 0;) *--p = digits[v & 15];
    *--p = '$';
    return std::string(p, buf + sizeof buf);
}

// Always exactly two digits from the low eight bits: 0x1A5 gives "$A5" and -1 gives "$FF".
std::string Byte(int value) {
    static const char digits[] = "0123456789ABCDEF";
    const char text[3] = {'$', digits[(value >> 4) & 15], digits[value & 15]};
    return std::string(text, 3);
}

// Level and stage are zero-based in the place and one-based in the text: Level 0, Stage 1 gives
// "level 1 stage 2". A stage is tested before the world flag.
std::string PlaceText(const TDiffPlace& p) {
    if (p.Level < 0) return "the ROM";
    const std::string level = "level " + std::to_string(p.Level + 1);
    if (p.Stage >= 0) return level + " stage " + std::to_string(p.Stage + 1);
    return p.World ? level + " world map" : level;
}

namespace {

// The noun is singular only for exactly one screen: {0, 3} gives "screens 0, 3".
std::string ScreenList(const std::vector<int>& screens) {
    std::string out = screens.size() == 1 ? "screen " : "screens ";
    for (size_t i = 0; i < screens.size(); ++i) out += (i ? ", " : "") + std::to_string(screens[i]);
    return out;
}

}  // namespace

// The other places and the suffix are built once for each value of withScreens and cached under
// that index. Users[0] becomes the change's place and every later user goes into Also. With users
// [level 1 stage 1, level 1 stage 2 on screens 0 and 1], withScreens gives " (also level 1 stage 2
// screens 0, 1)", and without it " (also level 1 stage 2)" with the copied uses' screens cleared.
// With no users, a whole-ROM table, the change is left unplaced.
void TPlacer::Place(TDifference& d, bool withScreens) {
    if (t_.Users.empty()) return;
    const size_t k = withScreens ? 1 : 0;
    if (!ready_[k]) {
        ready_[k] = true;
        std::string also;
        for (size_t i = 1; i < t_.Users.size(); ++i) {
            also_[k].push_back(t_.Users[i]);
            if (!withScreens) also_[k].back().Screens.clear();
            also += (also.empty() ? "" : "; ") + PlaceText(t_.Users[i].Place);
            if (withScreens && !t_.Users[i].Screens.empty()) also += " " + ScreenList(t_.Users[i].Screens);
        }
        if (!also.empty()) suffix_[k] = " (also " + also + ")";
    }
    d.Place = t_.Users[0].Place;
    if (withScreens) d.Screens = t_.Users[0].Screens;
    d.Also = also_[k];
    // Each call appends the suffix again, so each change goes through Place once.
    d.Text += suffix_[k];
}

// A key without a stage is its name alone. An entry appends its stage: "Level5TSAStart entry 1". A
// stage key prefixes it: Stage 1 and "TSA" give "Stage1TSA". The stage number is written as
// stored, with no +1.
std::string TSlot::Text() const {
    if (Stage < 0) return Name;
    return Entry ? std::string(Name) + " entry " + std::to_string(Stage) : "Stage" + std::to_string(Stage) + Name;
}

// Only the low byte picks the entry. A name is shown only when it differs from the default list at
// the same index; otherwise, or past the list's end, code 0x0A and noun "type" give "type $0A".
std::string Named(const TNameList& names, int code, const char* noun) {
    static const TNameList defaults = DefaultNameList();
    const size_t i = static_cast<size_t>(code & 0xFF);
    if (i < names.size() && names[i] != defaults[i]) return names[i];
    return std::string(noun) + " " + Byte(code);
}

namespace {

// Two Byte texts, with the second '$' dropped: 0x1234 gives "$1234".
std::string Word(int v) { return Byte(v >> 8) + Byte(v & 0xFF).substr(1); }
std::string FromTo(int a, int b) { return Byte(a) + " to " + Byte(b); }

// A change of one value; the caller adds what it is about.
TDifference ValueChange(TDiffKind kind, int before, int after, std::string text) {
    TDifference d;
    d.Kind = kind;
    d.Old = before;
    d.New = after;
    d.Text = std::move(text);
    return d;
}

// Compares one table of two models. Run picks the comparison from the table kind. Each comparison
// records the bytes it read in out_.Covered and passes its changes through Add, which places them.
// Enemies and objects are compared elsewhere, and their result is returned as it is.
class TComparer {
public:
    TComparer(const TROMData& a, const TROMData& b, const TTableUse& t) : a_(a), b_(b), ia_(a.Image()), ib_(b.Image()), t_(t), placer_(t) {}

    TCompared Run() {
        switch (t_.Id.Table) {
        case TTable::Header: Header(); break;
        case TTable::Screens: Screens(false); break;
        case TTable::WorldScreens: Screens(true); break;
        case TTable::Room: Room(RoomRows); break;
        case TTable::WorldRoom: Room(WorldRoomRows); break;
        case TTable::Blocks:
        case TTable::WorldBlocks: Blocks(); break;
        case TTable::Page: Page(); break;
        case TTable::Palette: Palette(); break;
        case TTable::Solidity: Solidity(); break;
        case TTable::Enemies: return CompareEnemies(a_, b_, t_);
        case TTable::Objects: return CompareObjects(a_, b_, t_);
        case TTable::Settings: Settings(); break;
        case TTable::WorldSettings: WorldSettings(); break;
        case TTable::SpriteChanges: SpriteChanges(); break;
        case TTable::EnemyTypes: EnemyTypes(); break;
        case TTable::Pointers:
            for (const TSlot& s : t_.Slots) Pointer("pointer " + s.Text(), s.Before, s.After);
            break;
        }
        // out_ is moved out, so each comparer runs once; Compare builds a new one for every table.
        return std::move(out_);
    }

private:
    // Clips a span to the image: at -2 with length 4 records (0, 2), and a span wholly outside the
    // image records nothing.
    static void Span(const TiNESImage& img, std::vector<std::pair<TOffset, TOffset>>& spans, TOffset at, TOffset length) {
        const TOffset from = std::max<TOffset>(at, 0), to = std::min(at + length, img.Size());
        if (to > from) spans.emplace_back(from, to - from);
    }
    void CoverBefore(TOffset at, TOffset length) { Span(ia_, out_.Covered.Before, at, length); }
    void CoverAfter(TOffset at, TOffset length) { Span(ib_, out_.Covered.After, at, length); }
    void Cover(TOffset before, TOffset after, TOffset length) {
        CoverBefore(before, length);
        CoverAfter(after, length);
    }
    // Screens the change names itself (a screen change) stay; otherwise a cell takes its room's screens.
    void Add(TDifference d, bool withScreens = false) {
        std::vector<int> own = std::move(d.Screens);
        placer_.Place(d, withScreens);
        if (!own.empty()) d.Screens = std::move(own);
        out_.Changes.push_back(std::move(d));
    }
    // Only for tables read through a stage; t_.Level and t_.Stage index the model's lists.
    const TSideScrLevel& StageA() const { return a_.Levels[t_.Level].Stages[t_.Stage]; }
    const TSideScrLevel& StageB() const { return b_.Levels[t_.Level].Stages[t_.Stage]; }

    // A pointer as the CPU reads it, compared as two bytes.
    void Pointer(const std::string& name, TOffset before, TOffset after) {
        Cover(before, after, 2);
        // Low byte first: bytes $10 $C0 read as $C010.
        const int va = ia_.ReadByte(before) | ia_.ReadByte(before + 1) << 8, vb = ib_.ReadByte(after) | ib_.ReadByte(after + 1) << 8;
        if (va == vb) return;
        TDifference d = ValueChange(TDiffKind::Pointer, va, vb, name + " at " + Dollar(before) + ": " + Word(va) + " to " + Word(vb));
        // Offset is OLD's position; NEW's may differ.
        d.Offset = before;
        Add(std::move(d));
    }

    void Header() {
        Cover(0, 0, iNESHeaderSize);
        for (int i = 0; i < iNESHeaderSize; ++i) {
            const int va = ia_.ReadByte(i), vb = ib_.ReadByte(i);
            if (va == vb) continue;
            TDifference d = ValueChange(TDiffKind::Header, va, vb, "header byte " + std::to_string(i) + ": " + FromTo(va, vb));
            d.Index = i;
            d.Offset = i;
            Add(std::move(d));
        }
    }

    // The grid is either a stage's or the level's world map. width × height room bytes plus two
    // are covered from the scroll data. A size change is one change with no screen. Every index up
    // to the larger count is then tested: shared screens are compared, and extra ones are added or
    // removed. Going from 3x1 to 2x2 compares screens 0 to 2 and adds screen 3.
    void Screens(bool world) {
        int wa, ha, wb, hb;
        std::function<int(int)> roomA, roomB;
        TOffset scrollA, scrollB;
        if (world) {
            const TLevel& la = a_.Levels[t_.Level];
            const TLevel& lb = b_.Levels[t_.Level];
            wa = la.WorldWidth(), ha = la.WorldHeight(), wb = lb.WorldWidth(), hb = lb.WorldHeight();
            roomA = [p = &la](int k) { return p->GetWorldRoom(k); };
            roomB = [p = &lb](int k) { return p->GetWorldRoom(k); };
            scrollA = la.WorldScrollData, scrollB = lb.WorldScrollData;
        } else {
            const TSideScrLevel& sa = StageA();
            const TSideScrLevel& sb = StageB();
            wa = sa.Width(), ha = sa.Height(), wb = sb.Width(), hb = sb.Height();
            roomA = [p = &sa](int k) { return p->GetRoom(k); };
            roomB = [p = &sb](int k) { return p->GetRoom(k); };
            scrollA = sa.ScrollData, scrollB = sb.ScrollData;
        }
        const int na = wa * ha, nb = wb * hb;
        CoverBefore(scrollA, 2 + na);
        CoverAfter(scrollB, 2 + nb);
        if (wa != wb || ha != hb) {
            TDifference d;
            d.Kind = TDiffKind::Screen;
            d.Text = "grid " + std::to_string(wa) + "x" + std::to_string(ha) + " to " + std::to_string(wb) + "x" + std::to_string(hb) +
                     " screens";
            Add(std::move(d));
        }
        for (int k = 0; k < std::max(na, nb); ++k) {
            TDifference d;
            d.Kind = TDiffKind::Screen;
            d.Screens = {k};
            const std::string screen = "screen " + std::to_string(k);
            if (k < na && k < nb) {
                d.Old = roomA(k), d.New = roomB(k);
                if (d.Old == d.New) continue;
                d.Text = screen + ": room " + FromTo(d.Old, d.New);
            } else if (k < nb) {
                d.New = roomB(k);
                d.Text = screen + " added: room " + Byte(d.New);
            } else {
                d.Old = roomA(k);
                d.Text = screen + " removed: room " + Byte(d.Old);
            }
            // Placed with screens, though the screen {k} set above is kept by Add.
            Add(std::move(d), true);
        }
    }

    // Id.A and Id.B are the table's starts in OLD and NEW, and Id.C is the room. A room is
    // RoomColumns × rows bytes, row by row, and room n starts n room-sizes in. Byte RoomColumns +
    // 2 is cell (2,1).
    void Room(int rows) {
        const int size = RoomColumns * rows, room = static_cast<int>(t_.Id.C);
        const TOffset atA = t_.Id.A + static_cast<TOffset>(size) * room, atB = t_.Id.B + static_cast<TOffset>(size) * room;
        Cover(atA, atB, size);
        // The first user's screens go into each cell's text, as in "on screens 0, 3".
        const std::string shown = t_.Users.empty() || t_.Users[0].Screens.empty() ? "" : " on " + ScreenList(t_.Users[0].Screens);
        for (int i = 0; i < size; ++i) {
            const int va = ia_.ReadByte(atA + i), vb = ib_.ReadByte(atB + i);
            if (va == vb) continue;
            const int col = i % RoomColumns, row = i / RoomColumns;
            TDifference d = ValueChange(TDiffKind::Cell, va, vb,
                                        "room " + Byte(room) + " cell (" + std::to_string(col) + "," + std::to_string(row) + ")" + shown +
                                            ": block " + FromTo(va, vb));
            d.Room = room;
            d.Col = col;
            d.Row = row;
            Add(std::move(d), true);
        }
    }

    // Unlike Room, Id.A and Id.B here are OLD's tile and attribute tables, and Id.C and Id.D are
    // NEW's. Each block has 16 tile bytes read as a 4x4 square row by row, so byte 5 is tile
    // (1,1), plus one attribute byte. Each block yields one change that joins both parts. Old and
    // New are set only when the attribute differs, e.g. "block $03: tile (1,0) $20 to $21;
    // attribute $00 to $01".
    void Blocks() {
        const TOffset tsaA = t_.Id.A, attrA = t_.Id.B, tsaB = t_.Id.C, attrB = t_.Id.D;
        const int count = t_.Count;
        Cover(tsaA, tsaB, 16LL * count);
        Cover(attrA, attrB, count);
        for (int block = 0; block < count; ++block) {
            std::string tiles;
            for (int i = 0; i < 16; ++i) {
                const int va = ia_.ReadByte(tsaA + 16LL * block + i), vb = ib_.ReadByte(tsaB + 16LL * block + i);
                if (va != vb)
                    tiles += (tiles.empty() ? "" : ", ") + std::string("tile (") + std::to_string(i % 4) + "," + std::to_string(i / 4) +
                             ") " + FromTo(va, vb);
            }
            const int aa = ia_.ReadByte(attrA + block), ab = ib_.ReadByte(attrB + block);
            if (tiles.empty() && aa == ab) continue;
            TDifference d;
            d.Kind = TDiffKind::Block;
            d.Block = block;
            if (aa != ab) d.Old = aa, d.New = ab;
            d.Text = "block " + Byte(block) + ": " + tiles + (tiles.empty() || aa == ab ? "" : "; ") +
                     (aa == ab ? "" : "attribute " + FromTo(aa, ab));
            Add(std::move(d));
        }
    }

    void Page() {
        const int page = static_cast<int>(t_.Id.A);
        // Coverage is only recorded on a side whose image has the page.
        if (ia_.PatternPageExists(page)) CoverBefore(ia_.PatternPageOffset(page), PatternPageSize);
        if (ib_.PatternPageExists(page)) CoverAfter(ib_.PatternPageOffset(page), PatternPageSize);
        // Straight from the images; a page past a ROM's pages reads as blank tiles.
        TPatternBuffer pa, pb;
        const uint8_t* a = PageBytes(ia_, page, pa);
        const uint8_t* b = PageBytes(ib_, page, pb);
        for (int tile = 0; tile < 256; ++tile) {
            const uint8_t* ta = a + 16 * tile;
            const uint8_t* tb = b + 16 * tile;
            if (std::memcmp(ta, tb, 16) == 0) continue;
            int pixels = 0;
            // A tile is 16 bytes, and row r has one plane bit in byte r and the other in byte 8 +
            // r. A pixel counts once if either plane differs: xors of $01 and $02 on a row OR to
            // $03, which is 2 pixels.
            for (int r = 0; r < 8; ++r) pixels += std::popcount(static_cast<unsigned>((ta[r] ^ tb[r]) | (ta[8 + r] ^ tb[8 + r])));
            TDifference d;
            d.Kind = TDiffKind::Tile;
            d.Page = page;
            d.Tile = tile;
            d.Pixels = pixels;
            d.Text = "page " + Byte(page) + " tile " + Byte(tile) + ": " + std::to_string(pixels) + (pixels == 1 ? " pixel" : " pixels") +
                     (t_.Users.empty() ? " (no stage shows the page)" : "");
            Add(std::move(d));
        }
    }

    // An existing page points straight into the image. Otherwise the page is read into buffer,
    // which must outlive the pointer; in Page, pa and pb last through the loop.
    static const uint8_t* PageBytes(const TiNESImage& img, int page, TPatternBuffer& buffer) {
        if (img.PatternPageExists(page)) return img.Data().data() + img.PatternPageOffset(page);
        img.ReadPatternPage(page, buffer.data());
        return buffer.data();
    }

    // The palette's pointer is compared first, then its 12-byte record. The record holds four
    // sub-palettes of three colours, and colour e (1 to 3) of sub-palette s is byte 3s + e - 1:
    // sub 2 colour 1 is byte 6.
    void Palette() {
        const int number = static_cast<int>(t_.Id.A);
        const std::string name = "palette " + Byte(number);
        Pointer("pointer of " + name, a_.PalettePointers + 2LL * number, b_.PalettePointers + 2LL * number);
        const TOffset ra = a_.PaletteRecord(static_cast<uint8_t>(number)), rb = b_.PaletteRecord(static_cast<uint8_t>(number));
        Cover(ra, rb, 12);
        for (int sub = 0; sub < 4; ++sub)
            for (int e = 1; e <= 3; ++e) {
                const int va = ia_.ReadByte(ra + 3 * sub + e - 1), vb = ib_.ReadByte(rb + 3 * sub + e - 1);
                if (va == vb) continue;
                TDifference d = ValueChange(TDiffKind::Colour, va, vb,
                                            name + " sub-palette " + std::to_string(sub) + " colour " + std::to_string(e) + ": " +
                                                FromTo(va, vb) + (t_.Users.empty() ? " (no stage uses the palette)" : ""));
                d.Palette = number;
                d.Sub = sub;
                d.Entry = e;
                Add(std::move(d));
            }
    }

    void Solidity() {
        const int page = static_cast<int>(t_.Id.A);
        const std::string name = "solidity of page " + Byte(page);
        // The pointer table starts at page 13, so page $0F reads the pointer at SolidityPointers +
        // 4.
        Pointer("pointer of the " + name, a_.SolidityPointers + 2LL * (page - 13), b_.SolidityPointers + 2LL * (page - 13));
        TSolidityList la, lb;
        a_.ReadSolidityOf(page, la);
        b_.ReadSolidityOf(page, lb);
        // Each entry is two bytes, so each side's coverage follows its own entry count.
        CoverBefore(a_.SolidityTableOffset(page), 2LL * la.Count());
        CoverAfter(b_.SolidityTableOffset(page), 2LL * lb.Count());
        // Each side's tile type is named with that side's own name list.
        auto entry = [](const TROMData& rom, const TSolidity& s) {
            return "up to " + Byte(s.UpToTile) + " " + Named(rom.TileTypeNames, s.TileType, "type");
        };
        // Entries are matched by index, as screens are: the longer list's extra entries show as
        // added or removed.
        for (int i = 0; i < std::max(la.Count(), lb.Count()); ++i) {
            TDifference d;
            d.Kind = TDiffKind::Solidity;
            d.Page = page;
            d.Index = i;
            const std::string what = name + " entry " + std::to_string(i);
            if (i < la.Count() && i < lb.Count()) {
                if (la[i].UpToTile == lb[i].UpToTile && la[i].TileType == lb[i].TileType) continue;
                d.Text = what + ": " + entry(a_, la[i]) + " to " + entry(b_, lb[i]);
            } else if (i < lb.Count()) {
                d.Text = what + " added: " + entry(b_, lb[i]);
            } else {
                d.Text = what + " removed: " + entry(a_, la[i]);
            }
            Add(std::move(d));
        }
    }

    // index stays -1 except for sprite changes.
    void Setting(const std::string& name, TOffset before, TOffset after, int index = -1) {
        Cover(before, after, 1);
        const int va = ia_.ReadByte(before), vb = ib_.ReadByte(after);
        if (va == vb) return;
        TDifference d = ValueChange(TDiffKind::Setting, va, vb, name + ": " + FromTo(va, vb));
        d.Index = index;
        Add(std::move(d));
    }

    void Settings() {
        // The sprite page is the byte after the background page, in both OLD and NEW.
        Setting("background page", t_.Id.A, t_.Id.B);
        Setting("sprite page", t_.Id.A + 1, t_.Id.B + 1);
        Setting("palette number", t_.Id.C, t_.Id.D);
    }

    void WorldSettings() {
        // The world tables are read at the same offsets in both images.
        Setting("palette number", t_.Id.A, t_.Id.A);
        Setting("pattern page", t_.Id.B, t_.Id.B);
    }

    void SpriteChanges() {
        // Four consecutive bytes, numbered 1 to 4 in the text and 0 to 3 in Index.
        for (int k = 0; k < 4; ++k) Setting("sprite change " + std::to_string(k + 1), t_.Id.A + k, t_.Id.B + k, k);
    }

    // The six slots the enemy dialog offers.
    void EnemyTypes() {
        const int page = static_cast<int>(t_.Id.A);
        const std::string name = "enemy types of sprite page " + Byte(page);
        const TOffset slotA = a_.EnemiesUsedSprite + 2LL * page, slotB = b_.EnemiesUsedSprite + 2LL * page;
        Pointer("pointer of the " + name, slotA, slotB);
        // Each set is found through that image's own pointer, so a moved set is compared where it
        // now lies.
        const TOffset setA = ia_.ReadPointer(slotA, 0, 0x8000), setB = ib_.ReadPointer(slotB, 0, 0x8000);
        Cover(setA, setB, 6);
        for (int slot = 0; slot < 6; ++slot) {
            const int va = ia_.ReadByte(setA + slot), vb = ib_.ReadByte(setB + slot);
            if (va == vb) continue;
            TDifference d = ValueChange(TDiffKind::EnemyType, va, vb,
                                        name + " slot " + std::to_string(slot) + ": " + Named(a_.EnemyNames, va, "type") + " to " +
                                            Named(b_.EnemyNames, vb, "type"));
            d.Page = page;
            d.Index = slot;
            Add(std::move(d));
        }
    }

    const TROMData& a_;
    const TROMData& b_;
    const TiNESImage& ia_;
    const TiNESImage& ib_;
    const TTableUse& t_;
    TPlacer placer_;
    TCompared out_;
};

}  // namespace

// One table compared from scratch: a fresh comparer for each call.
TCompared Compare(const TROMData& before, const TROMData& after, const TTableUse& table) { return TComparer(before, after, table).Run(); }

}  // namespace diff_detail
