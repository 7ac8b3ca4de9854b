/*
 * Loads the marker pictures from the data folder and draws markers as a blank background with two
 * hexadecimal digits on it. Load reads a digit strip, cuts it into 16 glyphs 8 pixels wide, and
 * reads the blank enemy and special-object pictures; a missing digit strip leaves HasNumbers false
 * and is no error, while a failed blank picture is only recorded and thrown later by the matching
 * Require call. TBlendedMarkers holds each picture premultiplied by one opacity, so blending costs
 * one multiply per target channel.
 */
#include "render/markers.h"

#include <algorithm>
#include <filesystem>

#include "rom/Errors.h"

namespace {

std::string ReadError(const std::string& path) { return "Cannot read the marker picture \"" + path + "\"."; }

// Empty pictures, such as a glyph cut from past the strip's end, are skipped.
void Put(TBitmap32& target, int x, int y, const TBitmap32& picture, uint8_t opacity) {
    if (picture.Empty()) return;
    if (opacity == 255)
        target.Draw(x, y, picture);
    else
        target.DrawBlended(x, y, picture, opacity);
}

}  // namespace

std::shared_ptr<const TMarkerPictures> TMarkerPictures::Load(const std::string& dataDir) {
    namespace fs = std::filesystem;
    // An empty folder name means the current directory.
    const fs::path dir = dataDir.empty() ? fs::path(".") : fs::path(dataDir);
    auto pictures = std::make_shared<TMarkerPictures>();
    const std::string numbers = (dir / NumbersFile).string();
    std::error_code ec;
    // The error_code overload makes an unreadable path count as missing instead of throwing.
    if (!fs::exists(numbers, ec)) return pictures;  // no digits, no markers
    if (!pictures->Numbers.LoadFromFile(numbers)) throw EditorError(ReadError(numbers));
    pictures->HasNumbers = true;

    const std::string enemy = (dir / BlankEnemyFile).string();
    // A failed blank picture does not stop loading; its message is kept for RequireBlankEnemy.
    if (!pictures->BlankEnemy.LoadFromFile(enemy)) pictures->BlankEnemyError = ReadError(enemy);
    const std::string specObj = (dir / BlankSpecObjFile).string();
    if (!pictures->BlankSpecObj.LoadFromFile(specObj)) pictures->BlankSpecObjError = ReadError(specObj);

    const TBitmap32& strip = pictures->Numbers;
    for (int d = 0; d < 16; ++d) {
        // Glyph d comes from columns 8d..8d + 7; for a strip 100 pixels wide, glyph 12 is 4 pixels
        // wide and glyphs 13..15 are empty.
        const int w = std::clamp(strip.Width() - 8 * d, 0, 8);
        const int h = std::min(strip.Height(), 8);
        TBitmap32& glyph = pictures->Glyphs[static_cast<size_t>(d)];
        glyph.SetSize(w, h);
        glyph.Draw(0, 0, strip, 8 * d, 0, w, h);
    }
    return pictures;
}

void TMarkerPictures::RequireBlankEnemy() const {
    if (!BlankEnemyError.empty()) throw EditorError(BlankEnemyError);
}

void TMarkerPictures::RequireBlankSpecObj() const {
    if (!BlankSpecObjError.empty()) throw EditorError(BlankSpecObjError);
}

void TMarkerPictures::DrawMarker(TBitmap32& target, const TBitmap32& blank, int x, int y, uint8_t value, uint8_t opacity) const {
    Put(target, x, y, blank, opacity);
    // The high digit goes at x and the low digit 8 pixels to its right; value $3A draws glyphs 3
    // and 10.
    Put(target, x, y, Glyphs[value >> 4], opacity);
    Put(target, x + 8, y, Glyphs[value & 15], opacity);
}

// Each channel is stored multiplied by the opacity; the largest product, 255 * 255 = 65025, fits
// in 16 bits.
TBlendPicture::TBlendPicture(const TBitmap32& picture, uint8_t opacity) : Width(picture.Width()), Height(picture.Height()) {
    Channels.resize(static_cast<size_t>(Width) * static_cast<size_t>(Height));
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const TColor32 c = picture.Pixel(x, y);
            Channels[static_cast<size_t>(y * Width + x)] = {static_cast<uint16_t>(((c >> 16) & 0xFF) * opacity),
                                                            static_cast<uint16_t>(((c >> 8) & 0xFF) * opacity),
                                                            static_cast<uint16_t>((c & 0xFF) * opacity)};
        }
}

void TBlendPicture::DrawOnto(TBitmap32& target, int dx, int dy, uint8_t opacity) const {
    const uint32_t below = 255u - opacity;
    // Only the part of the picture inside the target's clip rectangle is drawn.
    const int x0 = std::max(0, target.ClipLeft() - dx), x1 = std::min(Width, target.ClipRight() - dx);
    const int y0 = std::max(0, target.ClipTop() - dy), y1 = std::min(Height, target.ClipBottom() - dy);
    for (int y = y0; y < y1; ++y) {
        TColor32* row = target.Row(dy + y) + dx;
        const std::array<uint16_t, 3>* src = Channels.data() + static_cast<size_t>(y) * static_cast<size_t>(Width);
        for (int x = x0; x < x1; ++x) {
            const TColor32 d = row[x];
            // Adding 127 before dividing by 255 rounds to the nearest value; at opacity 128 a 255
            // channel over 0 gives (32640 + 127) / 255 = 128.
            const uint32_t r = (src[x][0] + ((d >> 16) & 0xFF) * below + 127) / 255;
            const uint32_t g = (src[x][1] + ((d >> 8) & 0xFF) * below + 127) / 255;
            const uint32_t b = (src[x][2] + (d & 0xFF) * below + 127) / 255;
            // The target's alpha byte is kept; the picture's own alpha plays no part.
            row[x] = (d & 0xFF000000u) | (r << 16) | (g << 8) | b;
        }
    }
}

// Opacity is stored so DrawMarker blends with the same value the channels were multiplied by, and
// so TRenderer can tell when to rebuild.
TBlendedMarkers::TBlendedMarkers(const TMarkerPictures& pictures, uint8_t opacity)
    : Opacity(opacity), BlankEnemy(pictures.BlankEnemy, opacity), BlankSpecObj(pictures.BlankSpecObj, opacity) {
    for (size_t d = 0; d < 16; ++d) Glyphs[d] = TBlendPicture(pictures.Glyphs[d], opacity);
}

void TBlendedMarkers::DrawMarker(TBitmap32& target, const TBlendPicture& blank, int x, int y, uint8_t value) const {
    blank.DrawOnto(target, x, y, Opacity);
    Glyphs[value >> 4].DrawOnto(target, x, y, Opacity);
    Glyphs[value & 15].DrawOnto(target, x + 8, y, Opacity);
}
