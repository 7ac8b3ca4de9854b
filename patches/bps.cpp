#include "patches/bps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <queue>

#include "patches/byte_scan.h"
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
// Chains of earlier positions with the same hash of the next 4 bytes, over the source (built at once) and
// over the target (built as the search passes).

constexpr int MaxHashBits = 18;
constexpr uint32_t NoPos = std::numeric_limits<uint32_t>::max();

// Chains keyed by the next Width bytes: 4 finds short matches, 16 finds long ones past a crowd of short.
template <size_t Width>
class TChains {
public:
    explicit TChains(size_t size) : bits_(BitsFor(size)), head_(size_t{1} << bits_, NoPos), prev_(size, NoPos) {}
    // Inside a run of one value only the run's first position goes in: it matches longest, and a chain
    // full of one run's positions would hide every other run.
    void Insert(const std::vector<uint8_t>& bytes, uint32_t pos) {
        if (size_t{pos} + Width > bytes.size()) return;
        const uint8_t* p = bytes.data() + pos;
        if (pos > 0 && p[-1] == p[0] && p[0] == p[1] && p[1] == p[2] && p[2] == p[3]) return;
        uint32_t& h = head_[Hash(p)];
        prev_[pos] = h;
        h = pos;
    }
    uint32_t First(const uint8_t* p) const { return head_[Hash(p)]; }
    uint32_t Next(uint32_t pos) const { return prev_[pos]; }

private:
    uint32_t Hash(const uint8_t* p) const {
        uint64_t h = 0;
        for (size_t k = 0; k < Width; k += 4) {
            uint32_t v;
            std::memcpy(&v, p + k, 4);
            h = (h ^ v) * 0x9E3779B97F4A7C15ull;
        }
        return static_cast<uint32_t>(h >> (64 - bits_));
    }
    // About one head per position, within bounds.
    static int BitsFor(size_t size) {
        int bits = 8;
        while (bits < MaxHashBits && (size_t{1} << bits) < size) ++bits;
        return bits;
    }
    int bits_;
    std::vector<uint32_t> head_, prev_;
};

// ---------------------------------------------------------------- choosing the actions
//
// A search over target positions for the cheapest sequence of actions. At each position we keep the cheapest
// way to have written everything before it ("best"), and for each action the cheapest way to be inside one
// that goes on over the next byte: a TargetRead, a SourceRead, one SourceCopy and one TargetCopy (each with
// where it reads from). An action's cost is its header and offset bytes, plus one byte per stored byte; the
// offsets of copies are relative to where the last copy ended, so every state carries both read positions of
// the way that reached it. Copies start from the positions the hash chains offer and from the ends of the
// last copies; inside a long match we stop asking the chains.

struct TPath {
    int64_t SourceRel = 0, TargetRel = 0;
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
    uint32_t From = 0;
    TAction Kind = TargetRead;
};

// A copy used to the end of its match, waiting for the search to reach that end.
struct TArrival {
    uint32_t End;
    int64_t Cost;
    TBack Back;
    TPath After;
    bool operator<(const TArrival& o) const { return End > o.End; }  // earliest end on top
};

constexpr int SourceChainDepth = 32, TargetChainDepth = 16, LongChainDepth = 16;
constexpr size_t LongMatch = 64;
// Inside a copy whose match goes on this far, the chains are not asked.
constexpr size_t SkipInsideCopy = 256;
// Inside bytes equal at the same offset, copies are looked for only this close to the run's end.
constexpr size_t EqualLookahead = 8;
// A match this long ends the walk along a chain; matches are measured up to MaxMatch (a longer one goes on
// as a copy from where it ended).
constexpr size_t NiceMatch = 256, MaxMatch = 4096;

class TParser {
public:
    TParser(const std::vector<uint8_t>& source, const std::vector<uint8_t>& target)
        : s_(source), t_(target), source4_(source.size()), source16_(source.size()), target4_(target.size()), target16_(target.size()),
          back_(target.size() + 1) {
        for (uint32_t p = 0; p + 4 <= s_.size(); ++p) {
            source4_.Insert(s_, p);
            source16_.Insert(s_, p);
        }
    }

