#include "files/ips.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

#include "rom/Errors.h"
#include "rom/FileIO.h"


// ---------------------------------------------------------------- creating a patch
//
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
// costs no more. Apart from the record-length limit this finds the cheapest two-layer patch.
//
// Three things keep it fast on large files without making the result larger:
// - Changed bytes are grouped into clusters; an unchanged gap of 32 or more bytes in which every value
//   leaves at least 3 other bytes separates clusters, which are solved one by one. Across such a gap no
//   record pays: a plain record split in two saves the gap's length less 5, and a bottom record split in
//   two (8) saves the top records that hid the other bytes (at least 8).
// - Inside a cluster, the middle of a long stretch of equal edited bytes that are all changed or all
//   unchanged is crossed in one step: there, opening a record never beats opening it at the stretch's last
//   byte, so states only go on or close. So is the middle of a long stretch of changed bytes with no 4 equal
//   in a row, where only plain records on top go on.
// - A cluster that is one run of changed bytes, of at most 8 or without 4 equal bytes in a row, is one
//   record: plain, or RLE when all its bytes are equal and there are more than 3.
// None of these is applied near the offset that reads as "EOF", where records must start one byte early.

namespace {

// Eight bytes at a time: a word of one byte value, and whether a word has a zero byte.
constexpr uint64_t Ones = 0x0101010101010101ull, Highs = 0x8080808080808080ull;
uint64_t Broadcast(uint8_t v) { return Ones * v; }
uint64_t Load(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
bool HasZeroByte(uint64_t x) { return ((x - Ones) & ~x & Highs) != 0; }

// The first position in [i, end) whose byte is not v; end when none. Blocks go through memcmp, which the
// C library runs wide.
size_t FirstNot(const uint8_t* p, size_t i, size_t end, uint8_t v) {
    const uint64_t b = Broadcast(v);
    // Most stretches are short: a few words first.
    int words = 0;
    while (words < 4 && i + 8 <= end && Load(p + i) == b) i += 8, ++words;
    constexpr size_t Block = 256;
    if (words == 4 && i + Block <= end) {
        uint8_t pattern[Block];
        std::memset(pattern, v, Block);
        while (i + Block <= end && std::memcmp(p + i, pattern, Block) == 0) i += Block;
    }
    while (i + 8 <= end && Load(p + i) == b) i += 8;
    while (i < end && p[i] == v) ++i;
    return i;
}

enum Top : uint8_t { TopNone = 0, TopPlain = 1, TopRLE = 2 };
constexpr uint8_t TopOpened = 1, BottomOpened = 2;
constexpr int64_t BottomDropMargin = 8;
constexpr size_t ClusterGap = 32;
constexpr size_t MinJump = 16;
constexpr uint32_t LimitMargin = 64;

struct TNode {
    int64_t Cost = 0;
    uint32_t TopLen = 0, BottomLen = 0;
    uint16_t Pred = 0;  // which node of the previous step this one came from
    uint8_t TopKind = TopNone;
    bool Bottom = false;
    uint8_t Value = 0;  // the bottom record's value
    uint8_t Flags = 0;
    bool SameState(const TNode& o) const { return TopKind == o.TopKind && Bottom == o.Bottom && (!Bottom || Value == o.Value); }
    bool BetterThan(const TNode& o) const {
        if (Cost != o.Cost) return Cost < o.Cost;
        if (TopLen != o.TopLen) return TopLen < o.TopLen;
        return BottomLen < o.BottomLen;
    }
};

// What the walk back needs of a node, kept for every step: 4 bytes.
struct TTrace {
    uint16_t Pred;
    uint8_t Kind, Value;  // Kind: top in bits 0-1, bottom open in bit 2, flags in bits 3-4
};

// One step of the search: a single position, or the middle of a stretch crossed at once.
struct TStep {
    size_t Pos, Len;
    size_t First;  // index of its first trace
};

class TClusterSolver {
public:
    TClusterSolver(std::span<const uint8_t> clean, std::span<const uint8_t> edited) : clean_(clean), edited_(edited) {}

    // Appends the records for [lo, hi): bottom layer to 'bottom', top layer to 'top'.
    void Solve(size_t lo, size_t hi, std::vector<TIPSRecord>& bottom, std::vector<TIPSRecord>& top) {
        trace_.clear();
        steps_.clear();
        cur_.assign(1, TNode{});  // before lo: nothing open
        for (size_t i = lo; i < hi;) {
            size_t jump = JumpLength(i, lo, hi);
            const bool varied = jump == 0 && (jump = VariedJumpLength(i, lo, hi)) > 0;
            next_.clear();
            ++generation_;
            if (varied) {
                PlainJump(jump);
                Keep(i, jump, true, hi - i);
                i += jump;
            } else if (jump > 0) {
                Jump(i, jump);
                Keep(i, jump, true, hi - i);
                i += jump;
            } else {
                Byte(i, hi);
                Keep(i, 1, !NearEOF(i, i + 1), hi - i);
                ++i;
            }
            if (next_.empty()) throw EditorError("The IPS patch could not be built.");  // unreachable: records can always open
            std::swap(cur_, next_);
        }
        Collect(hi, bottom, top);
    }

private:
    bool Must(size_t i) const { return i >= clean_.size() || clean_[i] != edited_[i]; }
    static bool NearEOF(size_t from, size_t to) { return from <= IPSEOFOffset + 3 && to + 3 >= IPSEOFOffset; }

    // The middle of a stretch of equal edited bytes with one changed-or-not flag, when long enough: the
    // stretch's first byte (before i) and last byte are stepped one by one.
    // Records do not come near the length limit inside a jump: where they must be split, every position
    // is a choice. The room a jump has, 0 for none.
    size_t JumpRoom() const {
        uint32_t longest = 0;
        for (const TNode& n : cur_) longest = std::max({longest, n.TopLen, n.BottomLen});
        if (longest + LimitMargin + MinJump + 1 >= IPSMaxRecordLength) return 0;
        return IPSMaxRecordLength - LimitMargin - longest;
    }

    bool FourEqual(size_t k) const { return edited_[k] == edited_[k - 1] && edited_[k] == edited_[k - 2] && edited_[k] == edited_[k - 3]; }

    // Inside changed bytes with no 4 equal in a row, at least 4 from either end, only a plain record on top
    // pays: an RLE record there covers at most 3 bytes for 8, and closing the plain record to let a bottom
    // record show through at most 3 bytes costs 6 to open it again. The length to cross so, or 0.
    size_t VariedJumpLength(size_t i, size_t lo, size_t hi) const {
        if (i < lo + 4 + 3 || !Must(i) || FourEqual(i)) return 0;
        for (size_t k = i - 4; k < i; ++k)
            if (!Must(k) || FourEqual(k)) return 0;
        const size_t room = JumpRoom();
        if (room == 0) return 0;
        size_t end = i;
        const size_t limit = std::min(hi, i + room + 4);
        // Up to the first byte of 4 equal ones, or the first unchanged byte.
        while (end < limit && Must(end) && !FourEqual(end)) ++end;
        if (end < hi && end < limit && Must(end)) end -= 3;
        if (NearEOF(i, end) || end < i + 4 + MinJump) return 0;
        return std::min(end - 4 - i, room);
    }

    size_t JumpLength(size_t i, size_t lo, size_t hi) const {
        if (i <= lo || edited_[i] != edited_[i - 1] || Must(i) != Must(i - 1)) return 0;
        const size_t room = JumpRoom();
        if (room == 0) return 0;
        const uint8_t v = edited_[i];
        const bool must = Must(i);
        size_t end = StretchEnd(i, std::min(hi, i + room + 1), v, must);
        if (NearEOF(i, end)) {
            if (i + 3 + MinJump + 1 >= IPSEOFOffset) return 0;
            end = IPSEOFOffset - 3;
        }
        // The stretch's last byte is stepped on its own.
        const size_t len = std::min(end - 1 - i, room);
        return len >= MinJump ? len : 0;
    }

    // Each state has a slot: top * 257, plus 1 + the value when a bottom record is open.
    static size_t SlotOf(const TNode& n) { return n.TopKind * 257u + (n.Bottom ? 1u + n.Value : 0u); }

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
            k = std::min(FirstNot(e, i, both, v), FirstNot(c, i, both, v));
        }
        return k;
    }

