#pragma once
// The enemy and special-object marker pictures of the Data folder, read once per model.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rom/Bitmap32.h"

// A picture with each channel already multiplied by an opacity, to be laid over others at that opacity:
// what is left per pixel is the share of what lies below.
struct TBlendPicture {
    int Width = 0, Height = 0;
    std::vector<std::array<uint16_t, 3>> Channels;  // red, green, blue times the opacity

    TBlendPicture() = default;
    TBlendPicture(const TBitmap32& picture, uint8_t opacity);
    // The same pixels as TBitmap32::DrawBlended at that opacity.
    void DrawOnto(TBitmap32& target, int x, int y, uint8_t opacity) const;
};

struct TMarkerPictures {
    static constexpr const char* NumbersFile = "numbers.bmp";
    static constexpr const char* BlankEnemyFile = "blankenemy.bmp";
    static constexpr const char* BlankSpecObjFile = "blankspecobj.bmp";

    TBitmap32 Numbers;       // glyph strip: hexadecimal digit d at columns 8d..8d+7, 8 rows
    TBitmap32 BlankEnemy;    // 16x16 enemy marker
    TBitmap32 BlankSpecObj;  // 16x16 special-object marker
    // False when numbers.bmp is missing: then neither kind of marker is drawn.
    bool HasNumbers = false;
    // Set when numbers.bmp is there but that blank marker could not be read; the text names the file.
    std::string BlankEnemyError;
    std::string BlankSpecObjError;
    // Each digit cut out of the strip once, so a blended copy can take it whole. A glyph that the strip
    // does not (fully) hold is cut to what is there, as a clipped copy from the strip would be.
    std::array<TBitmap32, 16> Glyphs;

    // Reads the three pictures from dataDir (empty: the working folder). Throws EditorError naming
    // numbers.bmp when it exists but cannot be read; a blank marker that cannot be read is kept as an
    // error for the drawing that needs it.
    static std::shared_ptr<const TMarkerPictures> Load(const std::string& dataDir);

    // Throws the kept error of the blank marker, if any.
    void RequireBlankEnemy() const;
    void RequireBlankSpecObj() const;

    // The marker picture at (x, y), then value as two upper-case hexadecimal glyphs over its top half,
    // at (x, y) and (x + 8, y); opaque at 255, blended below.
    void DrawMarker(TBitmap32& target, const TBitmap32& blank, int x, int y, uint8_t value, uint8_t opacity) const;
};

// The marker pictures prepared once for one opacity below 255, so that redrawing blends without
// multiplying the markers' own pixels again.
struct TBlendedMarkers {
    TBlendedMarkers(const TMarkerPictures& pictures, uint8_t opacity);
    uint8_t Opacity;
    TBlendPicture BlankEnemy, BlankSpecObj;
    std::array<TBlendPicture, 16> Glyphs;
    void DrawMarker(TBitmap32& target, const TBlendPicture& blank, int x, int y, uint8_t value) const;
};
