#pragma once
// The search state behind the IPS writer's cluster search (ips_search.cpp): how states, links and
// coasting groups are kept.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "patches/zeroed_memory.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ips_search {

enum Top : uint32_t { TopNone = 0, TopPlain = 1, TopRLE = 2 };

// A state's cost and the lengths of its open records in one word, so that one comparison orders states:
// the cheapest, then the shorter top record, then the shorter bottom record (which leaves the most room
// below the 65535-byte limit). Costs count from the cluster's start; 30 bits hold any.
using TKey = uint64_t;
constexpr int CostShift = 34, TopShift = 17;
constexpr TKey LenMask = 0x1FFFF, TopMask = LenMask << TopShift, CostMask = ~(TopMask | LenMask);
// No state: above every real one, and its lengths read as too long to go on.
constexpr TKey NoState = ~TKey{0};
constexpr TKey Cost(uint32_t c) { return TKey{c} << CostShift; }
constexpr TKey TopLen(uint32_t n) { return TKey{n} << TopShift; }
inline uint32_t CostOf(TKey k) { return static_cast<uint32_t>(k >> CostShift); }
inline uint32_t TopLenOf(TKey k) { return static_cast<uint32_t>((k >> TopShift) & LenMask); }
inline uint32_t BottomLenOf(TKey k) { return static_cast<uint32_t>(k & LenMask); }

// The states at one position sit in slots: 0-2 the tops (none, plain, RLE) without a bottom record,
// 3 + 3k + top the tops over the bottom of group k, one group for each bottom value that is open. Links
// name a state of the previous step by its slot in that step's links, or, when its group coasted
// through that step (see TCoasting), by 3 + 3 * value + top with the Coasted bit.
constexpr size_t GroupSlot(size_t k) { return 3 + 3 * k; }
constexpr uint32_t Coasted = 1 << 13;
// The top of each slot, looked up: the walk back asks it at every step.
inline constexpr std::array<uint8_t, 0x400> SlotTops = [] {
    std::array<uint8_t, 0x400> tops{};
    for (uint32_t s = 0; s < tops.size(); ++s) tops[s] = static_cast<uint8_t>(s < 3 ? s : (s - 3) % 3);
    return tops;
}();
// Slots, and coasted refs without their bit, are below 0x400 (see below).
constexpr uint32_t TopOfSlot(uint32_t s) { return SlotTops[s & (SlotTops.size() - 1)]; }
constexpr uint32_t CoastedRef(uint32_t value) { return (3 + 3 * value) | Coasted; }

// What the walk back needs of a state, kept for every step in 16 bits (heavy edits make millions): the
// state it came from in the previous step (bits 0-9 and 13), and which records opened here (10-12). A bottom
// opens where it first shows, so its value is the edited byte there, or the next one for a bottom opened
// early before the "EOF" offset.
using TLink = uint16_t;
constexpr uint32_t TopOpened = 1, BottomOpened = 2, OpenedForNext = 4;
constexpr TLink Link(uint32_t from, uint32_t opened = 0) { return static_cast<TLink>(from | opened << 10); }
inline uint32_t FromOf(TLink l) { return l & ~(7u << 10); }
inline uint32_t OpenedOf(TLink l) { return l >> 10; }
static_assert(GroupSlot(256) <= 0x400 && (3 + 3 * 255) < 0x400);

// A group coasts while it holds a plain top and nothing else but, perhaps, the RLE top that opened at
// this byte from that plain state, and its bottom does not show at the next byte. At such a byte it only
// goes on: the plain top one byte longer and costlier, links to itself, and the RLE top opens from it
// again, kept or dropped for all coasting groups alike. Heavy edits carry about 256 groups so for
// thousands of bytes, and stepping each of them at every byte cost most of the search. Coasting groups
// wait here instead, their figures relative to a step count, until a step treats them otherwise.
class TCoasting {
public:
    bool Empty() const { return n_ == 0; }
    bool Has(uint32_t v) const { return at_[v] != Absent; }
    void Clear() {
        for (uint32_t k = 0; k < n_; ++k) at_[value_[k]] = Absent, Unset(k);
        n_ = 0, shift_ = 0, dirty_ = false;
        lowCost_ = lowTop_ = std::numeric_limits<int32_t>::max();
        highCost_ = highTop_ = highBottom_ = std::numeric_limits<int32_t>::min();
        passCost_ = passTop_ = std::numeric_limits<int32_t>::min();
        fresh_.clear();
    }
    // Every plain state len bytes on.
    void Advance(uint32_t len) { shift_ += static_cast<int32_t>(len); }

