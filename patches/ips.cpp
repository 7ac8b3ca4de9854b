#include "patches/ips.h"

#include <algorithm>
#include <cstdio>

#include "patches/byte_scan.h"
#include "patches/ips_search.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"
#include "rom/Prefault.h"

// ---------------------------------------------------------------- creating a patch

namespace {

// Clusters of changes are searched one by one: an unchanged gap of this many bytes, where no value
// fills all but 2 of them, separates them (see ips_search.cpp).
constexpr size_t ClusterGap = 32;

// True when some value fills all but at most 2 bytes of [from, to): a bottom record may then pay across.
bool NearlyConstant(std::span<const uint8_t> bytes, size_t from, size_t to) {
    // Such a value is one of the first three bytes.
    for (size_t c = from; c < from + 3 && c < to; ++c) {
        const uint8_t v = bytes[c];
        int other = 0;
        for (size_t i = FirstNot(bytes.data(), from, to, v); i < to && other <= 2; i = FirstNot(bytes.data(), i + 1, to, v)) ++other;
        if (other <= 2) return true;
    }
    return false;
}

// Whether one record over the run [first, last) of changed bytes, with unchanged neighbours, is the
// cheapest patch for it. Up to 8 bytes it is: any two records cost more. Beyond, it is while no 4 equal
// bytes follow each other: an RLE record there covers at most 3, for 8, and a bottom record would show
// through gaps of at most 3 between the records above it, each gap costing 5 to open.
bool PlainIsBest(std::span<const uint8_t> edited, size_t first, size_t last) {
    if (first <= IPSEOFOffset + 2 && last + 2 >= IPSEOFOffset) return false;
    if (last - first <= 8) return true;
    if (last - first > IPSMaxRecordLength) return false;
    for (size_t i = first + 3; i < last; ++i)
        if (edited[i] == edited[i - 1] && edited[i] == edited[i - 2] && edited[i] == edited[i - 3]) return false;
    return true;
}

// Runs [first, second) of changed bytes, or ranges of such runs; in 32 bits, which any file an IPS patch
// can describe fits, so that a heavy hack's thousands of runs fill half the room.
using TRuns = std::vector<std::pair<uint32_t, uint32_t>>;

// The runs of changed bytes, in order; every byte past the clean file's end counts as changed.
class TChangedRuns {
public:
    TChangedRuns(std::span<const uint8_t> clean, std::span<const uint8_t> edited)
        : clean_(clean.data()), edited_(edited.data()), common_(std::min(clean.size(), edited.size())), len_(edited.size()) {}
    // The next run [first, second), false after the last.
    bool Next(std::pair<size_t, size_t>& run) {
        if (pos_ < common_) {
            const size_t i = NextDifference(clean_, edited_, pos_, common_);
            if (i < common_) {
                pos_ = NextSame(clean_, edited_, i, common_);
                // A run that reaches the clean file's end goes on over what the edited file adds.
                run = {i, pos_ == common_ ? len_ : pos_};
                if (pos_ == common_) pos_ = len_;
                return true;
            }
            pos_ = common_;
        }
        if (pos_ < len_) {
            run = {pos_, len_};
            pos_ = len_;
            return true;
        }
        return false;
    }

private:
    const uint8_t* clean_;
    const uint8_t* edited_;
    size_t common_, len_, pos_ = 0;
};

// Gaps of this many unchanged bytes or more between changed runs are left out of plain records: leaving
// one out costs 5 for the next record's header, as taking it in does.
constexpr size_t PlainGap = 5;

// Where a cluster needs the search, as ranges [from, to) of its changed runs: around each place where 4
// equal edited bytes follow each other, as far as a record reaches either way, and around the "EOF"
// offset. Elsewhere plain records alone make the cheapest patch, as in PlainIsBest: an RLE record on top
// covers at most 3 bytes there for 8, which a plain record does for no more; and a bottom record that
// reaches no such place shows only in gaps of at most 3 of its value between the records over it, which
// merging those records covers for less than the 5 a gap costs, and at its two ends, which widening the
// records beside them covers for at most 6, less than its 8. A range ends where the gap to the next run
// is PlainGap or more when there is such a gap near, so that no plain record is cut where it would have
// gone on; otherwise a record is cut there for at most 5 bytes more.
TRuns SearchZones(const TRuns& runs, std::span<const uint8_t> edited, size_t from, size_t to) {
    constexpr size_t Reach = IPSMaxRecordLength + 8, EOFReach = 64, LookForGap = 4096;
    const size_t first = runs[from].first, last = runs[to - 1].second;
    std::vector<std::pair<size_t, size_t>> spans;  // of bytes
    auto add = [&](size_t lo, size_t hi) __attribute__((always_inline)) {
        lo = std::max(lo, first), hi = std::min(hi, last);
        if (!spans.empty() && lo <= spans.back().second)
            spans.back().second = std::max(spans.back().second, hi);
        else
            spans.push_back({lo, hi});
    };
    const uint8_t* e = edited.data();
    bool eofDone = !(first <= IPSEOFOffset + EOFReach && last + EOFReach >= IPSEOFOffset);
    for (size_t i = first + 3; i < last; ++i) {
        if (!eofDone && i + EOFReach >= IPSEOFOffset) {
            add(IPSEOFOffset > EOFReach ? IPSEOFOffset - EOFReach : 0, IPSEOFOffset + EOFReach);
            eofDone = true;
        }
        if (e[i] == e[i - 1] && e[i] == e[i - 2] && e[i] == e[i - 3]) {
            add(i - 3 > Reach ? i - 3 - Reach : 0, i + 1 + Reach);
            // Reaching the cluster's end, the zone takes in every later place: most clusters are shorter
            // than a record, and their first run of 4 settles it.
            if (eofDone && spans.back().second == last) break;
        }
    }
    if (!eofDone) add(IPSEOFOffset > EOFReach ? IPSEOFOffset - EOFReach : 0, IPSEOFOffset + EOFReach);
    TRuns zones;
    auto gapBefore = [&](size_t k) { return runs[k].first - runs[k - 1].second; };
    for (const auto& span : spans) {
        // Named copies: lambdas may not capture structured bindings under every compiler the fuzz build uses.
        const size_t lo = span.first, hi = span.second;
        if (lo >= hi) continue;
        // The runs that reach into [lo, hi), then out to a wide gap if one is near.
        size_t a = static_cast<size_t>(std::partition_point(runs.begin() + from, runs.begin() + to, [&](const auto& r) { return r.second <= lo; }) - runs.begin());
        size_t b = static_cast<size_t>(std::partition_point(runs.begin() + a, runs.begin() + to, [&](const auto& r) { return r.first < hi; }) - runs.begin());
        for (size_t k = a, n = 0; k > from && n < LookForGap; --k, ++n)
            if (gapBefore(k) >= PlainGap) {
                a = k;
                break;
            }
        for (size_t k = b, n = 0; k < to && n < LookForGap; ++k, ++n)
            if (gapBefore(k) >= PlainGap) {
                b = k;
                break;
            }
        if (a >= b) continue;
        if (!zones.empty() && a <= zones.back().second)
            zones.back().second = std::max(zones.back().second, static_cast<uint32_t>(b));
        else
            zones.push_back({static_cast<uint32_t>(a), static_cast<uint32_t>(b)});
    }
    return zones;
}

// Plain records over the changed runs [from, to), whose gaps are shorter than PlainGap, when they span more
// than a record can hold. Each record reaches as far as it may and ends at the last gap before there, left
// out (one byte saved or more); with no gap near the limit, it ends at the limit.
void PlainRecordsOfLongSpan(const TRuns& runs, size_t from, size_t to, std::vector<TIPSFound>& found) {
    constexpr size_t NearLimit = 1024;
    const size_t last = runs[to - 1].second;
    size_t start = runs[from].first;
    size_t next = from + 1;  // the first run after the gap last looked at
    while (last - start > IPSMaxRecordLength) {
        const size_t limit = start + IPSMaxRecordLength;
        while (next < to && runs[next].first <= limit) ++next;
        // The gap before the last run that starts within the limit, if it lies after start and near the limit.
        const size_t k = next - 1;
        if (k > from && runs[k - 1].second > start && runs[k - 1].second + NearLimit >= limit) {
            found.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(runs[k - 1].second - start), false, 0});
            start = runs[k].first;
        } else {
            found.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(IPSMaxRecordLength), false, 0});
            start = limit;
        }
    }
    found.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(last - start), false, 0});
}

