#include "patches/ips_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "patches/byte_scan.h"
#include "patches/ips_format.h"
#include "patches/ips_search_state.h"
#include "rom/Errors.h"

// Cost model: a plain record costs 5 + n bytes, an RLE record 8; "PATCH", "EOF" and the truncation size
// are fixed. Records apply in order, so a patch may lay records in two layers: a bottom layer of RLE
// records, and on top of it plain and RLE records that overwrite part of them. A long run of one value
// with a few other bytes inside is then one RLE record plus small records on top, instead of a chain of
// RLE and plain records. Within each layer records do not overlap.
//
// We find the cheapest such patch by dynamic programming over the byte positions. A state is what is open
// at a position: top layer none / plain / RLE, bottom layer none or an RLE record of some value. A byte must
// end up equal to the edited file: under an open top record it is (plain records copy the edited bytes, RLE
// records only continue over equal bytes); otherwise the bottom record's value must match it, or, with
// nothing open, the clean byte must already be right. A bottom record starts where it first shows, so its
// value is that byte's. For each state we keep the cheapest way to reach it (ties: the shorter open
// records, which leaves the most room below the 65535-byte limit). A bottom state that costs 8 or more
// above the same top without a bottom is dropped: opening that bottom later, where it would first show,
// costs no more. Apart from the record-length limit, and two bottoms showing side by side in a gap of a
// long changed stretch (see VariedJumpLength), this finds the cheapest two-layer patch.
//
// Six things keep it fast on large files without making the result larger:
// - Changed bytes are grouped into clusters; an unchanged gap of 32 or more bytes in which every value
//   leaves at least 3 other bytes separates clusters, which are solved one by one. Across such a gap no
//   record pays: a plain record split in two saves the gap's length less 5, and a bottom record split in
//   two (8) saves the top records that hid the other bytes (at least 8).
// - Inside a cluster, the middle of a long stretch of equal edited bytes that are all changed or all
//   unchanged is crossed in one step: there, opening a record never beats opening it at the stretch's last
//   byte, so states only go on or close. So is the middle of a long stretch of changed bytes with no 4 equal
//   in a row, where only plain records on top go on; without the limit, also across a byte left unchanged
//   in it where closing the plain record around that byte cannot pay.
// - A cluster that is one run of changed bytes, of at most 8 or without 4 equal bytes in a row, is one
//   record: plain, or RLE when all its bytes are equal and there are more than 3.
// - Of heavy edits' many bottom groups, those whose states only go on for the moment wait apart and are
//   moved on all at once (see TCoasting), with the same states and choices as when each is stepped.
// - The past that every live state's way back passes through is settled every few hundred steps (see
//   TryCommit): its records are found then and its links dropped, so memory follows the states' lag
//   rather than the cluster's length.
// - A cluster with few bottom groups open at a time, as most are, first gets the lean search (see LeanRun):
//   the same search without record lengths, each state one number. A long cluster whose records then
//   pass the length limit goes to the full search.
// None of these is applied near the offset that reads as "EOF", where records must start one byte early.

namespace {

using namespace ips_search;

constexpr uint32_t BottomDropMargin = 8;
// Stretches are crossed at once from this length: drawn tiles are full of short ones, and a jump over 3
// bytes costs less than stepping them.
constexpr size_t MinJump = 3;
constexpr uint32_t LimitMargin = 64;
// Groups coast once this many are open.
constexpr size_t CoastFrom = 32;
// Steps kept before the past that all states agree on is settled (see TryCommit), and the few that tests
// settle after.
constexpr size_t CommitEvery = 512, OftenCommitEvery = 8;
// Without a limit: the length no record reaches, and the longest jump between shortenings of lengths.
constexpr uint32_t UnlimitedLength = 0x1FFFE;
constexpr size_t UnlimitedJump = 0x8000;

using TFound = TIPSFound;

class TClusterSolver {
public:
    TClusterSolver(std::span<const uint8_t> clean, std::span<const uint8_t> edited, size_t coastFrom, size_t commitEvery, bool lean)
        : clean_(clean), edited_(edited), lean_(lean ? std::make_unique<TLean[]>(2) : nullptr), layers_(std::make_unique<TLayer[]>(2)),
          cur_(&layers_[0]), next_(&layers_[1]), coastFrom_(coastFrom), commitEvery_(commitEvery) {}

    // Appends the records for [lo, hi): bottom layer to 'bottom', top layer to 'top'.
    //
    // A cluster longer than a record can be is first solved as if records had no length limit: when that
    // cheapest patch keeps to the limit anyway, nothing cheaper keeps to it. Otherwise it is solved again
    // with the limit, keeping a bottom state whose top is shorter than the same top without a bottom.
    void Solve(size_t lo, size_t hi, std::vector<TFound>& bottom, std::vector<TFound>& top) {
        hi_ = hi;
        // Commits put what they settle straight into the lists, after what the caller had there.
        committed_ = {&top, &bottom};
        kept_ = {top.size(), bottom.size()};
        const bool lean = lean_ && !NearEOF(lo, hi);
        if (hi - lo <= IPSMaxRecordLength) {
            if (lean && LeanRun(lo, hi))
                ++leanSolved_;
            else
                Run(lo, hi, Mode::Short);
        } else if (lean && LeanRun(lo, hi) && Fits()) {
            ++leanSolved_;
        } else {
            Run(lo, hi, Mode::Unlimited);
            if (!Fits()) Run(lo, hi, Mode::Limited);
        }
        const size_t bottoms = bottom.size(), tops = top.size();
        Walk([&](bool inBottom, const TFound& r) { (inBottom ? bottom : top).push_back(r); });
        std::reverse(bottom.begin() + static_cast<std::ptrdiff_t>(bottoms), bottom.end());
        std::reverse(top.begin() + static_cast<std::ptrdiff_t>(tops), top.end());
    }

    size_t MostKept() const { return mostKept_; }
    size_t LeanSolved() const { return leanSolved_; }

private:
    // Short: no record can reach the limit. Unlimited: records may be longer (lengths only break ties).
    // Limited: records keep to the limit in a cluster where they could pass it.
    enum class Mode { Short, Unlimited, Limited };

    // A run starts with nothing kept and nothing settled.
    void Begin(Mode mode) {
        mode_ = mode;
        limit_ = mode == Mode::Unlimited ? UnlimitedLength : IPSMaxRecordLength;
        chunk_ = chunkUsed_ = 0;
        steps_.Clear();
        stepBase_ = 0;
        boundary_ = {};
        committed_[0]->resize(kept_[0]), committed_[1]->resize(kept_[1]);
        committedFit_ = true;
        nextCommit_ = commitEvery_;
        rests_.clear();
        coasted_ = false;
        coast_.Clear();
        nextSeq_ = 0;
        noStretchJumpBefore_ = noVariedJumpBefore_ = 0;
        leanRun_ = false;
    }

    void Run(size_t lo, size_t hi, Mode mode) {
        Begin(mode);
        // Before lo: nothing open.
        cur_->Groups = 0;
        cur_->Longest = 0;
        cur_->MinPlain = cur_->MinRLE = NoState;
        cur_->Key[TopNone] = bestKey_ = 0;
        cur_->Key[TopPlain] = cur_->Key[TopRLE] = NoState;
        bestSlot_ = TopNone;
        size_t shortened = lo;
        for (size_t i = lo; i < hi;) {
            if (mode == Mode::Unlimited && i - shortened >= UnlimitedJump) {
                WakeAll();
                Shorten(static_cast<uint32_t>(i - shortened));
                shortened = i;
            }
            size_t jump = JumpLength(i, lo, hi);
            const bool varied = jump == 0 && (jump = VariedJumpLength(i, lo, hi)) > 0;
            if (jump > 0 && !varied) WakeAll();
            if (varied) {
                PlainJump(i, jump, hi);
                i += jump;
            } else if (jump > 0) {
                Jump(i, jump, hi);
                i += jump;
            } else {
                Byte(i, hi);
                ++i;
            }
            std::swap(cur_, next_);
            if (steps_.size() >= nextCommit_) TryCommit();
        }
        mostKept_ = std::max(mostKept_, steps_.size());
    }