    __attribute__((always_inline)) void Offer(const TNode& cand) {
        const size_t slot = SlotOf(cand);
        if (stamp_[slot] == generation_) {
            TNode& n = next_[where_[slot]];
            if (cand.BetterThan(n)) n = cand;
            return;
        }
        stamp_[slot] = generation_;
        where_[slot] = static_cast<uint16_t>(next_.size());
        next_.push_back(cand);
    }

    // Drops bottom states that cost at least 8 more than the same top without a bottom, then records the
    // step's traces. That top must not be the longer one, unless it cannot reach the length limit in the
    // rest of the cluster.
    void Keep(size_t pos, size_t len, bool prune, size_t rest) {
        if (prune) {
            std::array<const TNode*, 3> base{};
            for (const TNode& n : next_)
                if (!n.Bottom) base[n.TopKind] = &n;
            std::array<int64_t, 3> cost{};
            std::array<uint32_t, 3> topLen{};
            for (int t = 0; t < 3; ++t)
                if (base[t]) cost[t] = base[t]->Cost, topLen[t] = base[t]->TopLen;
            size_t out = 0;
            for (const TNode& n : next_) {
                const bool drop = n.Bottom && base[n.TopKind] && n.Cost >= cost[n.TopKind] + BottomDropMargin &&
                                  (n.TopLen >= topLen[n.TopKind] || topLen[n.TopKind] + rest <= IPSMaxRecordLength);
                if (!drop) next_[out++] = n;
            }
            next_.resize(out);
        }
        steps_.push_back({pos, len, trace_.size()});
        for (const TNode& n : next_)
            trace_.push_back({n.Pred, static_cast<uint8_t>(n.TopKind | (n.Bottom ? 4 : 0) | (n.Flags << 3)), n.Value});
    }