    // ref: how the last step's links name the group.
    void Add(uint32_t v, uint32_t seq, TKey plain, uint32_t ref) {
        const uint32_t k = n_++;
        ref_[k] = ref;
        since_[k] = shift_;
        at_[v] = static_cast<uint16_t>(k);
        value_[k] = static_cast<uint8_t>(v);
        seq_[k] = seq;
        cost_[k] = static_cast<int32_t>(CostOf(plain)) - shift_;
        top_[k] = static_cast<int32_t>(TopLenOf(plain)) - shift_;
        bottom_[k] = static_cast<int32_t>(BottomLenOf(plain)) - shift_;
        Bound(k);
        fresh_.push_back(static_cast<uint8_t>(v));
        if (!dirty_) Note(k);
    }
    // Removes group v, returning its plain state and how the last step's links name it.
    TKey Take(uint32_t v, uint32_t& ref) {
        const uint32_t k = at_[v], last = --n_;
        const TKey plain = Plain(k);
        ref = since_[k] == shift_ ? ref_[k] : CoastedRef(v);
        at_[v] = Absent;
        if (k != last) {
            value_[k] = value_[last], seq_[k] = seq_[last], ref_[k] = ref_[last], since_[k] = since_[last];
            cost_[k] = cost_[last], top_[k] = top_[last], bottom_[k] = bottom_[last];
            at_[value_[k]] = static_cast<uint16_t>(k);
        }
        Unset(last);
        // The figures below name groups by value, so only losing one of those makes them stale.
        dirty_ = dirty_ || v == cheapest_ || v == cheapestTop_ || v == leastCost_ || v == longestTop_ || v == longestBottom_;
        return plain;
    }
    uint32_t Size() const { return n_; }
    uint32_t ValueAt(uint32_t k) const { return value_[k]; }
    // Group k's plain state, and how the last step's links name the group.
    TKey PlainAt(uint32_t k) const { return Plain(k); }
    uint32_t RefAt(uint32_t k) const { return since_[k] == shift_ ? ref_[k] : CoastedRef(value_[k]); }

    // The cheapest plain state (then the earliest group), and that without its bottom's length.
    TKey Cheapest(uint32_t& v) { return Fresh().Key(v = cheapest_); }
    TKey CheapestTop(uint32_t& v) { return Fresh().Key(v = cheapestTop_) & ~LenMask; }
    uint32_t LeastCost(uint32_t& v) { return CostOf(Fresh().Key(v = leastCost_)); }
    uint32_t Longest() {
        Fresh();
        return static_cast<uint32_t>(std::max(top_[at_[longestTop_]], bottom_[at_[longestBottom_]]) + shift_);
    }

    // Whether any group has cost < costBelow, top >= topFrom, bottom >= bottomFrom, or both cost >= costAnd
    // and top >= topAnd; the values of those go to 'out'.
    // The caller takes those groups out.
    bool Select(int64_t costBelow, int64_t topFrom, int64_t bottomFrom, int64_t costAnd, int64_t topAnd, std::vector<uint32_t>& out) {
        // x >= bound as x > bound - 1: the compare SSE2 has.
        const int32_t cb = Rel(costBelow), tf = Rel(topFrom - 1), bf = Rel(bottomFrom - 1), ca = Rel(costAnd - 1), ta = Rel(topAnd - 1);
        auto hit = [&](uint32_t k) { return (cost_[k] < cb) | (top_[k] > tf) | (bottom_[k] > bf) | ((cost_[k] > ca) & (top_[k] > ta)); };
        if (NoneCanHit(cb, tf, bf, ca, ta)) {
            passCost_ = ca, passTop_ = ta;
            fresh_.clear();
            return false;
        }
        bool any = false;
#if defined(__SSE2__)
        // Four groups at a time; the slots past the last hold a group that never matches.
        const __m128i vcb = _mm_set1_epi32(cb), vtf = _mm_set1_epi32(tf), vbf = _mm_set1_epi32(bf), vca = _mm_set1_epi32(ca), vta = _mm_set1_epi32(ta);
        __m128i acc = _mm_setzero_si128();
        for (uint32_t k = 0; k < n_; k += 4) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&cost_[k]));
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&top_[k]));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&bottom_[k]));
            const __m128i h = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi32(c, vcb), _mm_cmpgt_epi32(t, vtf)),
                                           _mm_or_si128(_mm_cmpgt_epi32(b, vbf), _mm_and_si128(_mm_cmpgt_epi32(c, vca), _mm_cmpgt_epi32(t, vta))));
            acc = _mm_or_si128(acc, h);
        }
        any = _mm_movemask_epi8(acc) != 0;
#else
        for (uint32_t k = 0; k < n_; ++k) any |= hit(k);