// The cheapest plain records over the changed runs [from, to) of a cluster.
void PlainRecords(const TRuns& runs, size_t from, size_t to, std::vector<TIPSFound>& found) {
    for (size_t r = from; r < to;) {
        size_t s = r + 1;
        while (s < to && runs[s].first - runs[s - 1].second < PlainGap) ++s;
        const size_t first = runs[r].first, last = runs[s - 1].second;
        if (last - first <= IPSMaxRecordLength)
            found.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(last - first), false, 0});
        else
            PlainRecordsOfLongSpan(runs, r, s, found);
        r = s;
    }
}

void PutOffset(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void PutWord(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

std::string Hex(uint64_t v);

// One record; plain records take their length of bytes from data.
void PutRecord(std::vector<uint8_t>& out, uint32_t offset, uint32_t length, bool rle, uint8_t value, const uint8_t* data, size_t dataLength) {
    if (offset >= IPSMaxFileSize || offset == IPSEOFOffset) throw EditorError("An IPS record cannot start at offset " + Hex(offset) + ".");
    if (length == 0 || length > IPSMaxRecordLength || (!rle && dataLength != length))
        throw EditorError("An IPS record cannot hold " + std::to_string(length) + " bytes.");
    PutOffset(out, offset);
    if (rle) {
        PutWord(out, 0);
        PutWord(out, length);
        out.push_back(value);
    } else {
        PutWord(out, length);
        out.insert(out.end(), data, data + length);
    }
}

std::string Hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "$%llX", static_cast<unsigned long long>(v));
    return buf;
}

}  // namespace

