#pragma once
// Ratios the benchmark prints at the end, beside the drawing ones: other files add theirs here. Each names
// its own baseline: a benchmark measured in the same run on the same (or equally large) buffers.

#include <string>
#include <vector>

struct TRatioPair {
    std::string label, measured, baseline, note;
    std::string baselineText;  // what the baseline does, as the report names it
};

inline std::vector<TRatioPair>& ExtraRatios() {
    static std::vector<TRatioPair> pairs;
    return pairs;
}
