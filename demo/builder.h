#pragma once
// The demo ROM under construction: its layout constants, a builder that places every table and
// records every pointer, what the demo contains, its data file, and the enemy packing.

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "rooms.h"
#include "sprites.h"

namespace demo {

constexpr int kHeader = 16;
constexpr int kBank = 0x4000;
constexpr int kPRGBanks = 8;
constexpr int kCHRBanks = 16;
constexpr int kPages = 2 * kCHRBanks;
constexpr int kPRGEnd = kHeader + kPRGBanks * kBank;
constexpr int kROMSize = kPRGEnd + kCHRBanks * 0x2000;

inline int bankStart(int bank) { return kHeader + bank * kBank; }
inline int bankOf(int offset) { return offset < kHeader ? 0 : (offset - kHeader) / kBank; }
inline int pageOffset(int page) { return kPRGEnd + page * 0x1000; }

// ---------------------------------------------------------------------------------------------
// The ROM being built: bump allocation per PRG bank with overlap detection, and a record of every
// pointer written so that each can be re-read afterwards the way the editor reads it.

class RomBuilder {
public:
    RomBuilder() : data_(kROMSize, 0xFF), used_(kROMSize, false) {
        for (int b = 0; b < kPRGBanks; ++b) cursor_[static_cast<size_t>(b)] = bankStart(b);
        const uint8_t header[16] = {'N', 'E', 'S', 0x1A, kPRGBanks, kCHRBanks, 0x11, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
        std::copy(header, header + 16, data_.begin());
        std::fill(used_.begin(), used_.begin() + kHeader, true);
        std::fill(data_.begin() + kPRGEnd, data_.end(), 0);
    }

    int alloc(int bank, int size, const std::string& what) {
        int off = cursor_[static_cast<size_t>(bank)];
        if (off + size > bankStart(bank) + kBank) fail("PRG bank " + std::to_string(bank) + " is full at " + what);
        claim(off, size, what);
        cursor_[static_cast<size_t>(bank)] = off + size;
        return off;
    }
    int place(int bank, const std::vector<uint8_t>& bytes, const std::string& what) {
        int off = alloc(bank, static_cast<int>(bytes.size()), what);
        write(off, bytes);
        return off;
    }
    // Marks bytes at a fixed place as taken; fails when two structures would overlap.
    void claim(int off, int size, const std::string& what) {
        if (off < kHeader || off + size > kPRGEnd) fail(what + " lies outside PRG-ROM");
        for (int i = off; i < off + size; ++i) {
            if (used_[static_cast<size_t>(i)]) fail(what + " overlaps another structure at " + hex(i));
            used_[static_cast<size_t>(i)] = true;
        }
    }
    void write(int off, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) data_.at(static_cast<size_t>(off) + i) = bytes[i];
    }
    void put8(int off, uint8_t v) { data_.at(static_cast<size_t>(off)) = v; }
    uint8_t get8(int off) const { return data_.at(static_cast<size_t>(off)); }

