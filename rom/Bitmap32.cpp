/*
 * Implements TBitmap32: row storage with a padded stride, a clip rectangle honoured by every
 * drawing call but Clear and SetSize, opaque and blended copies, and loading through stb_image.
 * Opaque copies go through CopyPixelRows, which picks once, at its first call, between an AVX2 row
 * copy and a memcpy per row. Row(y) and Stride() are the only ways to step between rows, since
 * padding may follow each row.
 */
#include "rom/Bitmap32.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <stb_image.h>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "rom/Errors.h"
#include "rom/FileIO.h"

namespace {

using TCopyRows = void (*)(TColor32*, ptrdiff_t, const TColor32*, ptrdiff_t, int, int);

// Rows are copied one at a time because the two pictures may have different strides.
void CopyRowsPlain(TColor32* dst, ptrdiff_t dstStride, const TColor32* src, ptrdiff_t srcStride, int width, int rows) {
    for (int y = 0; y < rows; ++y, dst += dstStride, src += srcStride) std::memcpy(dst, src, static_cast<size_t>(width) * sizeof(TColor32));
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Eight 32-bit pixels per unaligned 256-bit load and store, then any rest singly: a width of 20
// takes two wide copies and four single ones.
__attribute__((target("avx2"))) void CopyRowsAvx2(TColor32* dst, ptrdiff_t dstStride, const TColor32* src, ptrdiff_t srcStride, int width,
                                                  int rows) {
    for (int y = 0; y < rows; ++y, dst += dstStride, src += srcStride) {
        int x = 0;
        for (; x + 8 <= width; x += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x)));
        for (; x < width; ++x) dst[x] = src[x];
    }
}
#endif

TCopyRows ChooseCopyRows() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // QUILLBORN_NO_AVX2 lets the tests run the plain copy on a processor that has AVX2.
    if (__builtin_cpu_supports("avx2") && !std::getenv("QUILLBORN_NO_AVX2")) return CopyRowsAvx2;
#endif
    return CopyRowsPlain;
}

}  // namespace

void CopyPixelRows(TColor32* dst, ptrdiff_t dstStride, const TColor32* src, ptrdiff_t srcStride, int width, int rows) {
    // A function-local static, so the processor check runs once, at the first copy, and later
    // calls go straight to the chosen routine.
    static const TCopyRows copy = ChooseCopyRows();
    copy(dst, dstStride, src, srcStride, width, rows);
}

void TBitmap32::SetSize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // One cache line more than a whole number of 4 KiB.
    stride_ = width_ > 0 && width_ * sizeof(TColor32) % 4096 == 0 ? width_ + 16 : width_;
    // assign fills every pixel, padding included, with 0, so a resize never keeps old content.
    pixels_.assign(static_cast<size_t>(stride_) * height_, 0);
    // The old clip could lie outside the new size, so it is reset to the whole picture.
    ResetClip();
}

void TBitmap32::SetClip(int x1, int y1, int x2, int y2) {
    clipX1_ = std::clamp(x1, 0, width_);
    clipY1_ = std::clamp(y1, 0, height_);
    // The right and bottom edges are clamped to no less than the left and top, so a reversed
    // rectangle becomes empty: SetClip(10, 0, 5, 8) keeps x from 10 to 10.
    clipX2_ = std::clamp(x2, clipX1_, width_);
    clipY2_ = std::clamp(y2, clipY1_, height_);
}

// Fills the whole buffer, padding included, and ignores the clip.
void TBitmap32::Clear(TColor32 c) { std::fill(pixels_.begin(), pixels_.end(), c); }

bool TBitmap32::operator==(const TBitmap32& o) const {
    if (width_ != o.width_ || height_ != o.height_) return false;
    // Only the first width pixels of each row are compared, so padding never makes two pictures
    // differ.
    for (int y = 0; y < height_; ++y)
        if (!std::equal(Row(y), Row(y) + width_, o.Row(y))) return false;
    return true;
}

void TBitmap32::FillRect(int x1, int y1, int x2, int y2, TColor32 c) {
    x1 = std::max(x1, clipX1_);
    y1 = std::max(y1, clipY1_);
    x2 = std::min(x2, clipX2_);
    y2 = std::min(y2, clipY2_);
    // The max keeps an empty clipped range from being reversed, and the y loop already stops when
    // y1 >= y2.
    for (int y = y1; y < y2; ++y) std::fill(Row(y) + x1, Row(y) + std::max(x1, x2), c);
}