    // The lean search of a cluster far from the "EOF" offset: the same steps, jumps and settling as a run
    // without the length limit, but lengths are not counted at all, and each state is one number, its cost
    // above the link that reached it (see TLean). A state's cheapest way is then one comparison, and which
    // of two equally cheap ways stays is decided by the link alone: the patch may differ from the full
    // search's in which equally cheap records it holds, never in its size. In a short cluster no record
    // can reach the limit; in a longer one the caller checks that none did (see Solve). Without coasting,
    // many groups would cost more here than there: a cluster that opens more than LeanGroups groups is
    // left to the full search. Returns whether the cluster was solved.
    bool LeanRun(size_t lo, size_t hi) {
        Begin(Mode::Short);
        leanRun_ = true;
        TLean* from = &lean_[0];
        TLean* to = &lean_[1];
        from->Bare = {TopNone, LeanNone | TopPlain, LeanNone | TopRLE};
        from->Groups = 0;
        from->Best = from->Bare[TopNone], from->MinPlain = from->Bare[TopPlain], from->MinRLE = from->Bare[TopRLE];
        for (size_t i = lo; i < hi;) {
            // Most bytes start no jump, which the first tests of JumpLength and VariedJumpLength tell.
            size_t jump = i >= noStretchJumpBefore_ && i > lo && edited_[i] == edited_[i - 1] ? JumpLength(i, lo, hi) : 0;
            const bool varied = jump == 0 && i >= noVariedJumpBefore_ && (jump = VariedJumpLength(i, lo, hi)) > 0;
            if (varied) {
                LeanPlainJump(*from, *to, i, jump);
                i += jump;
            } else if (jump > 0) {
                LeanJump(*from, *to, i, jump);
                i += jump;
            } else {
                if (from->Groups + 1 > LeanGroups) return false;
                LeanByte(*from, *to, i);
                ++i;
            }
            std::swap(from, to);
            if (steps_.size() >= nextCommit_) {
                live_.clear();
                from->ForEach([&](uint32_t slot, int64_t) { live_.push_back(slot); });
                TrySettle();
            }
        }
        mostKept_ = std::max(mostKept_, steps_.size());
        bestSlot_ = static_cast<uint32_t>(from->Best & LinkBits);
        return true;
    }

    // A state of the lean search: its cost above the link that reached it (see Link), so that the
    // cheaper of two is the smaller, and of equally cheap ones the one with the smaller link. A layer keeps
    // each state with its own slot in place of its link: what the next step's links name it by.
    static constexpr int64_t LeanNone = int64_t{1} << 60, LinkBits = 0xFFFF, LeanByteCost = int64_t{1} << 16;
    static int64_t LeanCost(int64_t w) { return w & ~LinkBits; }
    static int64_t Opening(int64_t w, uint32_t opened) { return w | Link(0, opened); }
    static constexpr size_t LeanGroups = CoastFrom;
    struct TLean {
        std::array<int64_t, 3> Bare;  // the tops without a bottom
        uint32_t Groups = 0;
        std::array<std::array<int64_t, 3>, LeanGroups> Tops;  // over the bottom of each group
        std::array<uint8_t, LeanGroups> Value;
        // The cheapest state, and the cheapest plain and RLE tops over any bottom or none.
        int64_t Best, MinPlain, MinRLE;
        // f(slot, state) for every state there is.
        template <class F>
        void ForEach(F&& f) const {
            for (uint32_t t = TopNone; t <= TopRLE; ++t)
                if (Bare[t] < LeanNone) f(t, Bare[t]);
            for (uint32_t k = 0; k < Groups; ++k)
                for (uint32_t t = TopNone; t <= TopRLE; ++t)
                    if (Tops[k][t] < LeanNone) f(static_cast<uint32_t>(GroupSlot(k)) + t, Tops[k][t]);
        }
    };

    // A step of the lean search: its tops without a bottom, then its groups, each kept when a state of it
    // costs less than 8 above the same top without a bottom (see Pruning). Writes the links and keeps the
    // layer's cheapest states.
    class TLeanWriter {
    public:
        [[gnu::always_inline]] TLeanWriter(TClusterSolver& s, TLean& to, size_t pos, size_t len, uint32_t maxGroups,
                                           const std::array<int64_t, 3>& bare)
            : solver_(s), to_(to) {
            links_ = s.Links(GroupSlot(maxGroups));
            s.steps_.push_back({static_cast<uint32_t>(pos), static_cast<uint32_t>(len), links_});
            for (uint32_t t = TopNone; t <= TopRLE; ++t) {
                links_[t] = static_cast<TLink>(bare[t]);
                to.Bare[t] = LeanCost(bare[t]) | t;
                drop_[t] = LeanCost(bare[t]) + BottomDropMargin * LeanByteCost;
            }
            to.Groups = 0;
            best_ = std::min({to.Bare[TopNone], to.Bare[TopPlain], to.Bare[TopRLE]});
            minPlain_ = to.Bare[TopPlain], minRLE_ = to.Bare[TopRLE];
        }
        [[gnu::always_inline]] void Group(int64_t none, int64_t plain, int64_t rle, uint8_t value) {
            none = none >= drop_[TopNone] ? LeanNone : none;
            plain = plain >= drop_[TopPlain] ? LeanNone : plain;
            rle = rle >= drop_[TopRLE] ? LeanNone : rle;
            if (std::min({none, plain, rle}) >= LeanNone) return;
            const uint32_t k = to_.Groups++, base = static_cast<uint32_t>(GroupSlot(k));
            TLink* l = links_ + base;
            l[TopNone] = static_cast<TLink>(none), l[TopPlain] = static_cast<TLink>(plain), l[TopRLE] = static_cast<TLink>(rle);
            none = LeanCost(none) | (base + TopNone), plain = LeanCost(plain) | (base + TopPlain), rle = LeanCost(rle) | (base + TopRLE);
            to_.Tops[k] = {none, plain, rle};
            to_.Value[k] = value;
            best_ = std::min({best_, none, plain, rle});
            minPlain_ = std::min(minPlain_, plain), minRLE_ = std::min(minRLE_, rle);
        }
        [[gnu::always_inline]] ~TLeanWriter() {
            to_.Best = best_, to_.MinPlain = minPlain_, to_.MinRLE = minRLE_;
            solver_.chunkUsed_ += GroupSlot(to_.Groups);
        }

    private:
        TClusterSolver& solver_;
        TLean& to_;
        TLink* links_;
        std::array<int64_t, 3> drop_;
        int64_t best_, minPlain_, minRLE_;
    };

