/*
 * Converts a 4096-byte pattern page to a 128x128 one-channel PNG of the four greys, and reads such
 * a picture back. EachPixel gives both directions the same tile order, 16 tiles a row, so each
 * pixel is written and read at the same place. Reading checks the signature and the size in the
 * IHDR chunk before decoding. A palette picture (colour type 3) is unpacked here with zlib so that
 * its palette indices, not its colours, become colour numbers; every other picture goes through
 * stb_image and may hold only the four opaque greys. Each refusal while reading throws EditorError
 * beginning with the file's name.
 */
#include "levels/chr_png.h"

#include <cstdio>
#include <cstdlib>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>

#include <zlib.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include "rom/Errors.h"

namespace {

// Colour number of pixel (x, y) of tile t, and the place of every pixel of the page.
template <typename F>
void EachPixel(F&& f) {
    // Example: tile 17, row 2, column 3 lands at x = 8 * 1 + 3 = 11, y = 8 * 1 + 2 = 10.
    for (int t = 0; t < 256; ++t)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) f(t, r, c, 8 * (t % 16) + c, 8 * (t / 16) + r);
}

std::string Hex6(const uint8_t* rgb) {
    // "#RRGGBB" and its terminator take 8 bytes, well within the buffer.
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
    return buf;
}

}  // namespace

std::vector<uint8_t> PatternPagePNG(const uint8_t* page) {
    std::vector<uint8_t> grey(PatternPagePixels * PatternPagePixels);
    EachPixel([&](int t, int r, int c, int x, int y) {
        // Each tile is 16 bytes: 8 bytes of low bit plane, then 8 of high, with bit 7 the leftmost
        // pixel. Example: lo 0x80 and hi 0x80 give column 0 colour 3, written as grey 0xFF.
        const uint8_t lo = page[16 * t + r], hi = page[16 * t + 8 + r];
        const int n = ((lo >> (7 - c)) & 1) + 2 * ((hi >> (7 - c)) & 1);
        grey[static_cast<size_t>(y * PatternPagePixels + x)] = PatternGreys[static_cast<size_t>(n)];
    });
    std::vector<uint8_t> png;
    // stb hands the encoded output over in pieces; each is appended to the vector passed as
    // context.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    // One channel, with rows PatternPagePixels bytes apart.
    if (!stbi_write_png_to_func(append, &png, PatternPagePixels, PatternPagePixels, 1, grey.data(), PatternPagePixels))
        throw EditorError("cannot encode a pattern page as PNG");
    return png;
}