std::vector<uint8_t> CreateIPS(const std::vector<uint8_t>& clean, const std::vector<uint8_t>& edited, const TPatchProgress& progress) {
    return CreateIPS(std::span<const uint8_t>(clean), std::span<const uint8_t>(edited), progress);
}

std::vector<uint8_t> CreateIPS(std::span<const uint8_t> clean, std::span<const uint8_t> edited, const TPatchProgress& progress) {
    if (clean.size() > IPSMaxFileSize || edited.size() > IPSMaxFileSize)
        throw EditorError("An IPS patch cannot describe files larger than 16 MiB.");
    const size_t len = edited.size();

    TChangedRuns changed(clean, edited);
    std::vector<uint8_t> out = {'P', 'A', 'T', 'C', 'H'};
    // Room for the edited file whole with a record header every 64 KiB: a patch seldom needs more, and the
    // room it does not use is never touched.
    out.reserve(len + len / 8192 + 64);
    // The room is mapped in ahead of the records, a few pages a call (see PrefaultPages).
    constexpr size_t MapAhead = size_t{32} << 10;
    size_t mapped = out.size();
    auto put = [&](const TIPSFound& f) {
        if (const size_t need = out.size() + f.Length + 8; need > mapped) {
            mapped = std::min(out.capacity(), need + MapAhead);
            if (mapped > out.size()) PrefaultPages(out.data() + out.size(), mapped - out.size());
        }
        PutRecord(out, f.Offset, f.Length, f.RLE, f.Value, edited.data() + f.Offset, f.Length);
    };
    std::vector<TIPSFound> bottom, top;
    TIPSClusterSearch search(clean, edited);
    // Progress by the position reached, every 256 KiB: the search's work follows the changed bytes, which
    // gather where they will.
    constexpr size_t ReportEvery = size_t{1} << 18;
    size_t reported = 0;
    ReportPatchProgress(progress, 0.0);
    // One cluster's runs at a time, in room that the next cluster takes over.
    TRuns runs;
    std::pair<size_t, size_t> run;
    for (bool more = changed.Next(run); more;) {
        if (run.first >= reported + ReportEvery) {
            reported = run.first - run.first % ReportEvery;
            ReportPatchProgress(progress, static_cast<double>(reported) / static_cast<double>(len));
        }
        runs.assign(1, {static_cast<uint32_t>(run.first), static_cast<uint32_t>(run.second)});
        while ((more = changed.Next(run))) {
            const size_t a = runs.back().second, b = run.first;
            const bool separate = b - a >= ClusterGap && !(a <= IPSEOFOffset + 2 && b + 2 >= IPSEOFOffset) && !NearlyConstant(edited, a, b);
            if (separate) break;
            runs.push_back({static_cast<uint32_t>(run.first), static_cast<uint32_t>(run.second)});
        }
        const size_t first = runs.front().first, last = runs.back().second;
        const bool single = runs.size() == 1;
        const size_t from = 0, r = runs.size();
        if (single && PlainIsBest(edited, first, last)) {
            const bool rle = last - first > 3 && FirstNot(edited.data(), first, last, edited[first]) == last;
            put(TIPSFound{static_cast<uint32_t>(first), static_cast<uint32_t>(last - first), rle, edited[first]});
            continue;
        }
        // The search where runs of equal bytes or the "EOF" offset ask for it, plain records in one pass
        // elsewhere (heavy rewrites are mostly such).
        const TRuns zones = SearchZones(runs, edited, from, r);
        size_t done = from;
        auto plain = [&](size_t to) {
            if (done < to) PlainRecords(runs, done, to, top);
            for (const TIPSFound& f : top) put(f);
            top.clear();
        };
        for (const auto& [a, b] : zones) {
            plain(a);
            // One position earlier, so that a first change at the "EOF" offset can start a record before it.
            search.Solve(runs[a].first > 0 ? runs[a].first - 1 : 0, runs[b - 1].second, bottom, top);
            // Records of one search stay together: its bottom layer before its top layer.
            for (const TIPSFound& f : bottom) put(f);
            for (const TIPSFound& f : top) put(f);
            bottom.clear();
            top.clear();
            done = b;
        }
        plain(r);
    }
    out.insert(out.end(), {'E', 'O', 'F'});
    if (len < clean.size()) PutOffset(out, static_cast<uint32_t>(len));
    ReportPatchProgress(progress, 1.0);
    return out;
}

