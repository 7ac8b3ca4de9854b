#pragma once
// A difference engine's result as people read it and as scripts read it.

#include <string>

#include "diff/diff.h"

// One line per change, grouped under a line naming the place ("level 1 stage 2:"), the ROM's own
// changes and the bytes no table covers last under "the ROM:", then a line that counts the changes
// ("5 changes: 3 room cells, 1 enemy, 1 byte range", or "no changes").
std::string DiffText(const TDiffResult& result);
// The last line alone.
std::string DiffCountLine(const TDiffResult& result);
// The counts by level: a line for each level with changes ("level 2: 3 changes: 2 room cells, 1 enemy"),
// one for the ROM's own ("the ROM: ..."), and the count line of the whole ("in all: ..."); "no changes"
// alone when there are none.
std::string DiffSummary(const TDiffResult& result);
// The same as one JSON document: {"equal", "count", "counts": {kind: n}, "levels": [{"level", "changes"}],
// "changes": [{"kind", "level", "stage", "world", ...what the change is about..., "text"}]}; levels,
// stages and sprite changes counted from 1 as in the text, everything else from 0.
std::string DiffJson(const TDiffResult& result);