    // Stores a pointer to `target` at `at`. With bankOffset 0 the target must share the
    // pointer's bank; otherwise it must lie in the bank that starts at bankOffset.
    void pointer(int at, int target, int cpuBase, int bankOffset, const std::string& what) {
        int bank = bankOffset ? bankOf(bankOffset) : bankOf(at);
        if (bankOf(target) != bank || target < kHeader || target >= kPRGEnd)
            fail(what + ": target " + hex(target) + " is not in PRG bank " + std::to_string(bank));
        int value = (target - kHeader) % kBank + cpuBase;
        put8(at, static_cast<uint8_t>(value & 0xFF));
        put8(at + 1, static_cast<uint8_t>(value >> 8));
        // A rewritten pointer (a screen that ends up sharing the previous terminator) replaces
        // its earlier record.
        std::erase_if(pointers_, [at](const PointerRecord& r) { return r.at == at; });
        pointers_.push_back({at, bankOffset, cpuBase, target, what});
    }
    // The editor's pointer reading: value - CPU base + bank x 0x4000 + 16.
    int readPointer(int at, int bankOffset, int cpuBase) const {
        int value = get8(at) + 256 * get8(at + 1);
        int base = bankOffset ? bankOffset : at;
        int bank = (base - kHeader) / kBank;
        if (base < kHeader) bank = 0;
        return value - cpuBase + bank * kBank + kHeader;
    }
    void verifyPointers() const {
        for (const auto& p : pointers_) {
            int got = readPointer(p.at, p.bankOffset, p.cpuBase);
            if (got != p.target) fail("self-check: pointer " + p.what + " at " + hex(p.at) + " reads " + hex(got) + ", expected " + hex(p.target));
        }
    }
    size_t pointerCount() const { return pointers_.size(); }
    int freeBytes(int bank) const { return bankStart(bank) + kBank - cursor_[static_cast<size_t>(bank)]; }
    const std::vector<uint8_t>& bytes() const { return data_; }
    std::vector<uint8_t>& bytes() { return data_; }

