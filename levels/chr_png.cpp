#include "levels/chr_png.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include <stb_image.h>
#include <stb_image_write.h>

#include "rom/Errors.h"

namespace {

// Colour number of pixel (x, y) of tile t, and the place of every pixel of the page.
template <typename F>
void EachPixel(F&& f) {
    for (int t = 0; t < 256; ++t)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) f(t, r, c, 8 * (t % 16) + c, 8 * (t / 16) + r);
}

std::string Hex6(const uint8_t* rgb) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
    return buf;
}

}  // namespace

std::vector<uint8_t> PatternPagePNG(const uint8_t* page) {
    std::vector<uint8_t> grey(PatternPagePixels * PatternPagePixels);
    EachPixel([&](int t, int r, int c, int x, int y) {
        const uint8_t lo = page[16 * t + r], hi = page[16 * t + 8 + r];
        const int n = ((lo >> (7 - c)) & 1) + 2 * ((hi >> (7 - c)) & 1);
        grey[static_cast<size_t>(y * PatternPagePixels + x)] = PatternGreys[static_cast<size_t>(n)];
    });
    std::vector<uint8_t> png;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    if (!stbi_write_png_to_func(append, &png, PatternPagePixels, PatternPagePixels, 1, grey.data(), PatternPagePixels))
        throw EditorError("cannot encode a pattern page as PNG");
    return png;
}

std::array<uint8_t, 4096> PatternPageFromPNG(const std::vector<uint8_t>& png, const std::string& name) {
    static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || std::memcmp(png.data(), Signature, 8) != 0) throw EditorError(name + ": not a PNG file");
    if (png.size() > static_cast<size_t>(std::numeric_limits<int>::max())) throw EditorError(name + ": far too large for a pattern page");
    int w = 0, h = 0, n = 0;
    const int len = static_cast<int>(png.size());
    // The size first, so that a picture of another size is refused before it is decoded.
    if (!stbi_info_from_memory(png.data(), len, &w, &h, &n))
        throw EditorError(name + ": cannot be read as a PNG (" + std::string(stbi_failure_reason()) + ")");
    if (w != PatternPagePixels || h != PatternPagePixels)
        throw EditorError(name + ": the picture is " + std::to_string(w) + "x" + std::to_string(h) + "; a pattern page is 128x128");
    std::unique_ptr<uint8_t, void (*)(void*)> rgba(stbi_load_from_memory(png.data(), len, &w, &h, &n, 4), stbi_image_free);
    if (!rgba || w != PatternPagePixels || h != PatternPagePixels)
        throw EditorError(name + ": cannot be read as a PNG (" + std::string(stbi_failure_reason()) + ")");

    // Colour number of each grey, -1 for every other value.
    static const std::array<int8_t, 256> colourOf = [] {
        std::array<int8_t, 256> table;
        table.fill(-1);
        for (size_t n = 0; n < PatternGreys.size(); ++n) table[PatternGreys[n]] = static_cast<int8_t>(n);
        return table;
    }();
    std::array<uint8_t, 4096> page{};
    for (int t = 0; t < 256; ++t)
        for (int r = 0; r < 8; ++r) {
            const int x0 = 8 * (t % 16), y = 8 * (t / 16) + r;
            uint8_t lo = 0, hi = 0;
            for (int c = 0; c < 8; ++c) {
                const uint8_t* p = rgba.get() + 4 * (y * PatternPagePixels + x0 + c);
                const int n = colourOf[p[0]];
                if (p[3] != 0xFF || p[1] != p[0] || p[2] != p[0] || n < 0) {
                    const std::string at = name + ": pixel (" + std::to_string(x0 + c) + ", " + std::to_string(y) + ")";
                    if (p[3] != 0xFF) throw EditorError(at + " is not opaque (alpha " + std::to_string(p[3]) + ")");
                    throw EditorError(at + " is " + Hex6(p) + ", none of the four greys #000000, #555555, #AAAAAA and #FFFFFF");
                }
                lo = static_cast<uint8_t>(lo | (n & 1) << (7 - c));
                hi = static_cast<uint8_t>(hi | (n >> 1) << (7 - c));
            }
            page[static_cast<size_t>(16 * t + r)] = lo;
            page[static_cast<size_t>(16 * t + 8 + r)] = hi;
        }
    return page;
}
