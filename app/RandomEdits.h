#pragma once
// Edits chosen at random from a seed, made through the document as the tools make them: painted cells,
// moved enemies and special objects, redrawn tiles, changed colours, undos and redos. The same seed on the
// same ROM gives the same edits. For the crash test, which kills the editor after them.

#include <cstdint>

class TDocument;

// Makes count edits, undos or redos (an edit that changes nothing is still counted).
void MakeRandomEdits(TDocument& doc, uint32_t seed, int count);