    // Byte i in the lean search, as Byte.
    void LeanByte(const TLean& from, TLean& to, size_t i) {
        const bool must = Must(i), sameAsPrev = i > 0 && edited_[i - 1] == edited_[i];
        // One step for each kind of byte, so that neither is asked again for every group.
        if (must)
            sameAsPrev ? LeanByte<true, true>(from, to, i) : LeanByte<true, false>(from, to, i);
        else
            sameAsPrev ? LeanByte<false, true>(from, to, i) : LeanByte<false, false>(from, to, i);
    }
    // must: the byte is changed; sameAsPrev: it equals the one before.
    template <bool must, bool sameAsPrev>
    void LeanByte(const TLean& from, TLean& to, size_t i) {
        const uint8_t e = edited_[i];
        constexpr int64_t B = LeanByteCost;
        const int64_t best = from.Best;
        const std::array<int64_t, 3> bare{must ? LeanNone : best, std::min(from.MinPlain + B, Opening(best + 6 * B, TopOpened)),
                                          std::min(sameAsPrev ? from.MinRLE : LeanNone, Opening(best + 8 * B, TopOpened))};
        // A bottom of e opens where it shows, but not at a byte left as it was.
        int64_t opened = must ? Opening(best + 8 * B, BottomOpened) : LeanNone;
        TLeanWriter out(*this, to, i, 1, from.Groups + 1, bare);
        for (uint32_t k = 0; k < from.Groups; ++k) {
            const int64_t n = from.Tops[k][TopNone], p = from.Tops[k][TopPlain], r = from.Tops[k][TopRLE];
            // The bottom goes on: shown, or under a top that goes on or opens over it.
            const int64_t carried = std::min({n, p, r});
            int64_t none = LeanNone;
            if (from.Value[k] == e) none = std::min(carried, opened), opened = LeanNone;
            out.Group(none, std::min(p + B, Opening(carried + 6 * B, TopOpened)),
                      std::min(sameAsPrev ? r : LeanNone, Opening(carried + 8 * B, TopOpened)), from.Value[k]);
        }
        if (opened < LeanNone) out.Group(opened, LeanNone, LeanNone, e);
    }

    // Crosses a stretch as Jump does.
    void LeanJump(const TLean& from, TLean& to, size_t i, size_t len) {
        const uint8_t v = edited_[i];
        const bool must = Must(i);
        const int64_t m = static_cast<int64_t>(len) * LeanByteCost;
        // Tops go on with their bottom closed, or everything closes.
        std::array<int64_t, 3> bare{must ? LeanNone : from.Best, from.MinPlain + m, from.MinRLE};
        TLeanWriter out(*this, to, i, len, from.Groups, bare);
        for (uint32_t k = 0; k < from.Groups; ++k) {
            const int64_t n = from.Tops[k][TopNone], p = from.Tops[k][TopPlain], r = from.Tops[k][TopRLE];
            // Or the top closes (or was closed), and the bottom shows.
            out.Group(from.Value[k] == v ? std::min({n, p, r}) : LeanNone, p + m, r, from.Value[k]);
        }
    }

    // Crosses changed bytes as PlainJump does: only plain tops go on.
    void LeanPlainJump(const TLean& from, TLean& to, size_t i, size_t len) {
        const int64_t m = static_cast<int64_t>(len) * LeanByteCost;
        TLeanWriter out(*this, to, i, len, from.Groups, {LeanNone, from.MinPlain + m, LeanNone});
        for (uint32_t k = 0; k < from.Groups; ++k) out.Group(LeanNone, from.Tops[k][TopPlain] + m, LeanNone, from.Value[k]);
    }

    // Without a limit, lengths only break ties: every so often they are made shorter by the distance
    // covered since, down to 0, so that they never fill their bits.
    void Shorten(uint32_t by) {
        TLayer& l = *cur_;
        l.Longest = l.Longest > by ? l.Longest - by : 0;
        l.MinPlain = l.MinRLE = NoState;
        for (uint32_t s = 0; s < GroupSlot(l.Groups); ++s) {
            TKey& k = l.Key[s];
            if (k == NoState) continue;
            const uint32_t top = TopLenOf(k), bottom = BottomLenOf(k);
            k = (k & CostMask) | TopLen(top > by ? top - by : 0) | (bottom > by ? bottom - by : 0);
            if (TopOfSlot(s) == TopPlain && (k & ~LenMask) < l.MinPlain) l.MinPlain = k & ~LenMask, l.MinPlainSlot = l.RefOf(s);
            if (TopOfSlot(s) == TopRLE && (k & ~LenMask) < l.MinRLE) l.MinRLE = k & ~LenMask, l.MinRLESlot = l.RefOf(s);
        }
    }

    // Whether the records the last run found keep to the length limit.
    bool Fits() const {
        bool fits = committedFit_;
        Walk([&](bool, const TFound& r) { fits = fits && r.Length <= IPSMaxRecordLength; });
        return fits;
    }

private:
    bool Must(size_t i) const { return i >= clean_.size() || clean_[i] != edited_[i]; }
    static bool NearEOF(size_t from, size_t to) { return from <= IPSEOFOffset + 3 && to + 3 >= IPSEOFOffset; }

    // Records do not come near the length limit inside a jump: where they must be split, every position
    // is a choice. The room a jump has at position i, 0 for none. In a short cluster no record open at i
    // is longer than the way from lo, which spares the steps counting lengths.
    size_t JumpRoom(size_t i, size_t lo) const {
        // The lean search counts no lengths, and jumps as far as a stretch goes.
        if (leanRun_) return hi_;
        const uint32_t longest = mode_ == Mode::Short ? static_cast<uint32_t>(i - lo) : cur_->Longest;
        if (longest + LimitMargin + MinJump + 1 >= limit_) return 0;
        const size_t room = limit_ - LimitMargin - longest;
        // Without a limit, jumps stay short enough for lengths to be shortened in time.
        return mode_ == Mode::Unlimited ? std::min(room, UnlimitedJump) : room;
    }

    bool FourEqual(size_t k) const { return edited_[k] == edited_[k - 1] && edited_[k] == edited_[k - 2] && edited_[k] == edited_[k - 3]; }

    // Inside changed bytes with no 4 equal in a row, at least 4 from either end, only a plain record on top
    // pays: an RLE record there covers at most 3 bytes for 8, and closing the plain record to let a bottom
    // record show through at most 3 bytes costs 6 to open it again. The length to cross so, or 0. (Two
    // bottoms, one ending and one starting in the gap, can show 6: a bottom reaching from a run before the
    // stretch and another reaching to a run after it save a byte that way. This does not look for that.)
    size_t VariedJumpLength(size_t i, size_t lo, size_t hi) {
        if (i < noVariedJumpBefore_ || i < lo + 4 + 3) return 0;
        // A byte that cannot be crossed keeps the 4 after it from starting a jump too.
        for (size_t k = i + 1; k-- > i - 4;)
            if (!Must(k) || FourEqual(k)) {
                noVariedJumpBefore_ = k + 5;
                return 0;
            }
        const size_t room = JumpRoom(i, lo);
        if (room == 0) return 0;
        const size_t limit = std::min(hi, i + room + 4);
        size_t stop = VariedEnd(i, limit), end = stop;
        if (end < hi && end < limit && Must(end)) end -= 3;
        if (NearEOF(i, end) || end < i + 4 + MinJump) {
            // The later bytes of these changed ones stop there too, with less to cross. (The room shrinks
            // by at most a byte a byte, so it does not come before that stop.)
            if (stop < limit && !NearEOF(i, stop)) noVariedJumpBefore_ = stop;
            return 0;
        }
        // Heavy rewrites leave about one byte in 256 as it was. Such a byte, with long changed stretches
        // on both sides that would each be crossed anyway, is crossed with them when nothing around it can
        // pay for closing the plain record (see Crossable). Not with the limit: there a record that must
        // be split somewhere is best split at such a byte.
        while (mode_ != Mode::Limited && end == stop && stop < limit && !Must(stop)) {
            const size_t x = stop, next = VariedEnd(x + 1, limit);
            size_t nextEnd = next;
            if (next < hi && next < limit && Must(next)) nextEnd -= 3;
            // The stretch after x must be one that would be crossed from x + 5, with room to spare.
            if (nextEnd < x + 5 + 4 + MinJump + 2 || NearEOF(i, nextEnd) || !Crossable(x)) break;
            stop = next, end = nextEnd;
        }
        return std::min(end - 4 - i, room);
    }

    // The first position from i, at most limit, that is unchanged or the last of 4 equal bytes.
    size_t VariedEnd(size_t i, size_t limit) const {
        while (i < limit && Must(i) && !FourEqual(i)) ++i;
        return i;
    }