namespace {

using TColourNumbers = std::array<uint8_t, PatternPagePixels * PatternPagePixels>;

uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// The header of a PNG: enough to tell a palette picture and to refuse a wrong size before decoding.
struct THeader {
    uint32_t Width = 0, Height = 0;
    int BitDepth = 0, ColourType = 0, Compression = 0, Filter = 0, Interlace = 0;
};

std::optional<THeader> ReadHeader(const std::vector<uint8_t>& png) {
    // IHDR must be the first chunk, right after the 8-byte signature, with length 13. The 33 bytes
    // are 8 of signature, 4 of length, 4 of type, 13 of data and 4 of CRC. The fields follow in
    // IHDR order.
    if (png.size() < 33 || Be32(png.data() + 8) != 13 || std::memcmp(png.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    const uint8_t* d = png.data() + 16;
    return THeader{Be32(d), Be32(d + 4), d[8], d[9], d[10], d[11], d[12]};
}

int Paeth(int a, int b, int c) {
    // The PNG predictor picks whichever of left, above and upper left is nearest to left + above -
    // upper left, ties going first to left, then to above.
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// A palette picture read by its indices, whatever colours its palette gives them: pixel editors save
// pages with the game's colours, and the index is the colour number. stb_image would turn the indices
// into those colours, so the chunks are read here and the pixels inflated with zlib.
TColourNumbers IndexedPixels(const std::vector<uint8_t>& png, const THeader& h, const std::string& name) {
    auto fail = [&](const std::string& why) { return EditorError(name + ": " + why); };
    // PNG allows only these depths for colour type 3, so 16 is refused here.
    if (h.BitDepth != 1 && h.BitDepth != 2 && h.BitDepth != 4 && h.BitDepth != 8)
        throw fail("a palette picture of " + std::to_string(h.BitDepth) + " bits a pixel, which PNG does not have");
    // Interlace 0 is none and 1 is Adam7.
    if (h.Compression != 0 || h.Filter != 0 || h.Interlace > 1) throw fail("cannot be read as a PNG (unknown compression, filter or interlace method)");
    std::vector<uint8_t> compressed;
    size_t at = 8;
    bool ended = false;
    // Each chunk has 12 bytes of length, type and CRC around its data, and the CRCs are not
    // checked. IDAT data is joined in order, and the walk stops after IEND, so bytes after it are
    // ignored; a file that ends before IEND is refused.
    while (!ended) {
        if (at + 12 > png.size()) throw fail("cannot be read as a PNG (it ends inside a chunk)");
        const uint32_t length = Be32(png.data() + at);
        // at + 12 is at most the size here, so the subtraction cannot wrap.
        if (length > png.size() - at - 12) throw fail("cannot be read as a PNG (a chunk runs past the end of the file)");
        const uint8_t* type = png.data() + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0) compressed.insert(compressed.end(), type + 4, type + 4 + length);
        ended = std::memcmp(type, "IEND", 4) == 0;
        at += 12 + length;
    }

    // The passes of the picture: the whole of it, or Adam7's seven.
    struct TPass {
        int X0, Y0, DX, DY;
    };
    static const TPass Whole[] = {{0, 0, 1, 1}};
    // Each entry is first column, first row, column step, row step.
    static const TPass Adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const std::span<const TPass> passes = h.Interlace ? std::span<const TPass>(Adam7) : std::span<const TPass>(Whole);
    const int side = PatternPagePixels;
    auto rowBytes = [&](int width) { return static_cast<size_t>((width * h.BitDepth + 7) / 8); };
    size_t expected = 0;
    for (const TPass& p : passes) {
        // Widths and row counts round up, and each row is a filter byte plus its packed pixels.
        // Example: without interlace, 2 bits a pixel gives 128 rows of 1 + 32 bytes, 4224 in all;
        // 8 bits gives 16512.
        const int w = (side - p.X0 + p.DX - 1) / p.DX, rows = (side - p.Y0 + p.DY - 1) / p.DY;
        expected += static_cast<size_t>(rows) * (1 + rowBytes(w));
    }

    // One byte more than the pixels take, to see a stream that holds more than the picture.
    std::vector<uint8_t> raw(expected + 1);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw fail("cannot be inflated");
    z.next_in = compressed.data();
    z.avail_in = static_cast<uInt>(compressed.size());
    z.next_out = raw.data();
    z.avail_out = static_cast<uInt>(raw.size());
    // The stream is inflated in one call. One that fills the spare byte, or ends short, fails the
    // length test. A Z_BUF_ERROR, as from an empty stream, is reported as a size mismatch too, and
    // any other zlib result as damage.
    const int result = inflate(&z, Z_FINISH);
    const size_t got = raw.size() - z.avail_out;
    inflateEnd(&z);
    if (result != Z_STREAM_END || got != expected)
        throw fail(result == Z_STREAM_END || result == Z_BUF_ERROR ? "cannot be read as a PNG (its pixel data does not fit a 128x128 picture)"
                                                                   : "cannot be read as a PNG (its pixel data is damaged)");

    TColourNumbers out{};
    size_t pos = 0;
    for (const TPass& p : passes) {
        const int w = (side - p.X0 + p.DX - 1) / p.DX, rows = (side - p.Y0 + p.DY - 1) / p.DY;
        if (w == 0 || rows == 0) continue;
        const size_t stride = rowBytes(w);
        // previous starts as zeros for each pass, as PNG requires for a pass's first row.
        std::vector<uint8_t> previous(stride, 0), row(stride);
        for (int r = 0; r < rows; ++r) {
            const uint8_t filter = raw[pos++];
            for (size_t i = 0; i < stride; ++i) {
                // With at most 8 bits a pixel and one channel, the left and upper-left neighbours
                // are one byte back; at the first byte both count as 0.
                const int a = i ? row[i - 1] : 0, b = previous[i], c = i ? previous[i - 1] : 0, x = raw[pos + i];
                switch (filter) {
                case 0: row[i] = static_cast<uint8_t>(x); break;
                case 1: row[i] = static_cast<uint8_t>(x + a); break;
                case 2: row[i] = static_cast<uint8_t>(x + b); break;
                // The average rounds down, and the casts keep every sum modulo 256.
                case 3: row[i] = static_cast<uint8_t>(x + (a + b) / 2); break;
                case 4: row[i] = static_cast<uint8_t>(x + Paeth(a, b, c)); break;
                default: throw fail("cannot be read as a PNG (unknown filter " + std::to_string(filter) + ")");
                }
            }
            pos += stride;
            // Pixels are packed from the high bits. Example at 2 bits: pixel 5 is in byte 1,
            // shifted right by (3 - 1) * 2 = 4.
            const int perByte = 8 / h.BitDepth, mask = (1 << h.BitDepth) - 1;
            for (int i = 0; i < w; ++i) {
                const int index = (row[static_cast<size_t>(i / perByte)] >> ((perByte - 1 - i % perByte) * h.BitDepth)) & mask;
                // Maps pass coordinates back to the picture. Example: in the Adam7 pass starting
                // at column 4 with step 8, pixel 1 of row 0 is (12, 0).
                const int x = p.X0 + i * p.DX, y = p.Y0 + r * p.DY;
                if (index > 3)
                    throw fail("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") has palette index " + std::to_string(index) +
                               "; a pattern page uses indices 0 to 3");
                out[static_cast<size_t>(y * side + x)] = static_cast<uint8_t>(index);
            }
            // The decoded row becomes the row above for the next row of the pass.
            std::swap(previous, row);
        }
    }
    return out;
}

// Any other picture by its colours: the four greys, opaque.
TColourNumbers GreyPixels(const std::vector<uint8_t>& png, const std::string& name) {
    int w = 0, h = 0, n = 0;
    // stb_image expands any picture to four channels, and the unique_ptr frees them with
    // stbi_image_free on every path.
    std::unique_ptr<uint8_t, void (*)(void*)> rgba(stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4), stbi_image_free);
    // The size was checked in the header but is checked again on what stb decoded.
    if (!rgba || w != PatternPagePixels || h != PatternPagePixels)
        throw EditorError(name + ": cannot be read as a PNG (" + std::string(stbi_failure_reason()) + ")");
    // Colour number of each grey, -1 for every other value.
    static const std::array<int8_t, 256> colourOf = [] {
        std::array<int8_t, 256> table;
        table.fill(-1);
        for (size_t c = 0; c < PatternGreys.size(); ++c) table[PatternGreys[c]] = static_cast<int8_t>(c);
        return table;
    }();
    TColourNumbers out{};
    for (int y = 0; y < PatternPagePixels; ++y)
        for (int x = 0; x < PatternPagePixels; ++x) {
            const uint8_t* p = rgba.get() + 4 * (y * PatternPagePixels + x);
            // colourOf, built once, maps 0x00, 0x55, 0xAA and 0xFF to 0..3 and any other value to
            // -1.
            const int c = colourOf[p[0]];
            // A pixel counts only when it is opaque and its red, green and blue are the same grey;
            // transparency is reported before colour.
            if (p[3] != 0xFF || p[1] != p[0] || p[2] != p[0] || c < 0) {
                const std::string at = name + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                if (p[3] != 0xFF) throw EditorError(at + " is not opaque (alpha " + std::to_string(p[3]) + ")");
                throw EditorError(at + " is " + Hex6(p) + ", none of the four greys #000000, #555555, #AAAAAA and #FFFFFF");
            }
            out[static_cast<size_t>(y * PatternPagePixels + x)] = static_cast<uint8_t>(c);
        }
    return out;
}

}  // namespace

