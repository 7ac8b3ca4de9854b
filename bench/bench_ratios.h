#pragma once
// Ratios the benchmark prints at the end, beside the drawing ones: other files add theirs here.

#include <string>
#include <vector>

struct TRatioPair {
    std::string label, measured, baseline, note;
};

inline std::vector<TRatioPair>& ExtraRatios() {
    static std::vector<TRatioPair> pairs;
    return pairs;
}