void TBitmap32::FrameRect(int x1, int y1, int x2, int y2, TColor32 c) {
    // An empty or reversed rectangle draws nothing; one pixel wide, the two vertical lines fall on
    // the same column.
    if (x2 <= x1 || y2 <= y1) return;
    HorzLine(x1, y1, x2 - 1, c);
    HorzLine(x1, y2 - 1, x2 - 1, c);
    VertLine(x1, y1, y2 - 1, c);
    VertLine(x2 - 1, y1, y2 - 1, c);
}

void TBitmap32::HorzLine(int x1, int y, int x2, TColor32 c) {
    if (y < clipY1_ || y >= clipY2_) return;
    // Either end may come first; the swap precedes clipping so the loop always runs left to right.
    if (x1 > x2) std::swap(x1, x2);
    x1 = std::max(x1, clipX1_);
    x2 = std::min(x2, clipX2_ - 1);
    for (int x = x1; x <= x2; ++x) Row(y)[x] = c;
}

void TBitmap32::VertLine(int x, int y1, int y2, TColor32 c) {
    if (x < clipX1_ || x >= clipX2_) return;
    if (y1 > y2) std::swap(y1, y2);
    y1 = std::max(y1, clipY1_);
    y2 = std::min(y2, clipY2_ - 1);
    for (int y = y1; y <= y2; ++y) Row(y)[x] = c;
}

void TBitmap32::Line(int x1, int y1, int x2, int y2, TColor32 c) {
    if (y1 == y2) return HorzLine(x1, y1, x2, c);
    if (x1 == x2) return VertLine(x1, y1, y2, c);
    // Bresenham, for the odd diagonal.
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        SetPixel(x1, y1, c);
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x1 += sx; }
        if (e2 <= dx) { err += dx; y1 += sy; }
    }
}

void TBitmap32::Draw(int dx, int dy, const TBitmap32& src, int sx, int sy, int w, int h) {
    // Clip the source rectangle to the source, then the target.
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    w = std::min(w, src.width_ - sx);
    h = std::min(h, src.height_ - sy);
    // The same shift against the clip's left and top edges; w or h may go negative here, which the
    // test below catches.
    if (dx < clipX1_) { sx += clipX1_ - dx; w -= clipX1_ - dx; dx = clipX1_; }
    if (dy < clipY1_) { sy += clipY1_ - dy; h -= clipY1_ - dy; dy = clipY1_; }
    w = std::min(w, clipX2_ - dx);
    h = std::min(h, clipY2_ - dy);
    if (w <= 0 || h <= 0) return;
    CopyPixelRows(Row(dy) + dx, stride_, src.Row(sy) + sx, src.stride_, w, h);
}

void TBitmap32::DrawBlended(int dx, int dy, const TBitmap32& src, uint8_t opacity) {
    // At 255 this is the opaque copy, which also copies the source's alpha byte; below 255 the
    // target's alpha byte is kept.
    if (opacity == 255) return Draw(dx, dy, src);
    const uint32_t a = opacity, na = 255 - opacity;
    for (int y = 0; y < src.height_; ++y) {
        int ty = dy + y;
        if (ty < clipY1_ || ty >= clipY2_) continue;
        for (int x = 0; x < src.width_; ++x) {
            int tx = dx + x;
            if (tx < clipX1_ || tx >= clipX2_) continue;
            TColor32 s = src.Pixel(x, y), d = Row(ty)[tx];
            auto mix = [&](int shift) {
                uint32_t cs = (s >> shift) & 0xFF, cd = (d >> shift) & 0xFF;
                // Rounded to nearest: source 255 over 0 at opacity 128 gives (32640 + 127) / 255 =
                // 128.
                return ((cs * a + cd * na + 127) / 255) << shift;
            };
            Row(ty)[tx] = (d & 0xFF000000u) | mix(16) | mix(8) | mix(0);
        }
    }
}

// Every failure, unreadable file or undecodable data, returns false; on failure the picture is
// left as it was, since SetSize comes only after a successful decode.
bool TBitmap32::LoadFromFile(const std::string& fileName) {
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadRegularFile(fileName);
    } catch (const EditorError&) {
        return false;
    }
    // stbi_load_from_memory takes its length as an int.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return false;
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels makes stb_image return RGBA bytes for any format, whatever n reports.
    unsigned char* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (!data) return false;
    SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = data + 4 * (static_cast<size_t>(y) * w + x);
            // stb_image gives bytes in R, G, B, A order; they are packed into $AARRGGBB.
            Row(y)[x] = (static_cast<TColor32>(p[3]) << 24) | (p[0] << 16) | (p[1] << 8) | p[2];
        }
    stbi_image_free(data);
    return true;
}