    // Whether a plain record on top going on over the unchanged byte x, amid changed bytes with no 4 equal
    // in a row, is never worse than closing it there. Closing it costs 5 to reopen and lets through a gap
    // within the 4 bytes either side: x, left as it is or under a bottom of its value; under the bottom
    // open before the gap and the one open after it, equal bytes; anything else costs 8 (an RLE record
    // on top, or a bottom that opens and closes within the gap). So the gap pays only when it can show 5
    // bytes in two runs of equal bytes, or in x and up to two runs of equal bytes beside it.
    bool Crossable(size_t x) const {
        for (size_t a = x - 4; a <= x; ++a) {
            int runs = 1, beside = 0;
            for (size_t k = a + 1; k < a + 5; ++k) runs += edited_[k] != edited_[k - 1];
            for (size_t k = a; k < a + 5; ++k)
                if (k != x && (k == a || k == x + 1 || edited_[k] != edited_[k - 1])) ++beside;
            if (runs <= 2 || beside <= 2) return false;
        }
        return true;
    }

    // The middle of a stretch of equal edited bytes with one changed-or-not flag, when long enough: the
    // stretch's first byte (before i) and last byte are stepped one by one.
    size_t JumpLength(size_t i, size_t lo, size_t hi) {
        if (i < noStretchJumpBefore_ || i <= lo || edited_[i] != edited_[i - 1] || Must(i) != Must(i - 1)) return 0;
        const size_t room = JumpRoom(i, lo);
        if (room == 0) return 0;
        const size_t limit = std::min(hi, i + room + 1);
        const uint8_t v = edited_[i];
        const bool must = Must(i);
        // Most stretches are too short to cross, which their next few bytes tell.
        for (size_t k = i + 1; k <= i + MinJump; ++k)
            if (k >= limit || edited_[k] != v || Must(k) != must) {
                if (k < limit) noStretchJumpBefore_ = k;
                return 0;
            }
        size_t end = StretchEnd(i, limit, v, must);
        if (NearEOF(i, end)) {
            if (i + 3 + MinJump + 1 >= IPSEOFOffset) return 0;
            end = IPSEOFOffset - 3;
        }
        // The stretch's last byte is stepped on its own.
        const size_t len = std::min(end - 1 - i, room);
        if (len >= MinJump) return len;
        // The stretch ends there: from its later bytes there is even less to cross.
        if (end < limit) noStretchJumpBefore_ = end;
        return 0;
    }

    // The end, at most limit, of the edited bytes equal to v from i on whose changed-or-not flag is must.
    size_t StretchEnd(size_t i, size_t limit, uint8_t v, bool must) const {
        const uint8_t* e = edited_.data();
        const uint8_t* c = clean_.data();
        const size_t both = std::min(limit, clean_.size());
        size_t k;
        if (must) {
            // Edited bytes of v over clean bytes that are not v, or past the clean file's end.
            k = FirstNot(e, i, limit, v);
            if (i < both) {
                const void* same = std::memchr(c + i, v, std::min(k, both) - i);
                if (same) k = static_cast<size_t>(static_cast<const uint8_t*>(same) - c);
            }
        } else {
            k = FirstNot(c, i, FirstNot(e, i, both, v), v);
        }
        return k;
    }

    // Bottom states that cost at least 8 more than the same top without a bottom are dropped. That top
    // must not be the longer one, unless it cannot reach the length limit in the rest of the cluster.
    TPrune Pruning(const TTops& bare, bool prune, size_t rest) const {
        TPrune r;
        for (uint32_t t = TopNone; t <= TopRLE; ++t) {
            const TKey k = bare.Key[t];
            r.DropFrom[t] = prune && k != NoState ? Cost(CostOf(k) + BottomDropMargin) : NoState;
            // A bottom state that must not be the longer one stays when its top is shorter.
            const bool anyLen = mode_ != Mode::Limited || TopLenOf(k) + rest <= IPSMaxRecordLength;
            r.KeepBelow[t] = anyLen ? 0 : TopLenOf(k);
        }
        return r;
    }

    // A step's states become the next layer and the step's links. The writer lives for one step, so
    // that the compiler keeps its fields in registers.
    class TStepWriter {
    public:
        // bare: the tops without a bottom; maxGroups: at most this many groups follow.
        [[gnu::always_inline]] TStepWriter(TClusterSolver& s, size_t pos, size_t len, const TPrune& prune, const TTops& bare, size_t maxGroups)
            : solver_(s), key_(s.next_->Key.data()), value_(s.next_->Value.data()), ref_(s.next_->Ref.data()), lengths_(s.mode_ != Mode::Short),
              prune_(prune) {
            link_ = s.Links(GroupSlot(maxGroups));
            s.steps_.push_back({static_cast<uint32_t>(pos), static_cast<uint32_t>(len), link_});
            for (uint32_t t = TopNone; t <= TopRLE; ++t) Put(t, bare.Key[t], bare.Link[t]);
            Track(minPlain_, minPlainSlot_, bare.Key[TopPlain], TopPlain);
            Track(minRLE_, minRLESlot_, bare.Key[TopRLE], TopRLE);
        }
        // Appends a group of tops over a bottom of the value when any of its states stays. Heavy edits run
        // this millions of times: inlined, the writer's fields stay in registers.
        [[gnu::always_inline]] void Group(TKey none, TLink noneLink, TKey plain, TLink plainLink, TKey rle, TLink rleLink, uint32_t value) {
            none = Kept(TopNone, none), plain = Kept(TopPlain, plain), rle = Kept(TopRLE, rle);
            if ((none & plain & rle) == NoState) return;
            const uint32_t base = static_cast<uint32_t>(GroupSlot(groups_));
            ref_[groups_] = base;
            value_[groups_++] = value;
            Put(base + TopNone, none, noneLink);
            Put(base + TopPlain, plain, plainLink);
            Put(base + TopRLE, rle, rleLink);
            Track(minPlain_, minPlainSlot_, plain, base + TopPlain);
            Track(minRLE_, minRLESlot_, rle, base + TopRLE);
        }
        void Group(const TTops& tops, uint32_t value) {
            Group(tops.Key[TopNone], tops.Link[TopNone], tops.Key[TopPlain], tops.Link[TopPlain], tops.Key[TopRLE], tops.Link[TopRLE], value);
        }
        [[gnu::always_inline]] ~TStepWriter() {
            solver_.next_->Groups = groups_;
            solver_.next_->Longest = longest_;
            solver_.next_->MinPlain = minPlain_, solver_.next_->MinPlainSlot = minPlainSlot_;
            solver_.next_->MinRLE = minRLE_, solver_.next_->MinRLESlot = minRLESlot_;
            solver_.chunkUsed_ += GroupSlot(groups_);
            solver_.bestKey_ = bestKey_;
            solver_.bestSlot_ = bestSlot_;
        }

    private:
        TKey Kept(uint32_t t, TKey k) const {
            return k >= prune_.DropFrom[t] && TopLenOf(k) >= prune_.KeepBelow[t] ? NoState : k;
        }
        void Put(uint32_t slot, TKey k, TLink link) {
            key_[slot] = k;
            link_[slot] = link;
            if (k < bestKey_) bestKey_ = k, bestSlot_ = slot;
            if (lengths_ && k != NoState) longest_ = std::max({longest_, TopLenOf(k), BottomLenOf(k)});
        }
        static void Track(TKey& min, uint32_t& minSlot, TKey k, uint32_t slot) {
            if (k != NoState && (k & ~LenMask) < min) min = k & ~LenMask, minSlot = slot;
        }

