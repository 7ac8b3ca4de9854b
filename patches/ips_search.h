#pragma once
// The search for the cheapest IPS records of one cluster of changed bytes: the patch writer's core,
// described in ips_search.cpp.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// A record found: plain records hold the edited bytes they cover.
struct TIPSFound {
    uint32_t Offset, Length;
    bool RLE;
    uint8_t Value;  // RLE records
};

class TIPSClusterSearch {
public:
    // When groups of states coast (see ips_search.cpp): once many are open, or always, or never. Coasting
    // changes nothing found, which tests check with the last two.
    enum class TCoastWhen { ManyGroups, Always, Never };
    // When the search settles the past that all its states agree on, dropping what it kept of it: every
    // few thousand steps, every few, or never. Settling changes nothing found either.
    enum class TCommitWhen { Usually, Often, Never };
    // Whether clusters with few bottom groups open at a time get the lean search first (see ips_search.cpp),
    // which finds patches of the same size as the full search, perhaps with other records of equal cost.
    // Tests compare the two.
    enum class TLeanWhen { FewGroups, Never };
    TIPSClusterSearch(std::span<const uint8_t> clean, std::span<const uint8_t> edited, TCoastWhen coast = TCoastWhen::ManyGroups,
                      TCommitWhen commit = TCommitWhen::Usually, TLeanWhen lean = TLeanWhen::FewGroups);
    ~TIPSClusterSearch();
    // Appends the records for [lo, hi) in order: bottom layer to 'bottom', top layer to 'top'.
    void Solve(size_t lo, size_t hi, std::vector<TIPSFound>& bottom, std::vector<TIPSFound>& top);
    // The most steps the searches so far kept at once: what their memory follows.
    size_t MostStepsKept() const;
    // How many of the searches so far took their records from the lean search.
    size_t LeanSolved() const;

private:
    class TSolver;
    std::unique_ptr<TSolver> solver_;
};
