#pragma once
// How a long patch creation reports how far it has come, and how it is stopped.

#include <functional>
#include <stdexcept>

// Told the fraction done, 0 to 1, now and then (never more often than every few milliseconds of work);
// returning false cancels the creation. An empty one is never called.
using TPatchProgress = std::function<bool(double done)>;

// Thrown out of a creation that its progress function cancelled; nothing has been written.
class PatchCancelled : public std::runtime_error {
public:
    PatchCancelled() : std::runtime_error("The patch creation was cancelled.") {}
};

// Calls progress, if any, and throws PatchCancelled when it says to stop.
inline void ReportPatchProgress(const TPatchProgress& progress, double done) {
    if (progress && !progress(done)) throw PatchCancelled();
}