#endif
        // What stays misses every bound; its extremes are counted again.
        lowCost_ = lowTop_ = std::numeric_limits<int32_t>::max();
        highCost_ = highTop_ = highBottom_ = std::numeric_limits<int32_t>::min();
        for (uint32_t k = 0; k < n_; ++k) {
            if (any && hit(k))
                out.push_back(value_[k]);
            else
                Bound(k);
        }
        passCost_ = ca, passTop_ = ta;
        fresh_.clear();
        return any;
    }
    // A bound past any state.
    static constexpr int64_t Never = int64_t{1} << 40;

private:
    // Whether no group can meet the bounds, known without a pass over all: from the groups' extremes,
    // and for cost and top together, from the last pass (every group there missed passCost_ and passTop_,
    // so missed any higher ones too) and the groups that joined since.
    bool NoneCanHit(int32_t cb, int32_t tf, int32_t bf, int32_t ca, int32_t ta) const {
        if (lowCost_ < cb || highTop_ > tf || highBottom_ > bf) return false;
        if (highCost_ <= ca || highTop_ <= ta || (lowTop_ > ta && highCost_ <= ca)) return true;
        if (ca < passCost_ || ta < passTop_) return false;
        for (const uint8_t v : fresh_)
            if (Has(v) && cost_[at_[v]] > ca && top_[at_[v]] > ta) return false;
        return true;
    }
    void Bound(uint32_t k) {
        lowCost_ = std::min(lowCost_, cost_[k]), highCost_ = std::max(highCost_, cost_[k]);
        lowTop_ = std::min(lowTop_, top_[k]), highTop_ = std::max(highTop_, top_[k]);
        highBottom_ = std::max(highBottom_, bottom_[k]);
    }

    static constexpr uint16_t Absent = 0xFFFF;
    // A bound made relative, clamped: bounds past any state stay past them.
    int32_t Rel(int64_t x) const {
        return static_cast<int32_t>(std::clamp<int64_t>(x - shift_, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }
    // A slot that no bound selects.
    void Unset(uint32_t k) {
        cost_[k] = std::numeric_limits<int32_t>::max();
        top_[k] = bottom_[k] = std::numeric_limits<int32_t>::min();
    }
    TKey Plain(uint32_t k) const {
        return Cost(static_cast<uint32_t>(cost_[k] + shift_)) | TopLen(static_cast<uint32_t>(top_[k] + shift_)) | static_cast<uint32_t>(bottom_[k] + shift_);
    }
    TKey Key(uint32_t v) const { return Plain(at_[v]); }
    // Keeps the figures for group k as it joins (or as all are counted again).
    void Note(uint32_t k) {
        const uint32_t v = value_[k];
        if (n_ == 1 && k == 0) {
            cheapest_ = cheapestTop_ = leastCost_ = longestTop_ = longestBottom_ = v;
            return;
        }
        auto before = [&](int32_t a, int32_t b, uint32_t w) { return a < b || (a == b && seq_[k] < seq_[at_[w]]); };
        const uint32_t c = at_[cheapest_];
        if (cost_[k] != cost_[c] ? cost_[k] < cost_[c] : top_[k] != top_[c] ? top_[k] < top_[c] : before(bottom_[k], bottom_[c], cheapest_))
            cheapest_ = v;
        const uint32_t ct = at_[cheapestTop_];
        if (cost_[k] != cost_[ct] ? cost_[k] < cost_[ct] : before(top_[k], top_[ct], cheapestTop_)) cheapestTop_ = v;
        if (before(cost_[k], cost_[at_[leastCost_]], leastCost_)) leastCost_ = v;
        if (top_[k] > top_[at_[longestTop_]]) longestTop_ = v;
        if (bottom_[k] > bottom_[at_[longestBottom_]]) longestBottom_ = v;
    }
    TCoasting& Fresh() {
        if (dirty_ && n_ > 0) {
            cheapest_ = cheapestTop_ = leastCost_ = longestTop_ = longestBottom_ = value_[0];
            for (uint32_t k = 1; k < n_; ++k) Note(k);
        }
        dirty_ = false;
        return *this;
    }

    std::array<int32_t, 256> cost_ = Filled(std::numeric_limits<int32_t>::max()), top_ = Filled(std::numeric_limits<int32_t>::min()),
                             bottom_ = Filled(std::numeric_limits<int32_t>::min()), since_;
    std::array<uint32_t, 256> seq_, ref_;
    std::array<uint8_t, 256> value_;
    std::array<uint16_t, 256> at_ = MakeAbsent();
    uint32_t n_ = 0;
    int32_t shift_ = 0;
    // Bounds on every group's figures (lowest and highest), looser after groups leave.
    int32_t lowCost_ = std::numeric_limits<int32_t>::max(), highCost_ = std::numeric_limits<int32_t>::min();
    int32_t lowTop_ = std::numeric_limits<int32_t>::max(), highTop_ = std::numeric_limits<int32_t>::min();
    int32_t highBottom_ = std::numeric_limits<int32_t>::min();
    // The cost and top bounds of the last pass, and the groups that joined since.
    int32_t passCost_ = std::numeric_limits<int32_t>::min(), passTop_ = std::numeric_limits<int32_t>::min();
    std::vector<uint8_t> fresh_;
    bool dirty_ = false;
    uint32_t cheapest_ = 0, cheapestTop_ = 0, leastCost_ = 0, longestTop_ = 0, longestBottom_ = 0;
    static std::array<int32_t, 256> Filled(int32_t v) {
        std::array<int32_t, 256> a;
        a.fill(v);
        return a;
    }
    static std::array<uint16_t, 256> MakeAbsent() {
        std::array<uint16_t, 256> a;
        a.fill(Absent);
        return a;
    }
};

// Storage for links. A commit (see TClusterSolver::TryCommit) frees the chunks of the steps it drops for
// the steps to come, so a search whose states keep agreeing on their past stays in a few small chunks;
// one that keeps many steps goes on in 2 MiB pages (see zeroed_memory.h).
constexpr size_t SmallChunk = size_t{1} << 13, LargeChunk = size_t{1} << 20;
// Chunks in use before the large ones start.
constexpr size_t SmallChunks = 64;
struct TChunk {
    TZeroedMemory Memory;
    TLink* Links;
    size_t Size;
    // A small chunk fills up before it is reused, so its pages are mapped in at once.
    explicit TChunk(size_t size) : Memory(size * sizeof(TLink), size == SmallChunk), Links(reinterpret_cast<TLink*>(Memory.Data())), Size(size) {}
    bool Holds(const TLink* p) const { return p >= Links && p < Links + Size; }
};

// A layer holds the groups that coast (see TCoasting) apart, so Key and Value list only the others; the
// figures below count both.
struct TLayer {
    std::array<TKey, GroupSlot(256)> Key;
    std::array<uint32_t, 256> Value;  // of each group's bottom
    size_t Groups = 0;
    uint32_t Longest = 0;  // record, top or bottom, of any state
    // The cheapest plain and RLE tops, over any bottom or none, without their bottom's length (and how
    // links name the first of equal ones); NoState when there are none.
    TKey MinPlain = NoState, MinRLE = NoState;
    uint32_t MinPlainSlot = 0, MinRLESlot = 0;
    // How the links of the next step name each group's states, as for its tops without a bottom.
    std::array<uint32_t, 256> Ref;
    uint32_t RefOf(uint32_t slot) const { return slot < 3 ? slot : Ref[(slot - 3) / 3] + (slot - 3) % 3; }
};

// The three tops over one bottom (or over none) as a step makes them.
struct TTops {
    std::array<TKey, 3> Key{NoState, NoState, NoState};
    std::array<TLink, 3> Link{};
    void Offer(uint32_t top, TKey key, TLink link) {
        if (key < Key[top]) Key[top] = key, Link[top] = link;
    }
    void Offer(const TTops& o) {
        for (uint32_t t = TopNone; t <= TopRLE; ++t) Offer(t, o.Key[t], o.Link[t]);
    }
};

// One step of the search: a single position, or the middle of a stretch crossed at once.
struct TStep {
    uint32_t Pos, Len;
    const TLink* Links;  // one a slot
};

// The steps of one run of the search since its last commit.
class TSteps {
public:
    void Clear() { size_ = 0; }
    void push_back(const TStep& s) {
        if (size_ == capacity_) Grow();
        Data()[size_++] = s;
    }
    size_t size() const { return size_; }
    const TStep& operator[](size_t k) const { return Data()[k]; }
    // Drops the first n steps.
    void DropFront(size_t n) {
        std::memmove(Data(), Data() + n, (size_ - n) * sizeof(TStep));
        size_ -= n;
    }

private:
    TStep* Data() const { return reinterpret_cast<TStep*>(memory_.Data()); }
    void Grow() {
        const size_t capacity = std::max<size_t>(4096, 2 * capacity_);
        TZeroedMemory more(capacity * sizeof(TStep));
        if (size_ > 0) std::memcpy(more.Data(), memory_.Data(), size_ * sizeof(TStep));
        memory_ = std::move(more), capacity_ = capacity;
    }
    TZeroedMemory memory_;
    size_t size_ = 0, capacity_ = 0;
};

// A group set apart to coast after a step, and its slot in that step's links.
struct TRest {
    uint32_t Step;
    uint16_t Value, Slot;
};

// When bottom states are dropped for their cost (DropFrom) and kept for their short top (KeepBelow).
struct TPrune {
    std::array<TKey, 3> DropFrom;
    std::array<uint32_t, 3> KeepBelow;
};

}  // namespace ips_search