    std::vector<TBack> Run() {
        const size_t n = t_.size();
        TRun lit, sr, sc, tc;
        int64_t best = 0;
        TPath bestPath;
        size_t equalEnd = 0;  // end of the run of equal bytes at the same offset that holds j
        for (size_t j = 0; j <= n; ++j) {
            // Everything before j written: the cheapest action that ends here.
            if (j > 0) {
                best = std::numeric_limits<int64_t>::max();
                auto end = [&](const TRun& r, TAction kind, const TPath& after) {
                    if (!r.Valid() || r.Cost >= best) return;
                    best = r.Cost;
                    bestPath = after;
                    back_[j] = {r.Start, static_cast<uint32_t>(r.From), kind};
                };
                end(sr, SourceRead, sr.Path);
                end(sc, SourceCopy, {sc.Next, sc.Path.TargetRel});
                end(tc, TargetCopy, {tc.Path.SourceRel, tc.Next});
                end(lit, TargetRead, lit.Path);
                while (!arrivals_.empty() && arrivals_.top().End == j) {
                    const TArrival& a = arrivals_.top();
                    if (a.Cost < best) best = a.Cost, bestPath = a.After, back_[j] = a.Back;
                    arrivals_.pop();
                }
            }
            if (j == n) break;
            // Literal bytes.
            TRun nl;
            if (lit.Valid()) nl = {lit.Cost + 1 + HeaderGrowth(lit.Len, TargetRead), lit.Len + 1, lit.Start, 0, 0, 0, lit.Path};
            if (!nl.Valid() || best + 2 < nl.Cost) nl = {best + 2, 1, static_cast<uint32_t>(j), 0, 0, 0, bestPath};
            lit = nl;

            // Bytes equal to the source's at the same offset.
            if (j >= equalEnd) equalEnd = j < s_.size() ? j + SameLength(s_.data() + j, t_.data() + j, std::min(s_.size(), n) - j) : j;
            if (j < equalEnd) {
                TRun ns;
                if (sr.Valid()) ns = {sr.Cost + HeaderGrowth(sr.Len, SourceRead), sr.Len + 1, sr.Start, 0, 0, 0, sr.Path};
                if (!ns.Valid() || best + 1 < ns.Cost) ns = {best + 1, 1, static_cast<uint32_t>(j), 0, 0, 0, bestPath};
                sr = ns;
            } else {
                sr = {};
            }

            // Copies: the one under way goes on where it still matches; new ones start from best.
            const bool inLongMatch = equalEnd >= j + EqualLookahead || (sc.Valid() && sc.MatchEnd >= static_cast<int64_t>(j + SkipInsideCopy)) ||
                                     (tc.Valid() && tc.MatchEnd >= static_cast<int64_t>(j + SkipInsideCopy));
            sc = StepCopy(sc, SourceCopy, j, best, bestPath, inLongMatch);
            tc = StepCopy(tc, TargetCopy, j, best, bestPath, inLongMatch);
            target4_.Insert(t_, static_cast<uint32_t>(j));
            target16_.Insert(t_, static_cast<uint32_t>(j));
        }
        std::vector<TBack> actions;
        for (size_t j = n; j > 0; j = back_[j].Start) actions.push_back(back_[j]);
        std::reverse(actions.begin(), actions.end());
        return actions;
    }

private:
    // The copy state over byte j: the one under way if it still matches, or a new one from best.
    TRun StepCopy(const TRun& cur, TAction kind, size_t j, int64_t best, const TPath& bestPath, bool inLongMatch) {
        const bool fromSource = kind == SourceCopy;
        const std::vector<uint8_t>& dict = fromSource ? s_ : t_;
        const size_t dictEnd = fromSource ? s_.size() : j;  // a TargetCopy reads only what is written
        const size_t n = t_.size();
        TRun next;
        if (cur.Valid() && cur.Next >= 0 && static_cast<size_t>(cur.Next) < dictEnd && dict[static_cast<size_t>(cur.Next)] == t_[j]) {
            next = cur;
            next.Cost += HeaderGrowth(cur.Len, kind);
            next.Len += 1;
            next.Next += 1;
            // Near the measured end of its match: measure on, so that it is not taken for a short one.
            if (next.MatchEnd < static_cast<int64_t>(j + LongMatch)) {
                const size_t from = static_cast<size_t>(cur.Next);
                const size_t limit = std::min(fromSource ? std::min(s_.size() - from, n - j) : n - j, MaxMatch);
                next.MatchEnd = static_cast<int64_t>(j + SameLength(dict.data() + from, t_.data() + j, limit));
            }
        }
        const int64_t rel = fromSource ? bestPath.SourceRel : bestPath.TargetRel;
        auto offer = [&](size_t from, size_t len) {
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
        };
        // A copy taken to the end of its match, whichever copy the state above goes on with.
        auto arrive = [&](size_t from, size_t len) {
            if (len < 4) return;
            const int64_t cost = best + HeaderSize(static_cast<uint32_t>(len), kind) + NumberSize(SignedOffset(static_cast<int64_t>(from) - rel));
            TPath after = bestPath;
            (fromSource ? after.SourceRel : after.TargetRel) = static_cast<int64_t>(from + len);
            arrivals_.push({static_cast<uint32_t>(j + len), cost, {static_cast<uint32_t>(j), static_cast<uint32_t>(from), kind}, after});
        };
        // A run of one value repeats the byte before it: always worth a look, and cheap.
        if (!fromSource && j > 0 && t_[j - 1] == t_[j]) {
            const bool fresh = runEnd_ <= j;
            if (fresh) {
                runEnd_ = j;
                while (runEnd_ < n && t_[runEnd_] == t_[j - 1]) ++runEnd_;
            }
            const size_t len = runEnd_ - j;
            offer(j - 1, len);
            if (fresh || !inLongMatch) arrive(j - 1, len);
        }
        if (inLongMatch) return next;
        // Going on from where the last copy of this kind ended.
        if (rel >= 0 && static_cast<size_t>(rel) < dictEnd && dict[static_cast<size_t>(rel)] == t_[j]) {
            const size_t limit = fromSource ? std::min(s_.size() - static_cast<size_t>(rel), n - j) : n - j;
            const size_t len = SameLength(dict.data() + rel, t_.data() + j, std::min(limit, LongMatch * 4));
            offer(static_cast<size_t>(rel), len);
            arrive(static_cast<size_t>(rel), len);
        }
        if (j + 4 > n) return next;
        // The longest matches the chains know of: long keys first, then short ones.
        size_t bestLen = 3;
        auto walk = [&](const auto& chains, int depth) {
            for (uint32_t p = chains.First(t_.data() + j); p != NoPos && depth-- > 0; p = chains.Next(p)) {
                if (p >= dictEnd) continue;
                const size_t limit = std::min(fromSource ? std::min(s_.size() - p, n - j) : n - j, MaxMatch);
                // Only a longer match is of use: look at the byte that would make it longer first.
                if (bestLen >= limit || dict[p + bestLen] != t_[j + bestLen]) continue;
                const size_t len = SameLength(dict.data() + p, t_.data() + j, limit);
                if (len > bestLen) {
                    bestLen = len;
                    offer(p, len);
                    arrive(p, len);
                    if (len >= NiceMatch) return;
                }
            }
        };
        if (j + 16 <= n) walk(fromSource ? source16_ : target16_, LongChainDepth);
        if (bestLen < 16) walk(fromSource ? source4_ : target4_, fromSource ? SourceChainDepth : TargetChainDepth);
        return next;
    }