std::vector<uint8_t> WriteIPS(const TIPSPatch& patch) {
    std::vector<uint8_t> out = {'P', 'A', 'T', 'C', 'H'};
    for (const TIPSRecord& r : patch.Records) PutRecord(out, r.Offset, r.Length, r.RLE, r.Value, r.Data.data(), r.Data.size());
    out.insert(out.end(), {'E', 'O', 'F'});
    if (patch.TruncateTo) {
        if (*patch.TruncateTo >= IPSMaxFileSize) throw EditorError("An IPS patch cannot truncate to " + Hex(*patch.TruncateTo) + ".");
        PutOffset(out, *patch.TruncateTo);
    }
    return out;
}

// ---------------------------------------------------------------- reading and applying

TIPSPatch ParseIPS(const std::vector<uint8_t>& p, const std::string& name) {
    auto fail = [&](const std::string& why) {
        return EditorError((name.empty() ? std::string("This is not") : "\"" + name + "\" is not") + " a valid IPS patch: " + why);
    };
    if (p.size() < 5 || std::memcmp(p.data(), "PATCH", 5) != 0) throw fail("it does not begin with \"PATCH\".");
    auto at3 = [&](size_t pos) { return (uint32_t{p[pos]} << 16) | (uint32_t{p[pos + 1]} << 8) | p[pos + 2]; };
    auto at2 = [&](size_t pos) { return (uint32_t{p[pos]} << 8) | p[pos + 1]; };
    TIPSPatch patch;
    size_t pos = 5;
    for (;;) {
        if (pos + 3 > p.size()) throw fail("it ends without the \"EOF\" marker.");
        const uint32_t offset = at3(pos);
        if (offset == IPSEOFOffset) {
            pos += 3;
            break;
        }
        if (pos + 5 > p.size()) throw fail("the record at patch byte " + std::to_string(pos) + " is cut off.");
        TIPSRecord r;
        r.Offset = offset;
        const uint32_t size = at2(pos + 3);
        if (size != 0) {
            if (pos + 5 + size > p.size()) throw fail("the record at patch byte " + std::to_string(pos) + " reaches past the end of the file.");
            r.Length = size;
            r.Data.assign(p.begin() + static_cast<std::ptrdiff_t>(pos + 5), p.begin() + static_cast<std::ptrdiff_t>(pos + 5 + size));
            pos += 5 + size;
        } else {
            if (pos + 8 > p.size()) throw fail("the record at patch byte " + std::to_string(pos) + " reaches past the end of the file.");
            r.RLE = true;
            r.Length = at2(pos + 5);
            if (r.Length == 0) throw fail("the RLE record at patch byte " + std::to_string(pos) + " repeats its byte 0 times.");
            r.Value = p[pos + 7];
            pos += 8;
        }
        patch.Records.push_back(std::move(r));
    }
    const size_t rest = p.size() - pos;
    if (rest == 3)
        patch.TruncateTo = at3(pos);
    else if (rest != 0)
        throw fail(std::to_string(rest) + " unexpected bytes follow the \"EOF\" marker.");
    return patch;
}

