#pragma once
// Reads fuzzed bytes as a recovery journal and replays what it reads on a small game built in memory, the
// way a restore does, and holds both to their promises: the reader never fails but with its message and
// gives records that write back to bytes it reads the same; the replay does only steps that fit the game
// as it stands, and stepping back to where the journal started gives the game as it was, bytes and objects.
// Input: a mode byte, then the journal file's bytes. With the mode's low bit set, the header's and each
// record's CRC32 are made right first, so that the fuzzer reaches what the CRCs guard.

#include <cstddef>
#include <cstdint>

void RunJournalFuzzInput(const uint8_t* data, size_t size);
