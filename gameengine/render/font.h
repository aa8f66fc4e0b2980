#pragma once
// Fonts, their glyph caches and text layout, shared by the canvas Text and
// the world-space TextMesh.
//
// A Font is a TrueType file; characters it lacks come from a fallback font
// (the CJK font for the Latin one). Built in: "Latin" (DejaVu Sans) and
// "CJK" (WenQuanYi Micro Hei), the system font paths found when the program
// was built; Font::Get also knows "Arial" and "Default" as the Latin font.
// Other fonts load by resource path (Resources::Load<Font>("Fonts/x") reads
// content/Resources/Fonts/x.ttf, .ttc or .otf).
//
// Each pixel size has its own face: metrics and a glyph atlas (one texture
// that grows as glyphs are added; version() changes when it grows, and
// layouts made before then must be made again). A font file is opened once
// and set to the size a face asks for: every opening holds the file's tables
// (a few hundred KB for the CJK font), so one per size added up to megabytes.
//
// Layout works in pixels with y growing downwards from the top of the box.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gameengine/core/math.h"
#include "gameengine/render/text_anchor.h"

typedef struct _TTF_Font TTF_Font;

namespace ge {

class Texture;
class Font;

struct Glyph {
    bool present = false;  // false: neither the font nor its fallback has it
    int advance = 0;
    // The glyph's inked box relative to the pen at the top of the line.
    int offsetX = 0, offsetY = 0, width = 0, height = 0;
    // Its place in the atlas, in pixels from the top-left.
    int atlasX = 0, atlasY = 0;
    bool fromFallback = false;
};

class FontFace {
public:
    // primary outlives the face; fallback (may be null) is asked only for
    // characters primary lacks.
    FontFace(Font& primary, Font* fallback, int pixelSize);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int pixelSize() const { return pixelSize_; }
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    // Distance between baselines of consecutive lines.
    int lineSkip() const { return lineSkip_; }
    // Height of one line box.
    int height() const { return height_; }
    const Glyph& GetGlyph(uint32_t codepoint);
    int Kerning(uint32_t previous, uint32_t codepoint);
    const std::shared_ptr<Texture>& atlas() const { return atlas_; }
    int version() const { return version_; }

private:
    bool Place(int w, int h, int& x, int& y);
    void Grow();
    Font& primary_;
    Font* fallback_;
    int pixelSize_;
    int ascent_ = 0, descent_ = 0, lineSkip_ = 0, height_ = 0;
    std::unordered_map<uint32_t, Glyph> glyphs_;
    std::shared_ptr<Texture> atlas_;
    int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
    int version_ = 0;
};

class Font {
public:
    // Throws ContentException naming the file when it cannot be opened.
    Font(std::filesystem::path file, std::string name, std::shared_ptr<Font> fallback);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Built-in fonts by name ("Latin", "CJK", "Arial", "Default"); null for others.
    static std::shared_ptr<Font> Get(std::string_view name);
    static std::shared_ptr<Font> Default() { return Get("Latin"); }
    // A font file with the CJK font as fallback.
    static std::shared_ptr<Font> FromFile(const std::filesystem::path& file);

    const std::string& name() const { return name_; }
    const std::filesystem::path& file() const { return file_; }
    // The face for a size in pixels (clamped to 1..512).
    FontFace& Face(int pixelSize);
    bool HasCharacter(uint32_t codepoint);

private:
    friend class FontFace;
    // The opened file set to a size.
    TTF_Font* At(int pixelSize);
    std::filesystem::path file_;
    std::string name_;
    std::shared_ptr<Font> fallback_;
    TTF_Font* font_ = nullptr;
    int size_ = 0;
    std::map<int, std::unique_ptr<FontFace>> faces_;
};

enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

struct TextLayoutSettings {
    Font* font = nullptr;
    int pixelSize = 14;
    float lineSpacing = 1;
    // 0..8 as TextAnchor: upper/middle/lower x left/center/right.
    int alignment = 0;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    // The box in pixels.
    float width = 0, height = 0;
    bool richText = true;
    Color color = Color::white();
};

struct LaidGlyph {
    // Pixels from the box's top-left, y downwards.
    float x, y, width, height;
    int atlasX, atlasY;
    Color color;
};

struct TextLayout {
    std::vector<LaidGlyph> glyphs;
    float width = 0;   // widest line
    float height = 0;  // all lines
    int lines = 0;
    // Every line fits the box (vertically; horizontally too when not wrapping).
    bool fits = true;
    FontFace* face = nullptr;
};

// Decodes UTF-8 into code points; bad bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view s);

// Lays out text; with richText, <color=#rrggbb[aa]> or <color=name> ...
// </color> colour their runs and <b>, <i>, <size=n> tags are dropped.
TextLayout LayoutText(std::string_view text, const TextLayoutSettings& settings);

}  // namespace ge