        TClusterSolver& solver_;
        TKey* key_;
        uint32_t* value_;
        uint32_t* ref_;
        const bool lengths_;  // the longest record is counted (see JumpRoom)
        TLink* link_;
        size_t groups_ = 0;
        TKey bestKey_ = NoState;
        uint32_t bestSlot_ = 0;
        uint32_t longest_ = 0;
        TKey minPlain_ = NoState, minRLE_ = NoState;
        uint32_t minPlainSlot_ = 0, minRLESlot_ = 0;
        const TPrune& prune_;  // the step's, which outlives the writer
    };

    // Byte i: every top goes on, closes or opens anew; a bottom goes on or closes, or opens where it
    // first shows. The tops without a bottom come first, since they decide which bottom states stay.
    void Byte(size_t i, size_t hi) {
        // Few groups: none coasts now nor after this step (which opens at most 2), so none is looked for.
        if (coast_.Empty() && cur_->Groups + 2 < coastFrom_)
            Byte<false>(i, hi);
        else
            Byte<true>(i, hi);
    }
    template <bool MayCoast>
    void Byte(size_t i, size_t hi) {
        const uint32_t e = edited_[i];
        const bool canOpen = i != IPSEOFOffset;
        // A plain record that reaches the "EOF" offset must be able to go on over it, since no record can
        // start there.
        const uint32_t plainLimit = i + 1 == IPSEOFOffset ? limit_ - 1 : limit_;
        const bool sameAsPrev = i > 0 && edited_[i - 1] == e;
        // Groups coast away from the "EOF" offset, and not over the bottom that shows here.
        const bool coasting = !NearEOF(i, i + 1);
        const TLayer& from = *cur_;
        if constexpr (MayCoast) {
            if (!coasting) {
                WakeAll();
            } else if (coast_.Has(e)) {
                wake_.assign(1, e);
                Wake();
            }
            // Tops that go on past a cheapest one too long to read every state.
            if ((from.MinPlain != NoState && TopLenOf(from.MinPlain) >= plainLimit) ||
                (sameAsPrev && from.MinRLE != NoState && TopLenOf(from.MinRLE) >= limit_))
                WakeAll();
        }

        // What closes everything or opens from nothing comes from the cheapest state.
        const TKey gc = bestKey_ & CostMask;
        const TLink g = bestSlot_;
        TTops bare;
        if (!Must(i)) bare.Offer(TopNone, gc, g);
        if (canOpen) {
            bare.Offer(TopPlain, gc + Cost(6) + TopLen(1), Link(g, TopOpened));
            bare.Offer(TopRLE, gc + Cost(8) + TopLen(1), Link(g, TopOpened));
        }
        // Tops that go on, their bottom closed: the cheapest, unless it is too long to go on. (A missing
        // state's lengths are too long to go on.)
        const TKey* key = from.Key.data();
        const size_t slots = GroupSlot(from.Groups);
        if (from.MinPlain != NoState) {
            if (TopLenOf(from.MinPlain) < plainLimit)
                bare.Offer(TopPlain, from.MinPlain + Cost(1) + TopLen(1), from.MinPlainSlot);
            else
                for (uint32_t s = TopPlain; s < slots; s += 3)
                    if (TopLenOf(key[s]) < plainLimit) bare.Offer(TopPlain, (key[s] + Cost(1) + TopLen(1)) & ~LenMask, from.RefOf(s));
        }
        if (sameAsPrev && from.MinRLE != NoState) {
            if (TopLenOf(from.MinRLE) < limit_)
                bare.Offer(TopRLE, from.MinRLE + TopLen(1), from.MinRLESlot);
            else
                for (uint32_t s = TopRLE; s < slots; s += 3)
                    if (TopLenOf(key[s]) < limit_) bare.Offer(TopRLE, (key[s] + TopLen(1)) & ~LenMask, from.RefOf(s));
        }
        const TPrune prune = Pruning(bare, coasting, hi - i);
        // Coasting groups whose RLE top would go on, whose records reach the limit, or whose plain state
        // would be dropped, are stepped with the rest.
        if (MayCoast && !coast_.Empty()) {
            wake_.clear();
            const TKey drop = prune.DropFrom[TopPlain];
            if (coast_.Select(sameAsPrev ? int64_t{rleBelow_} : -TCoasting::Never, plainLimit, limit_,
                              drop == NoState ? TCoasting::Never : int64_t{CostOf(drop)} - 1,
                              int64_t{prune.KeepBelow[TopPlain]} - 1, wake_))
                Wake();
        }
        key = from.Key.data();

        // Bottoms opened here: one of e where it shows, and before the "EOF" offset one of the next byte's
        // value that would show first there.
        std::array<TTops, 2> opened;
        std::array<uint32_t, 2> openedValue{};
        constexpr uint32_t Merged = 0x100;  // into an open bottom of its value
        size_t nOpened = 0;
        // Not at a byte left as it was, but near the "EOF" offset: there a bottom shows what is already
        // there, and opening it at the first changed byte it shows at costs the same and is shorter.
        if (canOpen && (Must(i) || NearEOF(i, i + 2))) {
            openedValue[nOpened] = e;
            opened[nOpened++].Offer(TopNone, gc + Cost(8) + 1, Link(g, BottomOpened));
        }
        if (i + 1 == IPSEOFOffset && i + 1 < hi) {
            openedValue[nOpened] = edited_[i + 1];
            OpenBottomEarly(i, plainLimit, sameAsPrev, opened[nOpened++]);
            if (openedValue[0] == openedValue[1]) opened[0].Offer(opened[1]), nOpened = 1;
        }

        {
            TStepWriter out(*this, i, 1, prune, bare, from.Groups + nOpened);
            for (size_t k = 0; k < from.Groups; ++k) {
                const uint32_t base = static_cast<uint32_t>(GroupSlot(k));
                const uint32_t v = from.Value[k], ref = from.Ref[k];
                const TKey n = key[base + TopNone], p = key[base + TopPlain], r = key[base + TopRLE];
                TKey kn = NoState, kp = NoState, kr = NoState;
                TLink ln = 0, lp = 0, lr = 0;
                // The tops that go on, over the bottom.
                if (TopLenOf(p) < plainLimit && BottomLenOf(p) < limit_) kp = p + Cost(1) + TopLen(1) + 1, lp = ref + TopPlain;
                if (sameAsPrev && TopLenOf(r) < limit_ && BottomLenOf(r) < limit_) kr = r + TopLen(1) + 1, lr = ref + TopRLE;
                // The bottom also goes on under a top opened over it, or shows: from the cheapest state of
                // this bottom, then the shortest bottom.
                TKey carried = NoState;
                uint32_t source = 0;
                auto carry = [&](TKey k, uint32_t s) {
                    k &= ~TopMask;
                    if (k < carried && BottomLenOf(k) < limit_) carried = k, source = s;
                };
                carry(n, ref + TopNone);
                carry(p, ref + TopPlain);
                carry(r, ref + TopRLE);
                if (carried != NoState) {
                    ++carried;
                    if (v == e) kn = carried, ln = source;
                    if (canOpen) {
                        if (const TKey c = carried + Cost(6) + TopLen(1); c < kp) kp = c, lp = Link(source, TopOpened);
                        if (const TKey c = carried + Cost(8) + TopLen(1); c < kr) kr = c, lr = Link(source, TopOpened);
                    }
                }
                for (size_t o = 0; o < nOpened; ++o)
                    if (openedValue[o] == v) {
                        const TTops& b = opened[o];
                        if (b.Key[TopNone] < kn) kn = b.Key[TopNone], ln = b.Link[TopNone];
                        if (b.Key[TopPlain] < kp) kp = b.Key[TopPlain], lp = b.Link[TopPlain];
                        if (b.Key[TopRLE] < kr) kr = b.Key[TopRLE], lr = b.Link[TopRLE];
                        openedValue[o] = Merged;
                        break;
                    }
                out.Group(kn, ln, kp, lp, kr, lr, v);
            }
            for (size_t o = 0; o < nOpened; ++o)
                if (openedValue[o] != Merged) {
                    seqOf_[openedValue[o]] = nextSeq_++;
                    out.Group(opened[o], openedValue[o]);
                }
        }
        if (MayCoast && coasting && (!coast_.Empty() || next_->Groups >= coastFrom_))
            Coast(1, prune.KeepBelow[TopRLE] > 1 ? std::numeric_limits<uint32_t>::max() : CostOf(prune.DropFrom[TopRLE]) - 7);
    }