    void Byte(size_t i, size_t hi) {
        const uint8_t e = edited_[i];
        const bool mustHere = Must(i);
        const bool canOpen = i != IPSEOFOffset;
        // A plain record that reaches the "EOF" offset must be able to go on over it, since no record can
        // start there.
        const uint32_t plainLimit = i + 1 == IPSEOFOffset ? IPSMaxRecordLength - 1 : IPSMaxRecordLength;
        const bool sameAsPrev = i > 0 && edited_[i - 1] == e;
        // A bottom record that would show first at the "EOF" offset starts one byte earlier.
        const bool early = i + 1 == IPSEOFOffset && i + 1 < hi;

        // What closes everything or opens from nothing comes from the cheapest state.
        size_t g = 0;
        for (size_t k = 1; k < cur_.size(); ++k)
            if (cur_[k].Cost < cur_[g].Cost) g = k;
        const int64_t gc = cur_[g].Cost;
        auto fresh = [&](uint8_t top, uint32_t topLen, bool bottom, uint8_t flags, int64_t cost) {
            TNode n;
            n.Pred = static_cast<uint16_t>(g);
            n.TopKind = top;
            n.TopLen = topLen;
            n.Bottom = bottom;
            n.Value = e;
            n.BottomLen = bottom ? 1 : 0;
            n.Flags = flags;
            n.Cost = cost;
            Offer(n);
        };
        if (!mustHere) fresh(TopNone, 0, false, 0, gc);
        if (canOpen) {
            fresh(TopPlain, 1, false, TopOpened, gc + 6);
            fresh(TopRLE, 1, false, TopOpened, gc + 8);
            fresh(TopNone, 0, true, BottomOpened, gc + 8);
        }

        for (size_t pk = 0; pk < cur_.size(); ++pk) {
            const TNode& p = cur_[pk];
            struct TTopChoice {
                uint8_t top;
                int64_t cost;
                uint32_t len;
                bool opened;
            };
            // Tops that go on; with the bottom carried on, also tops opened over it and none.
            TTopChoice tops[5];
            int nTops = 0;
            if (p.TopKind == TopPlain && p.TopLen + 1 <= plainLimit) tops[nTops++] = {TopPlain, 1, p.TopLen + 1, false};
            if (p.TopKind == TopRLE && sameAsPrev && p.TopLen < IPSMaxRecordLength) tops[nTops++] = {TopRLE, 0, p.TopLen + 1, false};
            const int going = nTops;
            if (p.Bottom || early) {
                tops[nTops++] = {TopNone, 0, 0, false};
                if (canOpen) {
                    tops[nTops++] = {TopPlain, 6, 1, true};
                    tops[nTops++] = {TopRLE, 8, 1, true};
                }
            }
            for (int t = 0; t < nTops; ++t) {
                const TTopChoice& tc = tops[t];
                TNode c;
                c.Pred = static_cast<uint16_t>(pk);
                c.TopKind = tc.top;
                c.TopLen = tc.len;
                c.Flags = tc.opened ? TopOpened : 0;
                c.Cost = p.Cost + tc.cost;
                if (t < going) Offer(c);  // bottom closed
                if (p.Bottom && p.BottomLen < IPSMaxRecordLength && (tc.top != TopNone || p.Value == e)) {
                    TNode n = c;
                    n.Bottom = true;
                    n.Value = p.Value;
                    n.BottomLen = p.BottomLen + 1;
                    Offer(n);
                }
                if (early && (tc.top != TopNone || edited_[i + 1] == e)) {
                    TNode n = c;
                    n.Cost += 8;
                    n.Bottom = true;
                    n.Value = edited_[i + 1];
                    n.BottomLen = 1;
                    n.Flags |= BottomOpened;
                    Offer(n);
                }
            }
        }
    }