std::vector<uint8_t> ApplyIPS(const std::vector<uint8_t>& patchBytes, const std::vector<uint8_t>& input, const std::string& name) {
    return ApplyIPS(ParseIPS(patchBytes, name), input, name);
}

std::vector<uint8_t> ApplyIPS(const TIPSPatch& patch, const std::vector<uint8_t>& input, const std::string& name) {
    std::vector<uint8_t> out = input;
    for (const TIPSRecord& r : patch.Records) {
        const size_t end = size_t{r.Offset} + r.Length;
        // Records past the end grow the file; a gap between is zero-filled.
        if (end > out.size()) out.resize(end, 0);
        if (r.RLE)
            std::fill(out.begin() + r.Offset, out.begin() + static_cast<std::ptrdiff_t>(end), r.Value);
        else
            std::copy(r.Data.begin(), r.Data.end(), out.begin() + r.Offset);
    }
    // A size past the result would pad it with bytes no record gave: the patch is not for this file.
    if (patch.TruncateTo && *patch.TruncateTo > out.size())
        throw EditorError((name.empty() ? std::string("The patch") : "The patch \"" + name + "\"") + " cuts the result to " +
                          std::to_string(*patch.TruncateTo) + " bytes, but it has only " + std::to_string(out.size()) +
                          ": the patch is not for this file.");
    if (patch.TruncateTo) out.resize(*patch.TruncateTo);
    return out;
}

// ---------------------------------------------------------------- files

void CreateIPSFile(const std::string& cleanPath, const std::string& editedPath, const std::string& patchPath) {
    const TFileBytes clean = ReadRegularFileBytes(cleanPath);
    const TFileBytes edited = ReadRegularFileBytes(editedPath);
    WriteFileAtomically(patchPath, CreateIPS(clean.Bytes(), edited.Bytes()));
}

void ApplyIPSFile(const std::string& patchPath, const std::string& inPath, const std::string& outPath) {
    // The patch is checked whole before anything is written.
    const TIPSPatch patch = ParseIPS(ReadRegularFile(patchPath, IPSMaxPatchFileSize), patchPath);
    WriteFileAtomically(outPath, ApplyIPS(patch, ReadRegularFile(inPath), patchPath));
}
