// The bytes that changed where no table looks: code, text, free space, tables no data file names. They
// are reported as ranges with their bank, so that nothing that changed is hidden.

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "diff/diff_tables.h"
#include "model/check.h"

namespace diff_detail {
namespace {

// Changed bytes closer than this are one range: a rewritten routine is one line, not one per byte.
constexpr TOffset RangeGap = 16;

void Mark(std::vector<uint8_t>& covered, TOffset at, TOffset length) {
    const TOffset from = std::max<TOffset>(at, 0), to = std::min<TOffset>(at + length, static_cast<TOffset>(covered.size()));
    if (to > from) std::memset(covered.data() + from, 1, static_cast<size_t>(to - from));
}

// Where the enemies are kept: the enemy area, every stage's pointer to its screen table (rewritten on
// save), the screen tables and the lists they lead to. Special-object lists are compared as lists too.
void MarkObjectBytes(const TROMData& rom, std::vector<uint8_t>& covered) {
    const TiNESImage& img = rom.Image();
    if (rom.StartEnemyData >= iNESHeaderSize)
        Mark(covered, rom.StartEnemyData,
             rom.EndEnemyData > rom.StartEnemyData ? rom.EndEnemyData - rom.StartEnemyData : rom.PackedEnemySize());
    // Each list walked once, however many screens and stages lead to it.
    std::set<TOffset> enemyLists, objectLists;
    auto list = [&](std::set<TOffset>& seen, TOffset at, int recordSize) {
        if (!seen.insert(at).second) return;
        const TOffset length = RecordListLength(img, at, recordSize);
        if (length > 0) Mark(covered, at, length);
    };
    std::map<TOffset, int> screensOf;  // each screen table once, with the most screens a stage gives it
    for (const auto& level : rom.Levels)
        for (const auto& stage : level->Stages) {
            Mark(covered, stage->EnemyPointer, 2);
            int& screens = screensOf[img.ReadPointer(stage->EnemyPointer, 0, 0x8000)];
            screens = std::max(screens, stage->ScreenCount());
            list(objectLists, img.ReadPointer(stage->SpecObjPointer, 0, 0x8000), 8);
        }
    for (const auto& [table, screens] : screensOf) {
        Mark(covered, table, 2LL * screens);
        for (int k = 0; k < screens; ++k) list(enemyLists, img.ReadPointer(table + 2LL * k, 0, 0x8000), 3);
    }
}

std::string Where(const TiNESImage& img, TOffset at) {
    const TOffset prgEnd = iNESHeaderSize + static_cast<TOffset>(img.PRGCount()) * PRGBankSize;
    if (at < iNESHeaderSize) return "header";
    if (at < prgEnd) return "bank " + std::to_string((at - iNESHeaderSize) / PRGBankSize);
    if (at < prgEnd + static_cast<TOffset>(img.CHRCount()) * 0x2000) return "CHR";
    return "after the banks";
}

// The end of the part of the file where `at` lies (its bank), so that a range names one bank.
TOffset PartEnd(const TiNESImage& img, TOffset at) {
    const TOffset prgEnd = iNESHeaderSize + static_cast<TOffset>(img.PRGCount()) * PRGBankSize;
    if (at < iNESHeaderSize) return iNESHeaderSize;
    if (at < prgEnd) return iNESHeaderSize + ((at - iNESHeaderSize) / PRGBankSize + 1) * PRGBankSize;
    const TOffset chrEnd = prgEnd + static_cast<TOffset>(img.CHRCount()) * 0x2000;
    return at < chrEnd ? chrEnd : std::numeric_limits<TOffset>::max();
}

}  // namespace

std::vector<TDifference> UncoveredBytes(const TROMData& before, const TROMData& after, const std::vector<const TSpans*>& covered) {
    const std::vector<uint8_t>& a = before.Image().Data();
    const std::vector<uint8_t>& b = after.Image().Data();
    const size_t common = std::min(a.size(), b.size());
    std::vector<uint8_t> looked(std::max(a.size(), b.size()), 0);
    for (const TSpans* spans : covered) {
        for (const auto& [at, length] : spans->Before) Mark(looked, at, length);
        for (const auto& [at, length] : spans->After) Mark(looked, at, length);
    }
    MarkObjectBytes(before, looked);
    MarkObjectBytes(after, looked);

    std::vector<TDifference> out;
    auto close = [&](TOffset from, TOffset last, TOffset changed) {
        TDifference d;
        d.Kind = TDiffKind::Bytes;
        d.Offset = from;
        d.Length = last - from + 1;
        d.Changed = changed;
        const std::string span = from == last ? Dollar(from) : Dollar(from) + "-" + Dollar(last);
        const std::string count = changed == d.Length ? std::to_string(changed) + (changed == 1 ? " byte" : " bytes")
                                                      : std::to_string(changed) + " of " + std::to_string(d.Length) + " bytes";
        d.Text = span + " (" + Where(before.Image(), from) + "): " + count + ", not level data";
        out.push_back(std::move(d));
    };
    TOffset from = -1, last = -1, changed = 0, end = 0;
    for (size_t i = 0; i < common; ++i) {
        // Eight equal bytes at a time where the files agree, as they mostly do.
        if ((i & 7) == 0 && i + 8 <= common && std::memcmp(a.data() + i, b.data() + i, 8) == 0) {
            i += 7;
            continue;
        }
        if (a[i] == b[i] || looked[i]) continue;
        const TOffset at = static_cast<TOffset>(i);
        if (from >= 0 && (at - last > RangeGap || at >= end)) {
            close(from, last, changed);
            from = -1;
        }
        if (from < 0) {
            from = at;
            changed = 0;
            end = PartEnd(before.Image(), at);
        }
        last = at;
        ++changed;
    }
    if (from >= 0) close(from, last, changed);

    // What only the longer file holds.
    if (a.size() != b.size()) {
        TOffset uncovered = 0;
        for (size_t i = common; i < looked.size(); ++i) uncovered += looked[i] ? 0 : 1;
        if (uncovered > 0) {
            TDifference d;
            d.Kind = TDiffKind::Bytes;
            d.Offset = static_cast<TOffset>(common);
            d.Length = static_cast<TOffset>(looked.size() - common);
            d.Changed = uncovered;
            d.Text = Dollar(d.Offset) + "-" + Dollar(d.Offset + d.Length - 1) + ": " + std::to_string(uncovered) + " bytes only in " +
                     (b.size() > a.size() ? "NEW" : "OLD") + ", past the end of " + (b.size() > a.size() ? "OLD" : "NEW");
            out.push_back(std::move(d));
        }
    }
    return out;
}

}  // namespace diff_detail