std::array<uint8_t, 4096> PatternPageFromPNG(const std::vector<uint8_t>& png, const std::string& name) {
    static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || std::memcmp(png.data(), Signature, 8) != 0) throw EditorError(name + ": not a PNG file");
    // stb_image takes the length as an int, so larger files are refused before decoding.
    if (png.size() > static_cast<size_t>(std::numeric_limits<int>::max())) throw EditorError(name + ": far too large for a pattern page");
    // The size first, so that a picture of another size is refused before it is decoded.
    const std::optional<THeader> header = ReadHeader(png);
    if (!header) throw EditorError(name + ": cannot be read as a PNG (it does not begin with its header)");
    if (header->Width != PatternPagePixels || header->Height != PatternPagePixels)
        throw EditorError(name + ": the picture is " + std::to_string(header->Width) + "x" + std::to_string(header->Height) +
                          "; a pattern page is 128x128");
    // Colour type 3 is a palette picture; every other type is read by colour.
    const TColourNumbers pixels = header->ColourType == 3 ? IndexedPixels(png, *header, name) : GreyPixels(png, name);

    // page starts at zero so bits can be set with |=. This is the inverse of PatternPagePNG:
    // colour bit 0 goes to the low plane, bit 1 to the high, and column 0 to bit 7. Example:
    // colour 2 in column 0 sets bit 7 of the high-plane byte only.
    std::array<uint8_t, 4096> page{};
    EachPixel([&](int t, int r, int c, int x, int y) {
        const int n = pixels[static_cast<size_t>(y * PatternPagePixels + x)];
        page[static_cast<size_t>(16 * t + r)] |= static_cast<uint8_t>((n & 1) << (7 - c));
        page[static_cast<size_t>(16 * t + 8 + r)] |= static_cast<uint8_t>((n >> 1) << (7 - c));
    });
    return page;
}
