#pragma once
// A 32-bit picture, pixels $AARRGGBB. Copies are opaque unless a method says otherwise:
// master-palette colours carry alpha 0, so alpha must never be read as transparency here.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using TColor32 = uint32_t;

constexpr TColor32 clWhite32 = 0xFFFFFFFFu;
constexpr TColor32 clRed32 = 0xFFFF0000u;
constexpr TColor32 clBlack32 = 0xFF000000u;
constexpr TColor32 clCyan32 = 0xFF00FFFFu;

class TBitmap32 {
public:
    TBitmap32() = default;
    TBitmap32(int width, int height) { SetSize(width, height); }

    // Resizes and clears to 0 (transparent black), as a fresh picture.
    void SetSize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    TColor32 Pixel(int x, int y) const { return pixels_[static_cast<size_t>(y) * stride_ + x]; }
    // Clipped: writes outside the picture (or its clip rectangle) are dropped.
    void SetPixel(int x, int y, TColor32 c) {
        if (x >= clipX1_ && y >= clipY1_ && x < clipX2_ && y < clipY2_) pixels_[static_cast<size_t>(y) * stride_ + x] = c;
    }

    // Drawing below touches only this rectangle (right and bottom exclusive) until the clip is reset;
    // Clear and SetSize ignore it. A picture's clip starts as the whole picture.
    void SetClip(int x1, int y1, int x2, int y2);
    void ResetClip() { SetClip(0, 0, width_, height_); }
    int ClipLeft() const { return clipX1_; }
    int ClipTop() const { return clipY1_; }
    int ClipRight() const { return clipX2_; }
    int ClipBottom() const { return clipY2_; }
    TColor32* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * stride_; }
    const TColor32* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * stride_; }
    // The first row; the others follow Stride() pixels apart, which is the width unless the rows would
    // then lie a whole number of 4 KiB apart. Such rows all fall in the same few sets of the processor's
    // caches, and the pixels of a cell, one above the other, would push each other out.
    int Stride() const { return stride_; }
    TColor32* Bits() { return pixels_.data(); }
    const TColor32* Bits() const { return pixels_.data(); }

    void Clear(TColor32 c);
    // Rectangles take the right and bottom edges exclusive; everything is clipped.
    void FillRect(int x1, int y1, int x2, int y2, TColor32 c);
    void FrameRect(int x1, int y1, int x2, int y2, TColor32 c);
    // Lines include both end points.
    void HorzLine(int x1, int y, int x2, TColor32 c);
    void VertLine(int x, int y1, int y2, TColor32 c);
    void Line(int x1, int y1, int x2, int y2, TColor32 c);

    // Opaque copy of the source rectangle (sx, sy, w, h) to (dx, dy), clipped to both pictures.
    void Draw(int dx, int dy, const TBitmap32& src, int sx, int sy, int w, int h);
    void Draw(int dx, int dy, const TBitmap32& src) { Draw(dx, dy, src, 0, 0, src.width_, src.height_); }
    // Copy blended with a master opacity 0..255 (the source's own alpha is ignored).
    void DrawBlended(int dx, int dy, const TBitmap32& src, uint8_t opacity);

    // Reads a Windows bitmap (or any picture stb_image knows); false when it cannot.
    bool LoadFromFile(const std::string& fileName);

    bool operator==(const TBitmap32& o) const;

private:
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    int clipX1_ = 0, clipY1_ = 0, clipX2_ = 0, clipY2_ = 0;
    std::vector<TColor32> pixels_;
};

// Rows of `width` pixels copied from src to dst, each advancing by its own stride (pixels). For the few
// rows of a cell or two, into a picture far larger than the cache: the stores are as wide as the
// processor has, so more of the lines being written are on their way at once.
void CopyPixelRows(TColor32* dst, ptrdiff_t dstStride, const TColor32* src, ptrdiff_t srcStride, int width, int rows);

// A clip rectangle for the life of a scope, intersected with the one already set.
class TClipScope {
public:
    TClipScope(TBitmap32& picture, int x1, int y1, int x2, int y2)
        : picture_(picture), x1_(picture.ClipLeft()), y1_(picture.ClipTop()), x2_(picture.ClipRight()), y2_(picture.ClipBottom()) {
        picture.SetClip(std::max(x1, x1_), std::max(y1, y1_), std::min(x2, x2_), std::min(y2, y2_));
    }
    ~TClipScope() { picture_.SetClip(x1_, y1_, x2_, y2_); }
    TClipScope(const TClipScope&) = delete;
    TClipScope& operator=(const TClipScope&) = delete;

private:
    TBitmap32& picture_;
    int x1_, y1_, x2_, y2_;
};