    // The RLE top that opens over a coasting group's bottom from its plain state.
    static TKey OpenedRLE(TKey plain) { return (plain & CostMask) + Cost(7) + TopLen(1) + BottomLenOf(plain); }

    // After a step of len bytes that coasting groups went through: they count in the layer's figures,
    // and groups of the layer that coast from here on join them. Coasting groups have an RLE top when
    // their cost is below rleBelow.
    void Coast(uint32_t len, uint32_t rleBelow) {
        coast_.Advance(len);
        rleBelow_ = rleBelow;
        TLayer& l = *next_;
        if (!coast_.Empty()) {
            // Ties go to the earlier slot, as when every group is stepped.
            auto later = [&](uint32_t ref, uint32_t v) {
                return ref >= 3 && seqOf_[ref & Coasted ? ((ref & ~Coasted) - 3) / 3 : l.Value[(ref - 3) / 3]] > seqOf_[v];
            };
            uint32_t v;
            if (const TKey k = coast_.Cheapest(v); k < bestKey_ || (k == bestKey_ && later(bestSlot_, v)))
                bestKey_ = k, bestSlot_ = CoastedRef(v) + TopPlain;
            if (const TKey k = coast_.CheapestTop(v); k < l.MinPlain || (k == l.MinPlain && later(l.MinPlainSlot, v)))
                l.MinPlain = k, l.MinPlainSlot = CoastedRef(v) + TopPlain;
            if (const uint32_t c = coast_.LeastCost(v); c < rleBelow_)
                if (const TKey k = Cost(c + 7) | TopLen(1); k < l.MinRLE || (k == l.MinRLE && later(l.MinRLESlot, v)))
                    l.MinRLE = k, l.MinRLESlot = CoastedRef(v) + TopRLE;
            l.Longest = std::max(l.Longest, coast_.Longest());
        }
        // With few groups, stepping them all costs less than setting them apart.
        if (l.Groups + coast_.Size() < coastFrom_) return;
        size_t kept = 0;
        for (size_t k = 0; k < l.Groups; ++k) {
            const size_t base = GroupSlot(k);
            const TKey n = l.Key[base + TopNone], p = l.Key[base + TopPlain], r = l.Key[base + TopRLE];
            if (n == NoState && p != NoState && r == (CostOf(p) < rleBelow_ ? OpenedRLE(p) : NoState)) {
                coast_.Add(l.Value[k], seqOf_[l.Value[k]], p, l.Ref[k]);
                rests_.push_back({static_cast<uint32_t>(stepBase_ + steps_.size() - 1), static_cast<uint16_t>(l.Value[k]), static_cast<uint16_t>(l.Ref[k])});
                coasted_ = true;
                continue;
            }
            if (kept != k) {
                std::copy_n(&l.Key[base], 3, &l.Key[GroupSlot(kept)]);
                l.Value[kept] = l.Value[k];
                l.Ref[kept] = l.Ref[k];
            }
            ++kept;
        }
        l.Groups = kept;
    }

    void WakeAll() {
        if (coast_.Empty()) return;
        wake_.clear();
        for (uint32_t k = 0; k < coast_.Size(); ++k) wake_.push_back(coast_.ValueAt(k));
        Wake();
    }

    // Takes the coasting groups listed in wake_ back into the current layer, in slot order.
    void Wake() {
        struct TWoken {
            uint32_t Seq, Value, Ref;
            TKey Plain;
        };
        std::array<TWoken, 256> woken;
        const size_t m = wake_.size();
        for (size_t j = 0; j < m; ++j) {
            const uint32_t v = wake_[j];
            uint32_t ref;
            const TKey plain = coast_.Take(v, ref);
            woken[j] = {seqOf_[v], v, ref, plain};
        }
        std::sort(woken.begin(), woken.begin() + static_cast<std::ptrdiff_t>(m), [](const TWoken& a, const TWoken& b) { return a.Seq < b.Seq; });
        TLayer& l = *cur_;
        size_t a = l.Groups, w = l.Groups + m;
        for (size_t j = m; j-- > 0;) {
            while (a > 0 && seqOf_[l.Value[a - 1]] > woken[j].Seq) {
                --a, --w;
                std::copy_n(&l.Key[GroupSlot(a)], 3, &l.Key[GroupSlot(w)]);
                l.Value[w] = l.Value[a];
                l.Ref[w] = l.Ref[a];
            }
            --w;
            const TKey p = woken[j].Plain;
            l.Key[GroupSlot(w) + TopNone] = NoState;
            l.Key[GroupSlot(w) + TopPlain] = p;
            l.Key[GroupSlot(w) + TopRLE] = CostOf(p) < rleBelow_ ? OpenedRLE(p) : NoState;
            l.Value[w] = woken[j].Value;
            l.Ref[w] = woken[j].Ref;
        }
        l.Groups += m;
    }

    // At the byte before the "EOF" offset, from every state, a bottom of the next byte's value opens
    // under every top that goes on or opens, or under none when it shows already here.
    void OpenBottomEarly(size_t i, uint32_t plainLimit, bool sameAsPrev, TTops& over) const {
        const bool showsHere = edited_[i] == edited_[i + 1];
        for (uint32_t s = 0; s < GroupSlot(cur_->Groups); ++s) {
            const TKey p = cur_->Key[s];
            if (p == NoState) continue;
            const TKey base = (p & CostMask) + Cost(8) + 1;  // the bottom opened
            const uint32_t top = TopOfSlot(s), topLen = TopLenOf(p);
            constexpr uint32_t early = BottomOpened | OpenedForNext;
            const uint32_t ref = cur_->RefOf(s);
            if (top == TopPlain && topLen < plainLimit) over.Offer(TopPlain, base + Cost(1) + TopLen(topLen + 1), Link(ref, early));
            if (top == TopRLE && sameAsPrev && topLen < limit_) over.Offer(TopRLE, base + TopLen(topLen + 1), Link(ref, early));
            if (showsHere) over.Offer(TopNone, base, Link(ref, early));
            over.Offer(TopPlain, base + Cost(6) + TopLen(1), Link(ref, TopOpened | early));
            over.Offer(TopRLE, base + Cost(8) + TopLen(1), Link(ref, TopOpened | early));
        }
    }

    // Crosses len positions of equal edited bytes, all changed or all unchanged, that follow a byte of
    // the same kind: open records go on or close at the start.
    void Jump(size_t i, size_t len, size_t hi) {
        const uint8_t v = edited_[i];
        const bool must = Must(i);
        const uint32_t m = static_cast<uint32_t>(len);
        const TLayer& from = *cur_;
        const TKey* key = from.Key.data();
        // Tops that go on (an RLE record here has gone on over the stretch's first byte, so its value is
        // v), their bottom closed; or everything closes.
        TTops bare;
        for (size_t k = 0; k <= from.Groups; ++k) {
            // The tops without a bottom, then those of group k - 1.
            const uint32_t ref = k == 0 ? 0 : from.Ref[k - 1];
            for (uint32_t top = TopNone; top <= TopRLE; ++top) {
                const TKey p = key[3 * k + top];
                if (top != TopNone && TopLenOf(p) + m <= limit_)
                    bare.Offer(top, (p + Cost(top == TopPlain ? m : 0) + TopLen(m)) & ~LenMask, ref + top);
                if (!must && p != NoState) bare.Offer(TopNone, p & CostMask, ref + top);
            }
        }
        const TPrune prune = Pruning(bare, true, hi - i);
        TStepWriter out(*this, i, len, prune, bare, from.Groups);
        for (size_t k = 0; k < from.Groups; ++k) {
            const uint32_t base = static_cast<uint32_t>(GroupSlot(k)), ref = from.Ref[k];
            TTops over;
            for (uint32_t top = TopNone; top <= TopRLE; ++top) {
                const TKey p = key[base + top];
                if (BottomLenOf(p) + m > limit_) continue;
                if (top != TopNone && TopLenOf(p) + m <= limit_)
                    over.Offer(top, p + Cost(top == TopPlain ? m : 0) + TopLen(m) + m, ref + top);
                // The top closes (or was closed): the bottom shows.
                if (from.Value[k] == v) over.Offer(TopNone, (p & ~TopMask) + m, ref + top);
            }
            out.Group(over, from.Value[k]);
        }
    }