    static std::string hex(int v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%X", v);
        return buf;
    }

private:
    struct PointerRecord {
        int at, bankOffset, cpuBase, target;
        std::string what;
    };
    std::vector<uint8_t> data_;
    std::vector<bool> used_;
    std::array<int, kPRGBanks> cursor_{};
    std::vector<PointerRecord> pointers_;
};

// ---------------------------------------------------------------------------------------------
// What the demo contains.

// Special-object kinds (named in Data/specobj.dat).
enum ObjKind : uint8_t {
    PizzaSlice = 0x00, HalfPizza, WholePizza, Missiles, Scroll, Boomerangs, Rope, Shurikens,
    Invincibility, DamBomb, ExtraTurtle, BossDoor,
};

struct EnemyRec {
    int screen, x, y;
    uint8_t flags;
};
struct ObjRec {
    uint8_t screen, kind, x;
    int y;
    std::array<uint8_t, 4> extra;
};

struct StageSpec {
    std::string name;
    const Theme* theme = nullptr;
    int table = -1;  // index into the stage TSA tables
    StageGrid grid;
    uint8_t bgPage = 0, sprPage = 0, palette = 0;
    std::array<uint8_t, 4> spriteChanges{};
    bool ownTSA = false;  // Stage<m>TSA / Stage<m>Attribute
    int ownTSABank = 0;   // where that stage's own pointers lie
    bool glitched = false;
    uint8_t maxTiles = 0;
    std::vector<EnemyRec> enemies;
    std::vector<ObjRec> objects;
};

enum class TSAForm { LevelPointer, PerStage };

struct LevelSpec {
    std::string name;
    int roomBank = 0;
    std::vector<Room> rooms;
    std::vector<StageSpec> stages;
    TSAForm form = TSAForm::LevelPointer;
    int levelTable = -1;  // for the level-wide form
    int levelPointerBank = 0;
    uint8_t maxTiles = 0;
    int damStage = -1;
    bool worldMap = false;
};

inline EnemyRec E(int screen, int x, int y, int slot, uint8_t high = 0x80) {
    return EnemyRec{screen, x, y, static_cast<uint8_t>(high | (slot & 7))};
}
inline ObjRec O(int screen, uint8_t kind, int x, int y, std::array<uint8_t, 4> extra = {0, 0, 0, 0}) {
    return ObjRec{static_cast<uint8_t>(screen), kind, static_cast<uint8_t>(x), y, extra};
}

// Palette table: three colours for each of four sub-palettes; colour 0 is always black ($0F).
inline const std::vector<std::array<uint8_t, 12>>& paletteTable() {
    static const std::vector<std::array<uint8_t, 12>> table = {
        {0x11, 0x21, 0x31, 0x0A, 0x1A, 0x2A, 0x00, 0x10, 0x30, 0x06, 0x16, 0x27},  // 00 world map
        {0x21, 0x30, 0x11, 0x21, 0x16, 0x27, 0x21, 0x1A, 0x17, 0x21, 0x00, 0x28},  // 01 street by day
        {0x08, 0x11, 0x21, 0x08, 0x18, 0x28, 0x08, 0x1A, 0x2A, 0x08, 0x10, 0x20},  // 02 sewer
        {0x26, 0x37, 0x02, 0x26, 0x06, 0x17, 0x26, 0x0A, 0x07, 0x26, 0x00, 0x38},  // 03 street at dusk
        {0x21, 0x30, 0x11, 0x21, 0x00, 0x10, 0x21, 0x2A, 0x1A, 0x21, 0x07, 0x17},  // 04 riverbank
        {0x0C, 0x2C, 0x1C, 0x0C, 0x00, 0x10, 0x0C, 0x25, 0x15, 0x0C, 0x08, 0x18},  // 05 flooded dam
        {0x07, 0x1B, 0x2B, 0x07, 0x17, 0x27, 0x07, 0x1A, 0x2A, 0x07, 0x10, 0x20},  // 06 sewer, green water
        {0x0C, 0x30, 0x38, 0x06, 0x16, 0x26, 0x00, 0x10, 0x28, 0x0C, 0x1C, 0x2C},  // 07 rooftops by night
        {0x2D, 0x17, 0x27, 0x2D, 0x00, 0x10, 0x2D, 0x16, 0x26, 0x2D, 0x10, 0x38},  // 08 warehouse
        {0x14, 0x3C, 0x05, 0x19, 0x24, 0x0B, 0x1C, 0x27, 0x03, 0x15, 0x3A, 0x06},  // 09 broken colours
        {0x03, 0x34, 0x36, 0x07, 0x17, 0x27, 0x00, 0x10, 0x37, 0x03, 0x11, 0x21},  // 0A rooftops at dawn
        {0x02, 0x10, 0x0C, 0x02, 0x06, 0x17, 0x02, 0x0A, 0x07, 0x02, 0x00, 0x28},  // 0B street by night
        {0x06, 0x16, 0x26, 0x06, 0x17, 0x27, 0x06, 0x18, 0x28, 0x06, 0x10, 0x20},  // 0C sewer, red light
        {0x0A, 0x1A, 0x2A, 0x0A, 0x00, 0x10, 0x0A, 0x24, 0x14, 0x0A, 0x07, 0x17},  // 0D murky water
        {0x1D, 0x20, 0x30, 0x07, 0x17, 0x27, 0x00, 0x10, 0x38, 0x1D, 0x2D, 0x3D},  // 0E rooftops in a storm
        {0x1D, 0x12, 0x22, 0x1D, 0x00, 0x10, 0x1D, 0x02, 0x12, 0x1D, 0x10, 0x38},  // 0F warehouse, blue
        {0x16, 0x27, 0x30, 0x12, 0x22, 0x30, 0x1A, 0x2A, 0x30, 0x00, 0x10, 0x30},  // 10 title
        {0x00, 0x10, 0x20, 0x0C, 0x1C, 0x2C, 0x06, 0x16, 0x26, 0x08, 0x18, 0x28},  // 11 machine base
        {0x01, 0x11, 0x21, 0x09, 0x19, 0x29, 0x2D, 0x00, 0x10, 0x07, 0x17, 0x27},  // 12 world map by night
        {0x21, 0x30, 0x32, 0x21, 0x10, 0x30, 0x21, 0x1B, 0x2B, 0x21, 0x00, 0x20},  // 13 snow
        {0x07, 0x17, 0x27, 0x08, 0x18, 0x28, 0x0A, 0x1A, 0x2A, 0x1D, 0x00, 0x10},  // 14 cave
        {0x27, 0x37, 0x16, 0x27, 0x06, 0x16, 0x27, 0x0A, 0x19, 0x27, 0x07, 0x17},  // 15 sunset
        {0x00, 0x10, 0x20, 0x00, 0x10, 0x20, 0x00, 0x10, 0x20, 0x00, 0x10, 0x20},  // 16 greys
    };
    return table;
}

// Enemy sets: eight type codes per sprite page (the editor shows six; the game may read eight).
inline std::array<std::array<uint8_t, 8>, kPages> enemySets() {
    std::array<std::array<uint8_t, 8>, kPages> s{};
    s[0x00] = {FootSoldier, Mouser, FootGunner, RollerCar, SewerBat, JetFoot, BuzzDrone, FireFreak};
    s[0x01] = {FootSoldier, FootGunner, RollerCar, JetFoot, BombDropper, NinjaHound, BuzzDrone, Mouser};
    s[0x02] = {Mouser, SewerBat, SludgeBlob, WallCrawler, SewerEel, FootSoldier, FireFreak, SpiderBot};
    s[0x03] = {FootSoldier, FireFreak, RollerCar, BarrelBot, BuzzDrone, Mouser, JetFoot, FootGunner};
    s[0x04] = {FrogTrooper, SnapperPlant, BuzzDrone, FootSoldier, ClawCrab, JetFoot, SewerEel, BombDropper};
    s[0x05] = {ElectricJelly, SewerEel, ClawCrab, SpiderBot, BombDropper, LaserTurret, SludgeBlob, FrogTrooper};
    s[0x06] = {Mouser, SludgeBlob, SewerBat, SpiderBot, WallCrawler, FireFreak, SewerEel, FootSoldier};
    s[0x07] = {FootSoldier, JetFoot, BuzzDrone, NinjaHound, StoneWarrior, HoverTank, FootGunner, BombDropper};
    s[0x08] = {BarrelBot, LaserTurret, FootGunner, SpiderBot, RockSoldier, Mouser, FootSoldier, HoverTank};
    s[0x09] = {StoneWarrior, ElectricJelly, RollerCar, SnapperPlant, WallCrawler, BrainWalker, RockSoldier, FireFreak};
    s[0x0A] = {FootSoldier, NinjaHound, BuzzDrone, JetFoot, BombDropper, StoneWarrior, FootGunner, HoverTank};
    s[0x0B] = {BigMouser, Mouser, FootSoldier, SewerBat, RhinoBrute, WarthogBrute, SludgeBlob, FireFreak};
    s[0x0C] = {ArmoredMaster, BrainWalker, FootSoldier, FootGunner, HoverTank, LaserTurret, RockSoldier, StoneWarrior};
    // Background and title pages carry a plain foot-soldier set so every page has one.
    for (int p = 0x0D; p <= 0x13; ++p) s[static_cast<size_t>(p)] = {FootSoldier, FootGunner, Mouser, RollerCar, SewerBat, JetFoot, FootSoldier, Mouser};
    // The spare sprite pages mix all kinds, six different types each.
    for (int p = 0x14; p < kPages; ++p) {
        Rng rng(static_cast<uint32_t>(700 + p));
        std::vector<uint8_t> chosen;
        while (chosen.size() < 8) {
            auto t = static_cast<uint8_t>(rng.range(0, EnemyTypeCount - 1));
            if (std::find(chosen.begin(), chosen.end(), t) == chosen.end() || chosen.size() >= 6) chosen.push_back(t);
        }
        std::copy(chosen.begin(), chosen.end(), s[static_cast<size_t>(p)].begin());
    }
    return s;
}

// Page numbers.
constexpr uint8_t kPageTurtles = 0x00;
constexpr uint8_t kPageCity = 0x0D, kPageSewer = 0x0E, kPageDam = 0x0F, kPageRooftop = 0x10;
constexpr uint8_t kPageWorld = 0x11, kPageWarehouse = 0x12, kPageTitle = 0x13;
constexpr uint8_t kFirstSolidityPage = 0x0D;
constexpr uint8_t kWorldPalette = 0x00;

struct World {
    int width = 3, height = 2;
    std::vector<Room> rooms;
};

// ---------------------------------------------------------------------------------------------
// The data file, written as text and read back for the self-check.

class DataFile {
public:
    void section(const std::string& name) {
        if (!text_.empty()) text_ += "\n";
        text_ += "[" + name + "]\n";
    }
    void hexKey(const std::string& key, int value) {
        if (value < 0) fail("negative value for " + key);
        text_ += key + "=" + RomBuilder::hex(value) + "\n";
    }
    void decKey(const std::string& key, int value) { text_ += key + "=" + std::to_string(value) + "\n"; }
    void comment(const std::string& c) { text_ += "; " + c + "\n"; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// A strict reader: keys match without regard to case, hex values must be bare hex digits.
class IniReader {
public:
    explicit IniReader(const std::string& text) {
        std::istringstream in(text);
        std::string line, sec;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == ';') continue;
            if (line.front() == '[') {
                sec = lower(line.substr(1, line.find(']') - 1));
                continue;
            }
            auto eq = line.find('=');
            if (eq == std::string::npos) fail("self-check: data file line without '=': " + line);
            values_[sec][lower(line.substr(0, eq))] = line.substr(eq + 1);
        }
    }
    bool has(const std::string& sec, const std::string& key) const {
        auto s = values_.find(lower(sec));
        return s != values_.end() && s->second.count(lower(key));
    }
    int hexValue(const std::string& sec, const std::string& key) const {
        if (!has(sec, key)) return 0;
        const std::string& v = values_.at(lower(sec)).at(lower(key));
        if (v.empty() || v.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
            fail("self-check: [" + sec + "] " + key + " is not bare hexadecimal: " + v);
        return static_cast<int>(std::stol(v, nullptr, 16));
    }
    int decValue(const std::string& sec, const std::string& key, int def) const {
        if (!has(sec, key)) return def;
        const std::string& v = values_.at(lower(sec)).at(lower(key));
        if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) fail("self-check: [" + sec + "] " + key + " is not decimal: " + v);
        return std::stoi(v);
    }

private:
    static std::string lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    std::map<std::string, std::map<std::string, std::string>> values_;
};

// ---------------------------------------------------------------------------------------------
// Enemy packing, exactly as the editor's save packs it, so that opening and saving the demo
// leaves the enemy region unchanged.

inline int packEnemies(RomBuilder& rom, int start, const std::vector<std::pair<int, const StageSpec*>>& stages, const std::string& tag) {
    int p = start;
    for (const auto& [enemyPointer, st] : stages) {
        rom.pointer(enemyPointer, p, 0x8000, 0, tag + " " + st->name + " enemy table");
        int table = p;
        int n = st->grid.width * st->grid.height;
        p += 2 * n;
        for (int k = 0; k < n; ++k) {
            rom.pointer(table + 2 * k, p, 0x8000, 0, tag + " " + st->name + " screen " + std::to_string(k) + " enemies");
            bool any = false;
            for (const EnemyRec& e : st->enemies)
                if (e.screen == k) {
                    rom.put8(p, static_cast<uint8_t>(e.x & 0xFF));
                    rom.put8(p + 1, static_cast<uint8_t>((e.y + 16) & 0xFF));
                    rom.put8(p + 2, e.flags);
                    p += 3;
                    any = true;
                }
            if (any || k == 0) {
                rom.put8(p, 0xFF);
                p += 1;
            } else if (rom.get8(p - 1) == 0xFF) {
                rom.pointer(table + 2 * k, p - 1, 0x8000, 0, tag + " " + st->name + " screen " + std::to_string(k) + " shared end");
            }
        }
    }
    return p;
}

}  // namespace demo
