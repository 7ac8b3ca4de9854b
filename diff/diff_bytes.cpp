// The bytes that changed where no table looks: code, text, free space, tables no data file names. They
// are reported as ranges with their bank, so that nothing that changed is hidden.

#include <algorithm>
#include <cstdint>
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

// The bytes the comparisons looked at, as sorted ranges that do not touch; asked in rising order.
class TLooked {
public:
    void Add(TOffset at, TOffset length) {
        if (length > 0) spans_.emplace_back(std::max<TOffset>(at, 0), at + length);
    }
    void Close() {
        std::sort(spans_.begin(), spans_.end());
        std::vector<std::pair<TOffset, TOffset>> merged;
        for (const auto& s : spans_)
            if (!merged.empty() && s.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, s.second);
            else
                merged.push_back(s);
        spans_ = std::move(merged);
        next_ = 0;
    }
    // For offsets that never go down between calls.
    bool Has(TOffset at) {
        while (next_ < spans_.size() && spans_[next_].second <= at) ++next_;
        return next_ < spans_.size() && spans_[next_].first <= at;
    }
    TOffset CountIn(TOffset from, TOffset to) const {
        TOffset n = 0;
        for (const auto& [a, b] : spans_) n += std::max<TOffset>(0, std::min(b, to) - std::max(a, from));
        return n;
    }

private:
    std::vector<std::pair<TOffset, TOffset>> spans_;
    size_t next_ = 0;
};

// Where the enemies are kept: the enemy area, every stage's pointer to its screen table (rewritten on
// save), the screen tables and the lists they lead to. Special-object lists are compared as lists too.
void MarkObjectBytes(const TROMData& rom, TLooked& covered) {
    const TiNESImage& img = rom.Image();
    if (rom.StartEnemyData >= iNESHeaderSize)
        covered.Add(rom.StartEnemyData,
                    rom.EndEnemyData > rom.StartEnemyData ? rom.EndEnemyData - rom.StartEnemyData : rom.PackedEnemySize());
    // Each list walked once, however many screens and stages lead to it.
    std::set<TOffset> enemyLists, objectLists;
    auto list = [&](std::set<TOffset>& seen, TOffset at, int recordSize) {
        if (!seen.insert(at).second) return;
        const TOffset length = RecordListLength(img, at, recordSize);
        covered.Add(at, length);
    };
    std::map<TOffset, int> screensOf;  // each screen table once, with the most screens a stage gives it
    for (const auto& level : rom.Levels)
        for (const auto& stage : level->Stages) {
            covered.Add(stage->EnemyPointer, 2);
            int& screens = screensOf[img.ReadPointer(stage->EnemyPointer, 0, 0x8000)];
            screens = std::max(screens, stage->ScreenCount());
            list(objectLists, img.ReadPointer(stage->SpecObjPointer, 0, 0x8000), 8);
        }
    for (const auto& [table, screens] : screensOf) {
        covered.Add(table, 2LL * screens);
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
    TLooked looked;
    for (const TSpans* spans : covered) {
        for (const auto& [at, length] : spans->Before) looked.Add(at, length);
        for (const auto& [at, length] : spans->After) looked.Add(at, length);
    }
    MarkObjectBytes(before, looked);
    MarkObjectBytes(after, looked);
    looked.Close();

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
    auto differs = [&](TOffset at) {
        if (looked.Has(at)) return;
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
    };
    // Whole stretches at a time where the files agree, as they mostly do, then eight bytes at a time.
    const uint8_t* pa = a.data();
    const uint8_t* pb = b.data();
    size_t i = 0;
    while (i + 8 <= common) {
        if (i % 4096 == 0 && i + 4096 <= common && std::memcmp(pa + i, pb + i, 4096) == 0) {
            i += 4096;
        } else if (i % 64 == 0 && i + 64 <= common && std::memcmp(pa + i, pb + i, 64) == 0) {
            i += 64;
        } else {
            uint64_t x, y;
            std::memcpy(&x, pa + i, 8);
            std::memcpy(&y, pb + i, 8);
            for (int k = 0; k < 8 && x != y; ++k, x >>= 8, y >>= 8)
                if ((x & 0xFF) != (y & 0xFF)) differs(static_cast<TOffset>(i) + k);
            i += 8;
        }
    }
    for (; i < common; ++i)
        if (pa[i] != pb[i]) differs(static_cast<TOffset>(i));
    if (from >= 0) close(from, last, changed);

    // What only the longer file holds.
    if (a.size() != b.size()) {
        const TOffset longer = static_cast<TOffset>(std::max(a.size(), b.size()));
        const TOffset uncovered = longer - static_cast<TOffset>(common) - looked.CountIn(static_cast<TOffset>(common), longer);
        if (uncovered > 0) {
            TDifference d;
            d.Kind = TDiffKind::Bytes;
            d.Offset = static_cast<TOffset>(common);
            d.Length = longer - d.Offset;
            d.Changed = uncovered;
            d.Text = Dollar(d.Offset) + "-" + Dollar(d.Offset + d.Length - 1) + ": " + std::to_string(uncovered) + " bytes only in " +
                     (b.size() > a.size() ? "NEW" : "OLD") + ", past the end of " + (b.size() > a.size() ? "OLD" : "NEW");
            out.push_back(std::move(d));
        }
    }
    return out;
}

}  // namespace diff_detail
