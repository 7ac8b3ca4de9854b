#include "patches/bps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "patches/byte_scan.h"
#include "patches/zeroed_memory.h"
#include "rom/Errors.h"
#include "rom/crc32.h"

namespace {

enum TAction : uint8_t { SourceRead = 0, TargetRead = 1, SourceCopy = 2, TargetCopy = 3 };

uint32_t Crc(const uint8_t* data, size_t size) { return CRC32Of({data, size}); }

// Bytes a number takes in the format's variable-length encoding.
int NumberSize(uint64_t v) {
    int n = 1;
    while (v >= 128) {
        v = (v >> 7) - 1;
        ++n;
    }
    return n;
}

void PutCrc(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t SignedOffset(int64_t d) { return d < 0 ? (static_cast<uint64_t>(-d) << 1) | 1 : static_cast<uint64_t>(d) << 1; }

int HeaderSize(uint32_t len, TAction a) { return NumberSize((uint64_t{len - 1} << 2) | a); }
// What one more byte adds to an action's header.
int HeaderGrowth(uint32_t len, TAction a) { return HeaderSize(len + 1, a) - HeaderSize(len, a); }

// ---------------------------------------------------------------- finding matches
//
// Where the next bytes were seen before: one slot per hash of them, holding the latest position that went
// in, with 8 more bits of the hash beside it so that a slot of other bytes is passed over without reading
// them. About one slot per position, so that the work and the memory per byte stay the same at any size.

constexpr uint32_t NoPos = std::numeric_limits<uint32_t>::max();
// Positions, plus one, stay below 2^24 (BPSMaxFileSize, less a key), leaving a slot's top byte for the
// check bits.
constexpr uint32_t PosMask = 0x00FFFFFF;
static_assert(BPSMaxFileSize <= PosMask + size_t{1});
// Keys are this many bytes; a copy shorter than a key rarely pays for its header and offset.
constexpr size_t KeySize = 6;
// Hashing reads 8 bytes at a time.
constexpr size_t KeyRead = 8;

class TIndex {
public:
    // The slots for a file of this size, which start as zeros.
    static size_t Slots(size_t size) { return size_t{1} << BitsFor(size); }
    TIndex(size_t size, uint32_t* slots) : bits_(BitsFor(size)), slots_(slots) {}
    // Inside a run of one value only the run's first position goes in: it matches longest, and slots
    // full of one run's positions would hide every other run.
    void Insert(std::span<const uint8_t> bytes, uint32_t pos) {
        if (size_t{pos} + KeyRead > bytes.size()) return;
        const uint8_t* p = bytes.data() + pos;
        if (pos > 0 && p[-1] == p[0] && p[0] == p[1] && p[1] == p[2] && p[2] == p[3]) return;
        const uint64_t h = Hash(p);
        slots_[Slot(h)] = (pos + 1) | Check(h);
    }
    // The latest position inserted whose next bytes hash as those at p do; NoPos when none.
    uint32_t Find(std::span<const uint8_t> bytes, size_t at) const {
        if (at + KeyRead > bytes.size()) return NoPos;
        const uint64_t h = Hash(bytes.data() + at);
        const uint32_t s = slots_[Slot(h)];
        return (s & PosMask) != 0 && (s & ~PosMask) == Check(h) ? (s & PosMask) - 1 : NoPos;
    }

    // Asks the memory for the slot that Find and Insert will want for position at.
    void Prefetch(std::span<const uint8_t> bytes, size_t at) const {
        if (at + KeyRead > bytes.size()) return;
        const uint32_t* slot = slots_ + Slot(Hash(bytes.data() + at));
#if defined(__x86_64__)
        // GCC 12 drops a __builtin_prefetch here as dead code.
        asm volatile("prefetcht0 %0" : : "m"(*slot));
#else
        __builtin_prefetch(slot);
#endif
    }

private:
    static uint64_t Hash(const uint8_t* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return (v << (64 - 8 * KeySize)) * 0x9E3779B97F4A7C15ull;
    }
    size_t Slot(uint64_t h) const { return static_cast<size_t>(h >> (64 - bits_)); }
    uint32_t Check(uint64_t h) const { return static_cast<uint32_t>(h >> (32 - bits_)) & ~PosMask; }
    // A power of two slots, at most one per position (and at least 256).
    static int BitsFor(size_t size) {
        int bits = 8;
        while (bits < 24 && (size_t{1} << (bits + 1)) <= size) ++bits;
        return bits;
    }
    int bits_;
    uint32_t* slots_;  // position + 1 (0: empty) and check bits
};

// ---------------------------------------------------------------- choosing the actions
//
// A search over target positions for the cheapest sequence of actions. At each position we keep the cheapest
// way to have written everything before it ("best"), and for each action the cheapest way to be inside one
// that goes on over the next byte: a TargetRead, a SourceRead, one SourceCopy and one TargetCopy (each with
// where it reads from). An action's cost is its header and offset bytes, plus one byte per stored byte; the
// offsets of copies are relative to where the last copy ended, so every state carries both read positions of
// the way that reached it. Copies start from the positions the indexes offer and from the ends of the last
// copies; inside a long match we stop asking the indexes.
//
// The search runs over windows of the target: each window is searched a little past its end, and the
// actions up to the last one that starts inside it are kept, so that a decision near the end still sees
// what follows. The memory for the way back is one window's, whatever the size of the files.

struct TPath {
    int64_t SourceRel = 0, TargetRel = 0;
    // Source position less target position where the last SourceCopy ended: past a few changed bytes,
    // data that moved as a whole goes on at the same distance.
    int64_t SourceShift = 0;
};

struct TRun {
    int64_t Cost = -1;  // -1: no such state
    uint32_t Len = 0, Start = 0;
    int64_t From = 0;       // copies: where the action started reading
    int64_t Next = 0;       // copies: where the next byte comes from
    int64_t MatchEnd = 0;   // copies: the target position up to which the match is known to hold
    TPath Path;             // the read positions before this action
    bool Valid() const { return Cost >= 0; }
};

struct TBack {
    uint32_t Start = 0;
    uint32_t From : 24 = 0;  // positions stay below 2^24
    TAction Kind : 8 = TargetRead;
};
static_assert(sizeof(TBack) == 8);

// An action under way, and how many bytes it has written so far (none: 0).
struct TOpen {
    TBack Action;
    uint32_t Len = 0;
    explicit operator bool() const { return Len > 0; }
};

// A copy used to the end of its match, waiting for the search to reach that end: only the cheapest of
// those that end at one position matters, so each end has one slot, in a ring longer than any such copy
// (a heap of them all cost more than the rest of the search on ROMs with blocks moved). The read
// positions after it are kept narrow: positions and distances stay within 2^24.
struct TArrival {
    int64_t Cost = std::numeric_limits<int64_t>::max();  // max: none
    TBack Back;
    int32_t SourceRel = 0, TargetRel = 0, SourceShift = 0;
};

constexpr size_t LongMatch = 64;
// Inside a copy whose match goes on this far, the indexes are not asked.
constexpr size_t SkipInsideCopy = 256;
// Inside bytes equal at the same offset, copies are looked for only this close to the run's end.
constexpr size_t EqualLookahead = 8;
// Matches are measured up to MaxMatch (a longer one goes on as a copy from where it ended).
constexpr size_t MaxMatch = 4096;
// Windows of the search, and how far past its end each is searched.
constexpr size_t Window = 64 * 1024, Lookahead = 4 * 1024;
constexpr size_t PrefetchDistance = 16;
// Copies are taken to the end of their match up to this length (a run of one value goes on from there as
// a copy under way), so their ends fit a ring of twice that.
constexpr size_t MaxArrival = MaxMatch;
constexpr size_t ArrivalRing = 2 * MaxArrival;
static_assert((ArrivalRing & (ArrivalRing - 1)) == 0 && ArrivalRing > MaxArrival);

// The read positions after action a, ending at end, from those before it.
TPath After(TPath path, const TBack& a, size_t end) {
    const int64_t len = static_cast<int64_t>(end) - a.Start;
    if (a.Kind == SourceCopy) path = {int64_t{a.From} + len, path.TargetRel, int64_t{a.From} - a.Start};
    if (a.Kind == TargetCopy) path.TargetRel = int64_t{a.From} + len;
    return path;
}

// Writes the actions kept, in order, as the patch's bytes.
class TActionWriter {
public:
    TActionWriter(std::vector<uint8_t>& out, std::span<const uint8_t> target) : out_(out), t_(target) {}
    void Put(const TBack& a, size_t end) {
        PutBPSNumber(out_, ((uint64_t{end - a.Start} - 1) << 2) | a.Kind);
        if (a.Kind == TargetRead) out_.insert(out_.end(), t_.begin() + a.Start, t_.begin() + static_cast<std::ptrdiff_t>(end));
        if (a.Kind == SourceCopy) PutBPSNumber(out_, SignedOffset(int64_t{a.From} - path_.SourceRel));
        if (a.Kind == TargetCopy) PutBPSNumber(out_, SignedOffset(int64_t{a.From} - path_.TargetRel));
        path_ = After(path_, a, end);
    }
    // Where the next copies' offsets count from.
    const TPath& Path() const { return path_; }

private:
    std::vector<uint8_t>& out_;
    std::span<const uint8_t> t_;
    TPath path_;
};

class TParser {
public:
    TParser(std::span<const uint8_t> source, std::span<const uint8_t> target, const TPatchProgress& progress)
        : s_(source), t_(target), progress_(progress), layout_(source.size(), target.size()), memory_(layout_.Size),
          sourceIndex_(source.size(), Part<uint32_t>(0)), targetIndex_(target.size(), Part<uint32_t>(layout_.TargetIndex)),
          back_(Part<TBack>(layout_.Back)), arrivals_(Part<TArrival>(layout_.Arrivals)) {
        std::uninitialized_default_construct_n(arrivals_, ArrivalRing);
        constexpr uint32_t Step = 1u << 20;
        for (uint32_t p = 0; p < s_.size(); ++p) {
            if (p % Step == Step - 1) Report(p, 0);
            sourceIndex_.Insert(s_, p);
        }
    }

    void Run(TActionWriter& out) {
        const size_t n = t_.size();
        std::vector<std::pair<TBack, size_t>> chosen;  // actions and their ends
        // An action that reached the end of the last window, not written yet: the next window may go on
        // with it, so that a window's end costs no header.
        TOpen open;
        for (size_t a = 0; a < n;) {
            Report(s_.size(), a);
            const size_t e = n - a <= Window + Lookahead ? n : a + Window + Lookahead;
            Search(a, e, out.Path(), open);
            chosen.clear();
            size_t j = e;
            while (j > a) {
                const TBack& back = back_[j - a];
                chosen.push_back({back, j});
                if (back.Start < a) break;  // the open action, gone on
                j = back.Start;
            }
            if (j == a && open) chosen.push_back({open.Action, a});  // the open action, ended where it stood
            std::reverse(chosen.begin(), chosen.end());
            open = {};
            // Up to the last action that starts inside the window; an action that covers the whole window
            // is written when it ends before the search's end, and stays open when it reaches it.
            size_t cut = e;
            if (e < n) {
                cut = a;
                for (const auto& [action, end] : chosen)
                    if (action.Start > a && action.Start <= a + Window) cut = action.Start;
                if (cut == a) {
                    cut = chosen.front().second;
                    if (cut == e) open = TOpen{chosen.front().first, static_cast<uint32_t>(e - chosen.front().first.Start)};
                }
            }
            if (!open)
                for (const auto& [action, end] : chosen) {
                    if (end > cut) break;
                    out.Put(action, end);
                }
            a = cut;
        }
    }

private:
    // The source index, the target index, the way back through a window and the ring of arrivals share
    // one block, in this order: on a ROM-sized pair, one large page.
    struct TLayout {
        size_t TargetIndex, Back, Arrivals, Size;
        TLayout(size_t source, size_t target)
            : TargetIndex(TIndex::Slots(source) * sizeof(uint32_t)), Back(TargetIndex + TIndex::Slots(target) * sizeof(uint32_t)),
              Arrivals(Back + (std::min(target, Window + Lookahead) + 1) * sizeof(TBack)), Size(Arrivals + ArrivalRing * sizeof(TArrival)) {}
    };
    template <class T>
    T* Part(size_t offset) const {
        static_assert(alignof(T) <= 8);
        return reinterpret_cast<T*>(memory_.Data() + offset);
    }

    // Indexing a byte of the source takes about a quarter of the time of searching a byte of the target.
    void Report(size_t indexed, size_t searched) const {
        const double all = static_cast<double>(s_.size()) + 4.0 * static_cast<double>(t_.size());
        ReportPatchProgress(progress_, (static_cast<double>(indexed) + 4.0 * static_cast<double>(searched)) / std::max(all, 1.0));
    }

    // The cheapest actions for [a, e), from a state where everything before a is written, or all but an
    // open action, and the read positions before it are path; leaves the way back in back_.
    void Search(size_t a, size_t e, const TPath& path, const TOpen& open) {
        TRun lit, sr, sc, tc;
        int64_t best = 0;
        TPath bestPath = path;
        if (open) {
            // Ended here or going on, for the same cost so far.
            const TBack& o = open.Action;
            const TRun r = {0, open.Len, o.Start, o.From, int64_t{o.From} + open.Len, static_cast<int64_t>(a), path};
            (o.Kind == TargetRead ? lit : o.Kind == SourceRead ? sr : o.Kind == SourceCopy ? sc : tc) = r;
            exact_[0] = exact_[1] = false;
            bestPath = After(path, o, a);
        }
        size_t equalEnd = a;  // end of the run of equal bytes at the same offset that holds j
        size_t longUntil = 0;
        runEnd_ = 0;
        end_ = e;
        for (size_t j = a; j <= e; ++j) {
            // Everything before j written: the cheapest action that ends here.
            if (j > a) {
                best = std::numeric_limits<int64_t>::max();
                const TRun* chosen = nullptr;
                TAction kind = TargetRead;
                auto end = [&](const TRun& r, TAction k) {
                    if (r.Valid() && r.Cost < best) best = r.Cost, chosen = &r, kind = k;
                };
                end(sr, SourceRead);
                end(sc, SourceCopy);
                end(tc, TargetCopy);
                end(lit, TargetRead);
                TArrival& v = arrivals_[j % ArrivalRing];
                if (v.Cost < best) {
                    best = v.Cost, bestPath = {v.SourceRel, v.TargetRel, v.SourceShift}, back_[j - a] = v.Back;
                } else {
                    const TRun& r = *chosen;
                    bestPath = kind == SourceCopy ? TPath{r.Next, r.Path.TargetRel, r.From - r.Start}
                               : kind == TargetCopy ? TPath{r.Path.SourceRel, r.Next, r.Path.SourceShift}
                                                    : r.Path;
                    back_[j - a] = {r.Start, static_cast<uint32_t>(r.From), kind};
                }
                v.Cost = std::numeric_limits<int64_t>::max();
            }
            if (j == e) break;
            // The slots for a few positions on are far apart in large files: ask for them early, unless a
            // long match will still hold there and they will not be asked.
            if (j + PrefetchDistance >= longUntil) {
                sourceIndex_.Prefetch(t_, j + PrefetchDistance);
                targetIndex_.Prefetch(t_, j + PrefetchDistance);
            }
            // Literal bytes. (States are changed in place: copied whole, they cost more than the step.)
            if (lit.Valid()) lit.Cost += 1 + HeaderGrowth(lit.Len, TargetRead), lit.Len += 1;
            if (!lit.Valid() || best + 2 < lit.Cost) lit = {best + 2, 1, static_cast<uint32_t>(j), 0, 0, 0, bestPath};

            // Bytes equal to the source's at the same offset.
            if (j >= equalEnd) equalEnd = j < s_.size() ? j + SameLength(s_.data() + j, t_.data() + j, std::min(s_.size(), e) - j) : j;
            if (j < equalEnd) {
                if (sr.Valid()) sr.Cost += HeaderGrowth(sr.Len, SourceRead), sr.Len += 1;
                if (!sr.Valid() || best + 1 < sr.Cost) sr = {best + 1, 1, static_cast<uint32_t>(j), 0, 0, 0, bestPath};
            } else {
                sr.Cost = -1;
            }

            // Copies: the one under way goes on where it still matches; new ones start from best.
            const bool inLongMatch = equalEnd >= j + EqualLookahead || (sc.Valid() && sc.MatchEnd >= static_cast<int64_t>(j + SkipInsideCopy)) ||
                                     (tc.Valid() && tc.MatchEnd >= static_cast<int64_t>(j + SkipInsideCopy));
            StepCopy(sc, SourceCopy, j, best, bestPath, inLongMatch);
            StepCopy(tc, TargetCopy, j, best, bestPath, inLongMatch);
            // Positions before this are inside a long match, as far as is known now.
            longUntil = std::max<size_t>(equalEnd > EqualLookahead ? equalEnd - EqualLookahead : 0, longUntil);
            for (const TRun* r : {&sc, &tc})
                if (r->Valid() && r->MatchEnd > static_cast<int64_t>(SkipInsideCopy))
                    longUntil = std::max(longUntil, static_cast<size_t>(r->MatchEnd) - SkipInsideCopy);
            if (!inLongMatch || j % 8 == 0) targetIndex_.Insert(t_, static_cast<uint32_t>(j));
        }
    }

    // The copy state over byte j, in place: the one under way if it still matches, or a new one from best.
    // (Returned by value, the state cost more in copies than the step's own work.)
    void StepCopy(TRun& next, TAction kind, size_t j, int64_t best, const TPath& bestPath, bool inLongMatch) {
        const bool fromSource = kind == SourceCopy;
        const std::span<const uint8_t> dict = fromSource ? s_ : t_;
        const size_t dictEnd = fromSource ? s_.size() : j;  // a TargetCopy reads only what is written
        const size_t n = t_.size();
        if (next.Valid() && next.Next >= 0 && static_cast<size_t>(next.Next) < dictEnd && dict[static_cast<size_t>(next.Next)] == t_[j]) {
            // Near the measured end of its match, unless the match ends there: measure on, so that it is not
            // taken for a short one.
            bool& exact = exact_[fromSource];
            if (!exact && next.MatchEnd < static_cast<int64_t>(j + LongMatch)) {
                const size_t from = static_cast<size_t>(next.Next);
                const size_t limit = std::min(fromSource ? std::min(s_.size() - from, n - j) : n - j, MaxMatch);
                const size_t len = SameLength(dict.data() + from, t_.data() + j, limit);
                next.MatchEnd = static_cast<int64_t>(j + len);
                exact = len < limit;
            }
            next.Cost += HeaderGrowth(next.Len, kind);
            next.Len += 1;
            next.Next += 1;
        } else {
            next = {};
        }
        const int64_t rel = fromSource ? bestPath.SourceRel : bestPath.TargetRel;
        auto offer = [&](size_t from, size_t len, bool exact) {
            const int64_t cost = best + 1 + NumberSize(SignedOffset(static_cast<int64_t>(from) - rel));
            const int64_t end = static_cast<int64_t>(j + len);
            // The cheaper copy, unless the other reaches much further for little more.
            if (next.Valid()) {
                const int64_t soon = static_cast<int64_t>(j + LongMatch), margin = static_cast<int64_t>(LongMatch / 2);
                const bool further = next.MatchEnd < soon && end >= next.MatchEnd + margin && cost <= next.Cost + 4;
                const bool cheaper = cost < next.Cost || (cost == next.Cost && end > next.MatchEnd);
                const bool shorter = end < soon && next.MatchEnd >= end + margin && next.Cost <= cost + 4;
                if (!(further || (cheaper && !shorter))) return;
            }
            next = {cost, 1, static_cast<uint32_t>(j), static_cast<int64_t>(from), static_cast<int64_t>(from) + 1, end, bestPath};
            exact_[fromSource] = exact;
        };
        // A copy taken to the end of its match (or of the window), whichever copy the state above goes on with.
        auto arrive = [&](size_t from, size_t len) {
            len = std::min({len, end_ - j, MaxArrival});
            if (len < 4) return;
            TArrival& v = arrivals_[(j + len) % ArrivalRing];
            // A header and an offset take a byte each at least.
            if (best + 2 >= v.Cost) return;
            const int64_t cost = best + HeaderSize(static_cast<uint32_t>(len), kind) + NumberSize(SignedOffset(static_cast<int64_t>(from) - rel));
            if (cost >= v.Cost) return;
            v = {cost, {static_cast<uint32_t>(j), static_cast<uint32_t>(from), kind}, static_cast<int32_t>(bestPath.SourceRel),
                 static_cast<int32_t>(bestPath.TargetRel), static_cast<int32_t>(bestPath.SourceShift)};
            (fromSource ? v.SourceRel : v.TargetRel) = static_cast<int32_t>(from + len);
            if (fromSource) v.SourceShift = static_cast<int32_t>(static_cast<int64_t>(from) - static_cast<int64_t>(j));
        };
        // A run of one value repeats the byte before it: always worth a look, and cheap.
        if (!fromSource && j > 0 && t_[j - 1] == t_[j]) {
            const bool fresh = runEnd_ <= j;
            if (fresh) {
                runEnd_ = j;
                while (runEnd_ < end_ && t_[runEnd_] == t_[j - 1]) ++runEnd_;
            }
            const size_t len = runEnd_ - j;
            offer(j - 1, len, runEnd_ < end_);
            if (fresh || !inLongMatch) arrive(j - 1, len);
        }
        if (inLongMatch) return;
        // The match from dict[from] on, up to limit: known already when the copy under way reads from there.
        auto length = [&](size_t from, size_t limit) {
            if (next.Valid() && exact_[fromSource] && static_cast<int64_t>(from) + 1 == next.Next)
                return std::min(static_cast<size_t>(next.MatchEnd) - j, limit);
            return SameLength(dict.data() + from, t_.data() + j, limit);
        };
        // Going on from where the last copy of this kind ended.
        if (rel >= 0 && static_cast<size_t>(rel) < dictEnd && dict[static_cast<size_t>(rel)] == t_[j]) {
            const size_t limit = fromSource ? std::min(s_.size() - static_cast<size_t>(rel), n - j) : n - j;
            const size_t len = length(static_cast<size_t>(rel), std::min(limit, LongMatch * 4));
            offer(static_cast<size_t>(rel), len, len < std::min(limit, LongMatch * 4));
            arrive(static_cast<size_t>(rel), len);
        }
        auto probe = [&](int64_t p) {
            if (p < 0 || static_cast<size_t>(p) >= dictEnd || p == rel) return;
            const size_t from = static_cast<size_t>(p);
            const size_t limit = std::min(fromSource ? std::min(s_.size() - from, n - j) : n - j, MaxMatch);
            const size_t len = length(from, limit);
            if (len < 4) return;
            offer(from, len, len < limit);
            arrive(from, len);
        };
        // At the distance of the last source copy, then what the index knows of.
        if (fromSource) probe(static_cast<int64_t>(j) + bestPath.SourceShift);
        const uint32_t p = (fromSource ? sourceIndex_ : targetIndex_).Find(t_, j);
        if (p != NoPos && !(fromSource && p == j + bestPath.SourceShift)) probe(p);
    }

    std::span<const uint8_t> s_, t_;
    const TPatchProgress& progress_;
    TLayout layout_;
    TZeroedMemory memory_;
    TIndex sourceIndex_, targetIndex_;
    TBack* back_;  // per position of the window searched
    TArrival* arrivals_;
    // Whether the match of the TargetCopy [0] and the SourceCopy [1] under way ends at its MatchEnd (rather
    // than having been measured only that far). Kept apart: in the state, it made the search twice as slow.
    bool exact_[2] = {false, false};
    size_t runEnd_ = 0;  // end of the run of equal target bytes last measured
    size_t end_ = 0;     // end of the window searched
};

std::string Hex8(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// Reads the patch's numbers and bytes, refusing to pass its end (the checksums).
class TReader {
public:
    TReader(const std::vector<uint8_t>& p, size_t end, const std::string& name) : p_(p), end_(end), name_(name) {}
    EditorError Fail(const std::string& why) const {
        return EditorError((name_.empty() ? std::string("This is not") : "\"" + name_ + "\" is not") + " a valid BPS patch: " + why);
    }
    uint64_t Number(const char* what) {
        const size_t start = pos_;
        auto fail = [&](const char* why) { return Fail(std::string("the ") + what + " at patch byte " + std::to_string(start) + why); };
        uint64_t data = 0, shift = 1;
        for (;;) {
            if (pos_ >= end_) throw fail(" is cut off.");
            const uint8_t x = p_[pos_++];
            // Past 2^63 nothing in a patch makes sense.
            const unsigned __int128 add = static_cast<unsigned __int128>(x & 0x7F) * shift;
            if (add + data > (uint64_t{1} << 63)) throw fail(" is too large.");
            data += static_cast<uint64_t>(add);
            if (x & 0x80) return data;
            if (shift > (uint64_t{1} << 56)) throw fail(" is too large.");
            shift <<= 7;
            data += shift;
        }
    }
    size_t Pos() const { return pos_; }
    size_t Left() const { return end_ - pos_; }
    void Skip(size_t n) { pos_ += n; }
    const uint8_t* Here() const { return p_.data() + pos_; }

private:
    const std::vector<uint8_t>& p_;
    size_t end_, pos_ = 0;
    const std::string& name_;
};

uint32_t Le32(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24); }

constexpr size_t FooterSize = 12;

// The header after "BPS1", checked; leaves the reader at the first action.
TBPSHeader ReadHeader(const std::vector<uint8_t>& patch, TReader& in) {
    if (patch.size() < 4 || std::memcmp(patch.data(), "BPS1", 4) != 0) throw in.Fail("it does not begin with \"BPS1\".");
    if (patch.size() < 4 + 3 + FooterSize) throw in.Fail("it is too short.");
    const uint32_t own = Le32(patch.data() + patch.size() - 4);
    const uint32_t actual = Crc(patch.data(), patch.size() - 4);
    if (own != actual) throw in.Fail("its own CRC32 is " + Hex8(actual) + " where it says " + Hex8(own) + "; the file is damaged.");
    TBPSHeader h;
    in.Skip(4);
    h.SourceSize = in.Number("source size");
    h.TargetSize = in.Number("target size");
    const uint64_t metaSize = in.Number("metadata size");
    if (metaSize > in.Left()) throw in.Fail("its metadata reaches past the end of the patch.");
    h.Metadata.assign(reinterpret_cast<const char*>(in.Here()), static_cast<size_t>(metaSize));
    in.Skip(static_cast<size_t>(metaSize));
    h.SourceCRC = Le32(patch.data() + patch.size() - 12);
    h.TargetCRC = Le32(patch.data() + patch.size() - 8);
    return h;
}

}  // namespace

uint32_t CRC32(const std::vector<uint8_t>& bytes) { return Crc(bytes.data(), bytes.size()); }

void PutBPSNumber(std::vector<uint8_t>& out, uint64_t v) {
    for (;;) {
        const uint8_t x = v & 0x7F;
        v >>= 7;
        if (v == 0) {
            out.push_back(0x80 | x);
            return;
        }
        out.push_back(x);
        --v;
    }
}

std::vector<uint8_t> CreateBPS(const std::vector<uint8_t>& source, const std::vector<uint8_t>& target, const TPatchProgress& progress) {
    return CreateBPS(std::span<const uint8_t>(source), std::span<const uint8_t>(target), progress);
}

std::vector<uint8_t> CreateBPS(std::span<const uint8_t> source, std::span<const uint8_t> target, const TPatchProgress& progress) {
    if (source.size() > BPSMaxFileSize || target.size() > BPSMaxFileSize)
        throw EditorError("A BPS patch cannot describe files larger than 16 MiB here.");
    std::vector<uint8_t> out = {'B', 'P', 'S', '1'};
    // Room for the target stored whole with a header for each window, which the search does not exceed
    // unless copies cut across windows cost more: the patch is then not moved while it grows.
    out.reserve(target.size() + 8 * (target.size() / Window + 1) + 64);
    PutBPSNumber(out, source.size());
    PutBPSNumber(out, target.size());
    PutBPSNumber(out, 0);  // no metadata
    TActionWriter writer(out, target);
    TParser(source, target, progress).Run(writer);
    PutCrc(out, Crc(source.data(), source.size()));
    PutCrc(out, Crc(target.data(), target.size()));
    PutCrc(out, Crc(out.data(), out.size()));
    ReportPatchProgress(progress, 1.0);
    return out;
}

TBPSHeader ReadBPSHeader(const std::vector<uint8_t>& patch, const std::string& name) {
    TReader in(patch, patch.size() >= FooterSize ? patch.size() - FooterSize : 0, name);
    return ReadHeader(patch, in);
}

std::vector<uint8_t> ApplyBPS(const std::vector<uint8_t>& patch, const std::vector<uint8_t>& source, const std::string& name) {
    TReader in(patch, patch.size() >= FooterSize ? patch.size() - FooterSize : 0, name);
    const TBPSHeader h = ReadHeader(patch, in);
    if (h.TargetSize > BPSMaxTargetSize)
        throw in.Fail("it would make a file of " + std::to_string(h.TargetSize) + " bytes, more than the " +
                      std::to_string(BPSMaxTargetSize >> 20) + " MiB we accept.");
    const uint32_t sourceCrc = CRC32(source);
    if (h.SourceSize != source.size() || h.SourceCRC != sourceCrc)
        throw EditorError("This patch is for a different file: expected CRC32 " + Hex8(h.SourceCRC) + ", size " + std::to_string(h.SourceSize) +
                          "; this file has CRC32 " + Hex8(sourceCrc) + ", size " + std::to_string(source.size()) + ".");

    const size_t size = static_cast<size_t>(h.TargetSize);
    std::vector<uint8_t> out(size);
    size_t written = 0;
    uint64_t sourceRel = 0, targetRel = 0;
    while (in.Left() > 0) {
        const size_t at = in.Pos();
        const uint64_t data = in.Number("action");
        const auto kind = static_cast<TAction>(data & 3);
        const uint64_t len = (data >> 2) + 1;
        auto where = [&] { return " (the action at patch byte " + std::to_string(at) + ")"; };
        if (len > size - written) throw in.Fail("it writes past the end of the " + std::to_string(size) + "-byte result" + where() + ".");
        // Relative offsets move the read positions, which must stay inside what can be read.
        auto move = [&](uint64_t& rel, uint64_t limit, const char* what) {
            const uint64_t v = in.Number("offset");
            const uint64_t dist = v >> 1;
            const bool back = (v & 1) != 0;
            if (back ? dist > rel : dist > limit - std::min(limit, rel))
                throw in.Fail(std::string("it reads before the start or past the end of the ") + what + where() + ".");
            rel = back ? rel - dist : rel + dist;
        };
        switch (kind) {
        case SourceRead:
            if (written + len > source.size()) throw in.Fail("it reads past the end of the source" + where() + ".");
            std::memcpy(out.data() + written, source.data() + written, static_cast<size_t>(len));
            break;
        case TargetRead:
            if (len > in.Left()) throw in.Fail("its stored bytes reach past the end of the patch" + where() + ".");
            std::memcpy(out.data() + written, in.Here(), static_cast<size_t>(len));
            in.Skip(static_cast<size_t>(len));
            break;
        case SourceCopy:
            move(sourceRel, source.size(), "source");
            if (sourceRel >= source.size() || len > source.size() - sourceRel) throw in.Fail("it reads past the end of the source" + where() + ".");
            std::memcpy(out.data() + written, source.data() + sourceRel, static_cast<size_t>(len));
            sourceRel += len;
            break;
        case TargetCopy:
            move(targetRel, written, "target");
            if (targetRel >= written) throw in.Fail("it copies from target bytes not yet written" + where() + ".");
            // Byte by byte: the copy may read what it has just written.
            for (uint64_t k = 0; k < len; ++k) out[written + k] = out[static_cast<size_t>(targetRel + k)];
            targetRel += len;
            break;
        }
        written += static_cast<size_t>(len);
    }
    if (written != size) throw in.Fail("it writes " + std::to_string(written) + " of the " + std::to_string(size) + " bytes of the result.");
    const uint32_t targetCrc = CRC32(out);
    if (targetCrc != h.TargetCRC)
        throw in.Fail("the result's CRC32 is " + Hex8(targetCrc) + " where the patch expects " + Hex8(h.TargetCRC) + ".");
    return out;
}