    // Crosses len positions of equal edited bytes, all changed or all unchanged, that follow a byte of
    // the same kind: open records go on or close at the start.
    void Jump(size_t i, size_t len) {
        const uint8_t v = edited_[i];
        const bool must = Must(i);
        const uint32_t m = static_cast<uint32_t>(len);
        for (size_t pk = 0; pk < cur_.size(); ++pk) {
            const TNode& p = cur_[pk];
            TNode c;
            c.Pred = static_cast<uint16_t>(pk);
            const bool bottomGoesOn = p.Bottom && p.BottomLen + m <= IPSMaxRecordLength;
            if (p.TopKind != TopNone && p.TopLen + m <= IPSMaxRecordLength) {
                // An RLE record here has gone on over the stretch's first byte, so its value is v.
                TNode n = c;
                n.TopKind = p.TopKind;
                n.TopLen = p.TopLen + m;
                n.Cost = p.Cost + (p.TopKind == TopPlain ? m : 0);
                Offer(n);
                if (bottomGoesOn) {
                    n.Bottom = true;
                    n.Value = p.Value;
                    n.BottomLen = p.BottomLen + m;
                    Offer(n);
                }
            }
            // The top closes (or was closed): the bottom shows, or nothing does.
            TNode n = c;
            n.Cost = p.Cost;
            if (!must) Offer(n);
            if (bottomGoesOn && p.Value == v) {
                n.Bottom = true;
                n.Value = v;
                n.BottomLen = p.BottomLen + m;
                Offer(n);
            }
        }
    }

    // Crosses len changed bytes where only plain records on top pay (see VariedJumpLength): they go on,
    // with or without what lies under them.
    void PlainJump(size_t len) {
        const uint32_t m = static_cast<uint32_t>(len);
        for (size_t pk = 0; pk < cur_.size(); ++pk) {
            const TNode& p = cur_[pk];
            if (p.TopKind != TopPlain) continue;
            TNode n;
            n.Pred = static_cast<uint16_t>(pk);
            n.TopKind = TopPlain;
            n.TopLen = p.TopLen + m;
            n.Cost = p.Cost + m;
            Offer(n);
            if (p.Bottom) {
                n.Bottom = true;
                n.Value = p.Value;
                n.BottomLen = p.BottomLen + m;
                Offer(n);
            }
        }
    }