    // Crosses len changed bytes where only plain records on top pay (see VariedJumpLength): they go on,
    // with or without what lies under them. The jump's room keeps the bottom below the limit too.
    void PlainJump(size_t i, size_t len, size_t hi) {
        const uint32_t m = static_cast<uint32_t>(len);
        const TKey add = Cost(m) + TopLen(m);
        const TLayer& from = *cur_;
        TTops bare;
        // The cheapest plain top goes on, coasting or not.
        if (from.MinPlain != NoState) bare.Offer(TopPlain, from.MinPlain + add, from.MinPlainSlot);
        const TPrune prune = Pruning(bare, true, hi - i);
        // Coasting groups go on so too, but for those whose plain state is dropped.
        if (!coast_.Empty()) {
            wake_.clear();
            const TKey drop = prune.DropFrom[TopPlain];
            constexpr int64_t Never = TCoasting::Never;
            if (coast_.Select(-Never, Never, Never, drop == NoState ? Never : int64_t{CostOf(drop)} - m,
                              int64_t{prune.KeepBelow[TopPlain]} - m, wake_))
                Wake();
        }
        {
            TStepWriter out(*this, i, len, prune, bare, from.Groups);
            for (size_t k = 0; k < from.Groups; ++k) {
                const TKey p = from.Key[GroupSlot(k) + TopPlain];
                out.Group(NoState, 0, p == NoState ? NoState : p + add + m, from.Ref[k] + TopPlain, NoState, 0, from.Value[k]);
            }
        }
        // No RLE top goes on over a bottom here.
        if (!coast_.Empty() || next_->Groups >= coastFrom_) Coast(m, 0);
    }

    // Room for n links, which stays where it is. A step never needs more than a small chunk holds.
    [[gnu::always_inline]] TLink* Links(size_t n) {
        if (chunk_ < chunks_.size() && chunkUsed_ + n <= chunks_[chunk_].Size) [[likely]]
            return chunks_[chunk_].Links + chunkUsed_;
        return NextChunk();
    }
    [[gnu::noinline]] TLink* NextChunk() {
        if (chunk_ < chunks_.size()) ++chunk_, chunkUsed_ = 0;
        if (chunk_ == chunks_.size()) chunks_.push_back(TChunk(chunks_.size() < SmallChunks ? SmallChunk : LargeChunk));
        return chunks_[chunk_].Links + chunkUsed_;
    }

    // Walks back from the cheapest final state, calling found(bottom layer?, record) for each record of
    // both layers since the last commit, last first.
    template <class F>
    void Walk(F&& found) const {
        auto record = [&](bool inBottom, size_t start, size_t end, bool rle, uint8_t value) {
            found(inBottom, TFound{static_cast<uint32_t>(start), static_cast<uint32_t>(end - start), rle, value});
        };
        WalkBack(steps_.size(), bestSlot_, hi_, hi_, record);
    }

    // Walks back from the state 'slot' after the step before 'end' to the last commit, calling
    // found(bottom layer?, start, end, RLE?, value) for each record, last first. topEnd and bottomEnd end
    // the records open in 'slot' (Open: they go on); those open at the last commit start where it found them.
    static constexpr size_t Open = std::numeric_limits<size_t>::max();
    template <class F>
    void WalkBack(size_t end, uint32_t slot, size_t topEnd, size_t bottomEnd, F& found) const {
        // Links name coasted groups only after some group coasted.
        if (coasted_)
            WalkBack<true>(end, slot, topEnd, bottomEnd, found);
        else
            WalkBack<false>(end, slot, topEnd, bottomEnd, found);
    }
    template <bool Coasting, class F>
    void WalkBack(size_t end, uint32_t slot, size_t topEnd, size_t bottomEnd, F& found) const {
        size_t rest = rests_.size();
        for (size_t s = end; s-- > 0;) {
            const TStep& st = steps_[s];
            const TLink n = Coasting ? LinkAt(st, slot) : st.Links[slot];
            // Before the first step kept: the state the last commit found (at first, nothing open).
            const uint32_t p = s > 0 ? Previous<Coasting>(n, s, rest) : boundary_.Slot;
            const uint32_t nTop = TopOfSlot(slot), pTop = TopOfSlot(p);
            const bool nBottom = slot >= 3, pBottom = p >= 3;
            if (nTop != TopNone && (OpenedOf(n) & TopOpened)) found(false, st.Pos, topEnd, nTop == TopRLE, edited_[st.Pos]);
            if (pTop != TopNone && (nTop == TopNone || (OpenedOf(n) & TopOpened))) topEnd = st.Pos;
            if (nBottom && (OpenedOf(n) & BottomOpened)) {
                const uint8_t value = edited_[(OpenedOf(n) & OpenedForNext) ? st.Pos + 1 : st.Pos];
                found(true, st.Pos, bottomEnd, true, value);
            }
            if (pBottom && (!nBottom || (OpenedOf(n) & BottomOpened))) bottomEnd = st.Pos;
            slot = p;
        }
        if (TopOfSlot(slot) != TopNone) found(false, boundary_.TopStart, topEnd, TopOfSlot(slot) == TopRLE, edited_[boundary_.TopStart]);
        if (slot >= 3) found(true, boundary_.BottomStart, bottomEnd, true, boundary_.BottomValue);
    }

    // The state at the step before s (kept) that the link n of step s names, as that step's links name it.
    template <bool Coasting>
    uint32_t Previous(TLink n, size_t s, size_t& rest) const {
        const uint32_t p = FromOf(n);
        return Coasting && (p & Coasted) ? Resolve(p, stepBase_ + s - 1, rest) : p;
    }

    // Every so many steps, the past that all live states share is settled: its records are found and its
    // steps and links dropped, so that the search keeps about a thousand steps however long the cluster. The
    // states of a heavy rewrite agree on all but their last few hundred bytes. Where they do not, or where
    // finding that out would take walking back more than twice the steps kept (hundreds of bottoms, each
    // open for thousands of bytes), the steps are kept and the next try waits twice as long.
    void TryCommit() {
        live_.clear();
        const TLayer& l = *cur_;
        for (uint32_t s = 0; s < GroupSlot(l.Groups); ++s)
            if (l.Key[s] != NoState) live_.push_back(l.RefOf(s));
        for (uint32_t k = 0; k < coast_.Size(); ++k) {
            const uint32_t ref = coast_.RefAt(k);
            live_.push_back(ref + TopPlain);
            if (CostOf(coast_.PlainAt(k)) < rleBelow_) live_.push_back(ref + TopRLE);
        }
        TrySettle();
    }

    // Settles what the live states (in live_) agree on, when that can be found in time.
    void TrySettle() {
        mostKept_ = std::max(mostKept_, steps_.size());
        const size_t last = steps_.size() - 1;
        if (coasted_ ? Settle<true>(last) : Settle<false>(last)) {
            nextCommit_ = steps_.size() + commitEvery_;
        } else {
            nextCommit_ = 2 * steps_.size();
        }
    }

