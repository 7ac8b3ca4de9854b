#pragma once
// A pattern page (256 tiles, 4096 bytes of CHR-ROM) as a 128x128 PNG of four fixed greys, one for each
// colour number 0..3, tiles in 16 rows of 16. Any paint program edits it; nothing but the four greys
// reads back.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int PatternPagePixels = 128;
// The grey of colour number n is PatternGreys[n] in red, green and blue.
constexpr std::array<uint8_t, 4> PatternGreys = {0x00, 0x55, 0xAA, 0xFF};

std::vector<uint8_t> PatternPagePNG(const uint8_t* page4096);
// The page's bytes. Throws EditorError naming the file: not a PNG, the wrong size, or the first pixel
// that is none of the four greys.
std::array<uint8_t, 4096> PatternPageFromPNG(const std::vector<uint8_t>& png, const std::string& name);