    const std::vector<uint8_t>& s_;
    const std::vector<uint8_t>& t_;
    TChains<4> source4_;
    TChains<16> source16_;
    TChains<4> target4_;
    TChains<16> target16_;
    std::vector<TBack> back_;
    std::priority_queue<TArrival> arrivals_;
    size_t runEnd_ = 0;  // end of the run of equal target bytes last measured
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

std::vector<uint8_t> CreateBPS(const std::vector<uint8_t>& source, const std::vector<uint8_t>& target) {
    if (source.size() > BPSMaxFileSize || target.size() > BPSMaxFileSize)
        throw EditorError("A BPS patch cannot describe files larger than 16 MiB here.");
    const std::vector<TBack> actions = TParser(source, target).Run();

    std::vector<uint8_t> out = {'B', 'P', 'S', '1'};
    PutBPSNumber(out, source.size());
    PutBPSNumber(out, target.size());
    PutBPSNumber(out, 0);  // no metadata
    int64_t sourceRel = 0, targetRel = 0;
    for (size_t k = 0; k < actions.size(); ++k) {
        const TBack& a = actions[k];
        const size_t end = k + 1 < actions.size() ? actions[k + 1].Start : target.size();
        const uint64_t len = end - a.Start;
        PutBPSNumber(out, ((len - 1) << 2) | a.Kind);
        switch (a.Kind) {
        case SourceRead: break;
        case TargetRead: out.insert(out.end(), target.begin() + a.Start, target.begin() + static_cast<std::ptrdiff_t>(end)); break;
        case SourceCopy:
            PutBPSNumber(out, SignedOffset(static_cast<int64_t>(a.From) - sourceRel));
            sourceRel = static_cast<int64_t>(a.From + len);
            break;
        case TargetCopy:
            PutBPSNumber(out, SignedOffset(static_cast<int64_t>(a.From) - targetRel));
            targetRel = static_cast<int64_t>(a.From + len);
            break;
        }
    }
    PutCrc(out, CRC32(source));
    PutCrc(out, CRC32(target));
    PutCrc(out, Crc(out.data(), out.size()));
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