    // Finds the last step where every live state's path passes through one state, and commits there.
    template <bool Coasting>
    bool Settle(size_t last) {
        // The last step stays: the final walk starts there.
        if (live_.empty() || last == 0) return false;
        auto back = [&](uint32_t slot, size_t s, size_t& rest) {
            const TStep& st = steps_[s];
            return Previous<Coasting>(Coasting ? LinkAt(st, slot) : st.Links[slot], s, rest);
        };
        // The first state's path, then where each other one meets it.
        path_.resize(last + 1);
        size_t rest = rests_.size();
        path_[last] = live_[0];
        for (size_t s = last; s > 0; --s) path_[s - 1] = back(path_[s], s, rest);
        size_t meet = last, budget = 2 * steps_.size();
        for (size_t k = 1; k < live_.size(); ++k) {
            uint32_t slot = live_[k];
            rest = rests_.size();
            size_t s = last;
            while (slot != path_[s]) {
                if (s == 0 || budget-- == 0) return false;
                slot = back(slot, s, rest);
                --s;
            }
            meet = std::min(meet, s);
        }
        meet = std::min(meet, last - 1);
        Commit(meet, path_[meet]);
        return true;
    }

    // Finds the records that end at or before the step 'at' on the path to its state 'slot', and drops the
    // steps up to there.
    void Commit(size_t at, uint32_t slot) {
        TBoundary next;
        next.Slot = slot;
        std::vector<TFound>& tops = *committed_[0];
        std::vector<TFound>& bottoms = *committed_[1];
        const size_t found0 = tops.size(), found1 = bottoms.size();
        auto record = [&](bool inBottom, size_t start, size_t end, bool rle, uint8_t value) {
            if (end == Open) {
                (inBottom ? next.BottomStart : next.TopStart) = static_cast<uint32_t>(start);
                if (inBottom) next.BottomValue = value;
                return;
            }
            committedFit_ = committedFit_ && end - start <= IPSMaxRecordLength;
            (inBottom ? bottoms : tops).push_back(TFound{static_cast<uint32_t>(start), static_cast<uint32_t>(end - start), rle, value});
        };
        WalkBack(at + 1, slot, Open, Open, record);
        std::reverse(tops.begin() + static_cast<std::ptrdiff_t>(found0), tops.end());
        std::reverse(bottoms.begin() + static_cast<std::ptrdiff_t>(found1), bottoms.end());
        boundary_ = next;
        // The chunks before the one that holds the first kept step's links come free, for the steps to come.
        const TLink* first = steps_[at + 1].Links;
        size_t freed = 0;
        while (freed < chunk_ && !chunks_[freed].Holds(first)) ++freed;
        std::rotate(chunks_.begin(), chunks_.begin() + static_cast<std::ptrdiff_t>(freed), chunks_.end());
        chunk_ -= freed;
        steps_.DropFront(at + 1);
        stepBase_ += at + 1;
        // Coasting groups are looked up from the first kept step back to the commit's step.
        const auto kept = std::partition_point(rests_.begin(), rests_.end(), [&](const TRest& r) { return r.Step + 1 < stepBase_; });
        rests_.erase(rests_.begin(), kept);
    }

    // The link at a step of a state as links name it: a coasting group's plain top goes on, its RLE top
    // opened from that.
    static TLink LinkAt(const TStep& st, uint32_t ref) {
        if (!(ref & Coasted)) return st.Links[ref];
        return TopOfSlot(ref) == TopPlain ? Link(ref) : Link(ref - 1, TopOpened);
    }
    // A state of a group that coasted through the step after 'step', named as the links of 'step' name
    // it: its slot there if it was set apart after that step. The walk goes back through rests_ along.
    uint32_t Resolve(uint32_t ref, size_t step, size_t& rest) const {
        const uint32_t v = ((ref & ~Coasted) - 3) / 3;
        while (rest > 0 && rests_[rest - 1].Step > step) --rest;
        for (size_t r = rest; r > 0 && rests_[r - 1].Step == step; --r)
            if (rests_[r - 1].Value == v) return rests_[r - 1].Slot + TopOfSlot(ref);
        return ref;
    }

    std::span<const uint8_t> clean_, edited_;
    // The lean search's last step and this one (see LeanRun); none when it is not used.
    std::unique_ptr<TLean[]> lean_;
    bool leanRun_ = false;  // the run is the lean search's
    Mode mode_ = Mode::Short;
    uint32_t limit_ = IPSMaxRecordLength;  // the longest record the run lets go on
    size_t hi_ = 0;
    std::unique_ptr<TLayer[]> layers_;
    TLayer* cur_;
    TLayer* next_;
    // The cheapest state at the current position.
    TKey bestKey_ = 0;
    uint32_t bestSlot_ = 0;
    // Positions before these cannot start a jump (see JumpLength and VariedJumpLength).
    size_t noStretchJumpBefore_ = 0, noVariedJumpBefore_ = 0;
    // The links of every step kept in chunks (kept for the next run), and the steps, the first of which
    // is step stepBase_ of the run.
    std::vector<TChunk> chunks_;
    size_t chunk_ = 0, chunkUsed_ = 0;
    TSteps steps_;
    size_t stepBase_ = 0;
    std::vector<TRest> rests_;
    bool coasted_ = false;  // some group coasted in this run
    // What the last commit settled: the state after its step, and where the records open in it started.
    struct TBoundary {
        uint32_t Slot = 0, TopStart = 0, BottomStart = 0;
        uint8_t BottomValue = 0;
    } boundary_;
    // The lists the records settled go to, top layer then bottom layer, in order, and how long they were
    // before this search.
    std::array<std::vector<TFound>*, 2> committed_{};
    std::array<size_t, 2> kept_{};
    bool committedFit_ = true;  // every record committed keeps to the limit
    size_t nextCommit_ = 0;     // steps kept when the next commit is tried
    size_t mostKept_ = 0;
    size_t leanSolved_ = 0;  // clusters whose records the lean search found
    std::vector<uint32_t> live_, path_;
    // Groups that coast, and the cost below which theirs have an RLE top. Groups are ordered in the
    // layer's slots by when they opened.
    TCoasting coast_;
    uint32_t rleBelow_ = 0;
    std::array<uint32_t, 256> seqOf_{};
    uint32_t nextSeq_ = 0;
    std::vector<uint32_t> wake_;
    size_t coastFrom_;
    size_t commitEvery_;
};

}  // namespace

class TIPSClusterSearch::TSolver : public TClusterSolver {
    using TClusterSolver::TClusterSolver;  // inherited constructors keep the base's access
};

TIPSClusterSearch::TIPSClusterSearch(std::span<const uint8_t> clean, std::span<const uint8_t> edited, TCoastWhen coast, TCommitWhen commit,
                                     TLeanWhen lean)
    : solver_(std::make_unique<TSolver>(clean, edited,
                                        coast == TCoastWhen::Always  ? 0
                                        : coast == TCoastWhen::Never ? std::numeric_limits<size_t>::max()
                                                                     : CoastFrom,
                                        commit == TCommitWhen::Often  ? OftenCommitEvery
                                        : commit == TCommitWhen::Never ? std::numeric_limits<size_t>::max()
                                                                       : CommitEvery,
                                        lean == TLeanWhen::FewGroups)) {}
TIPSClusterSearch::~TIPSClusterSearch() = default;

void TIPSClusterSearch::Solve(size_t lo, size_t hi, std::vector<TIPSFound>& bottom, std::vector<TIPSFound>& top) {
    solver_->Solve(lo, hi, bottom, top);
}

size_t TIPSClusterSearch::MostStepsKept() const { return solver_->MostKept(); }
size_t TIPSClusterSearch::LeanSolved() const { return solver_->LeanSolved(); }