    // Walks back from the cheapest final state, collecting the records of both layers.
    void Collect(size_t hi, std::vector<TIPSRecord>& bottomOut, std::vector<TIPSRecord>& topOut) {
        size_t best = 0;
        for (size_t k = 0; k < cur_.size(); ++k)
            if (cur_[k].BetterThan(cur_[best])) best = k;
        std::vector<TIPSRecord> bottom, top;
        size_t topEnd = hi, bottomEnd = hi;
        size_t idx = best;
        auto topOf = [](const TTrace& t) { return t.Kind & 3; };
        auto bottomOf = [](const TTrace& t) { return (t.Kind & 4) != 0; };
        auto flagsOf = [](const TTrace& t) { return t.Kind >> 3; };
        for (size_t s = steps_.size(); s-- > 0;) {
            const TStep& st = steps_[s];
            const TTrace& n = trace_[st.First + idx];
            // The node before the first step: nothing open.
            const TTrace p = s > 0 ? trace_[steps_[s - 1].First + n.Pred] : TTrace{0, 0, 0};
            if (topOf(n) != TopNone && (flagsOf(n) & TopOpened)) {
                TIPSRecord r;
                r.Offset = static_cast<uint32_t>(st.Pos);
                r.Length = static_cast<uint32_t>(topEnd - st.Pos);
                r.RLE = topOf(n) == TopRLE;
                if (r.RLE)
                    r.Value = edited_[st.Pos];
                else
                    r.Data.assign(edited_.begin() + static_cast<std::ptrdiff_t>(st.Pos), edited_.begin() + static_cast<std::ptrdiff_t>(topEnd));
                top.push_back(std::move(r));
            }
            if (topOf(p) != TopNone && (topOf(n) == TopNone || (flagsOf(n) & TopOpened))) topEnd = st.Pos;
            if (bottomOf(n) && (flagsOf(n) & BottomOpened)) {
                TIPSRecord r;
                r.Offset = static_cast<uint32_t>(st.Pos);
                r.Length = static_cast<uint32_t>(bottomEnd - st.Pos);
                r.RLE = true;
                r.Value = n.Value;
                bottom.push_back(std::move(r));
            }
            if (bottomOf(p) && (!bottomOf(n) || (flagsOf(n) & BottomOpened))) bottomEnd = st.Pos;
            idx = n.Pred;
        }
        bottomOut.insert(bottomOut.end(), std::make_move_iterator(bottom.rbegin()), std::make_move_iterator(bottom.rend()));
        topOut.insert(topOut.end(), std::make_move_iterator(top.rbegin()), std::make_move_iterator(top.rend()));
    }

    std::span<const uint8_t> clean_, edited_;
    std::vector<TNode> cur_, next_;
    std::array<uint32_t, 3 * 257> stamp_{};
    std::array<uint16_t, 3 * 257> where_{};
    uint32_t generation_ = 0;
    std::vector<TTrace> trace_;
    std::vector<TStep> steps_;
};

// The first position at or after i, below end, where a and b differ; end when none.
size_t NextDifference(const uint8_t* a, const uint8_t* b, size_t i, size_t end) {
    while (i + 256 <= end && std::memcmp(a + i, b + i, 256) == 0) i += 256;
    while (i + 8 <= end) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
        i += 8;
    }
    while (i < end && a[i] == b[i]) ++i;
    return i;
}

size_t NextSame(const uint8_t* a, const uint8_t* b, size_t i, size_t end) {
    while (i + 8 <= end && !HasZeroByte(Load(a + i) ^ Load(b + i))) i += 8;
    while (i < end && a[i] != b[i]) ++i;
    return i;
}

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

void PutOffset(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void PutWord(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

std::string Hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "$%llX", static_cast<unsigned long long>(v));
    return buf;
}

}  // namespace

std::vector<uint8_t> CreateIPS(const std::vector<uint8_t>& clean, const std::vector<uint8_t>& edited) {
    return CreateIPS(std::span<const uint8_t>(clean), std::span<const uint8_t>(edited));
}

std::vector<uint8_t> CreateIPS(std::span<const uint8_t> clean, std::span<const uint8_t> edited) {
    if (clean.size() > IPSMaxFileSize || edited.size() > IPSMaxFileSize)
        throw EditorError("An IPS patch cannot describe files larger than 16 MiB.");
    const size_t len = edited.size(), common = std::min(clean.size(), len);

    // Runs of changed bytes; every byte past the clean file's end counts as changed.
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = NextDifference(clean.data(), edited.data(), 0, common); i < common;) {
        const size_t j = NextSame(clean.data(), edited.data(), i, common);
        runs.push_back({i, j});
        i = NextDifference(clean.data(), edited.data(), j, common);
    }
    if (len > common) {
        if (!runs.empty() && runs.back().second == common)
            runs.back().second = len;
        else
            runs.push_back({common, len});
    }

    TIPSPatch patch;
    std::vector<TIPSRecord> bottom, top;
    TClusterSolver solver(clean, edited);
    for (size_t r = 0; r < runs.size();) {
        size_t s = r;
        while (s + 1 < runs.size()) {
            const size_t a = runs[s].second, b = runs[s + 1].first;
            const bool separate = b - a >= ClusterGap && !(a <= IPSEOFOffset + 2 && b + 2 >= IPSEOFOffset) && !NearlyConstant(edited, a, b);
            if (separate) break;
            ++s;
        }
        const size_t first = runs[r].first, last = runs[s].second;
        if (s == r && PlainIsBest(edited, first, last)) {
            TIPSRecord rec;
            rec.Offset = static_cast<uint32_t>(first);
            rec.Length = static_cast<uint32_t>(last - first);
            rec.RLE = last - first > 3 && std::all_of(edited.begin() + static_cast<std::ptrdiff_t>(first), edited.begin() + static_cast<std::ptrdiff_t>(last),
                                                      [&](uint8_t b) { return b == edited[first]; });
            if (rec.RLE)
                rec.Value = edited[first];
            else
                rec.Data.assign(edited.begin() + static_cast<std::ptrdiff_t>(first), edited.begin() + static_cast<std::ptrdiff_t>(last));
            patch.Records.push_back(std::move(rec));
            r = s + 1;
            continue;
        }
        // One position earlier, so that a first change at the "EOF" offset can start a record before it.
        const size_t lo = first > 0 ? first - 1 : 0;
        solver.Solve(lo, last, bottom, top);
        // Records of one cluster stay together: each cluster's bottom layer before its top layer.
        patch.Records.insert(patch.Records.end(), std::make_move_iterator(bottom.begin()), std::make_move_iterator(bottom.end()));
        patch.Records.insert(patch.Records.end(), std::make_move_iterator(top.begin()), std::make_move_iterator(top.end()));
        bottom.clear();
        top.clear();
        r = s + 1;
    }
    if (len < clean.size()) patch.TruncateTo = static_cast<uint32_t>(len);
    return WriteIPS(patch);
}

std::vector<uint8_t> WriteIPS(const TIPSPatch& patch) {
    std::vector<uint8_t> out = {'P', 'A', 'T', 'C', 'H'};
    for (const TIPSRecord& r : patch.Records) {
        if (r.Offset >= IPSMaxFileSize || r.Offset == IPSEOFOffset)
            throw EditorError("An IPS record cannot start at offset " + Hex(r.Offset) + ".");
        if (r.Length == 0 || r.Length > IPSMaxRecordLength || (!r.RLE && r.Data.size() != r.Length))
            throw EditorError("An IPS record cannot hold " + std::to_string(r.Length) + " bytes.");
        PutOffset(out, r.Offset);
        if (r.RLE) {
            PutWord(out, 0);
            PutWord(out, r.Length);
            out.push_back(r.Value);
        } else {
            PutWord(out, r.Length);
            out.insert(out.end(), r.Data.begin(), r.Data.end());
        }
    }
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

std::vector<uint8_t> ApplyIPS(const std::vector<uint8_t>& patchBytes, const std::vector<uint8_t>& input) {
    return ApplyIPS(ParseIPS(patchBytes), input);
}

std::vector<uint8_t> ApplyIPS(const TIPSPatch& patch, const std::vector<uint8_t>& input) {
    std::vector<uint8_t> out = input;
    for (const TIPSRecord& r : patch.Records) {
        if (r.Length == 0) continue;  // an empty RLE record writes nothing
        const size_t end = size_t{r.Offset} + r.Length;
        // Records past the end grow the file; a gap between is zero-filled.
        if (end > out.size()) out.resize(end, 0);
        if (r.RLE)
            std::fill(out.begin() + r.Offset, out.begin() + static_cast<std::ptrdiff_t>(end), r.Value);
        else
            std::copy(r.Data.begin(), r.Data.end(), out.begin() + r.Offset);
    }
    if (patch.TruncateTo) out.resize(*patch.TruncateTo, 0);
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
    const TIPSPatch patch = ParseIPS(ReadRegularFile(patchPath), patchPath);
    WriteFileAtomically(outPath, ApplyIPS(patch, ReadRegularFile(inPath)));
}
