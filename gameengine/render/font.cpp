/*
 * Opens TrueType files through SDL_ttf, rasterises characters into per-size glyph atlases and
 * breaks text into positioned glyphs. A Font owns one open file handle, which its faces share and
 * set to their own size through At before asking it for metrics or bitmaps. LayoutText drives the
 * rest: it decodes and parses the text into coloured runs, measures them with FontFace::GetGlyph
 * and Kerning, splits them into lines, then places the glyphs. Measuring can rasterise a new glyph
 * and enlarge the atlas, so a layout call may change the face it reads from.
 */
#include "gameengine/render/font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "gameengine/assets/resources.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/field.h"
#include "gameengine/core/log.h"
#include "gameengine/render/texture.h"

#ifndef QL_FONT_LATIN
#define QL_FONT_LATIN "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif
#ifndef QL_FONT_CJK
#define QL_FONT_CJK "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
#endif

namespace ge {
namespace {

constexpr int kMaxAtlas = 4096;

void InitTtf() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (TTF_Init() != 0)
            throw SystemException(std::string("cannot start the font engine: ") + TTF_GetError());
    });
}

// Characters beside which LayoutText may break a line without a space. The first range also holds
// U+3000, which IsSpace accepts as well, so the layout tests IsSpace first to treat it as a space.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FFFF);
}

bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

std::shared_ptr<Font> MakeBuiltin(const char* path, const char* name,
                                  std::shared_ptr<Font> fallback) {
    try {
        return std::make_shared<Font>(path, name, std::move(fallback));
    } catch (const std::exception& e) {
        Log::Error(std::string("built-in font ") + name + ": " + e.what());
        return nullptr;
    }
}

const bool registered = [] {
    ResourceLoader l;
    l.extensions = {".ttf", ".ttc", ".otf"};
    l.read = [](const std::filesystem::path& file) -> std::any { return file; };
    l.make = [](std::any&& data, const std::string&) -> std::shared_ptr<void> {
        return Font::FromFile(std::any_cast<std::filesystem::path>(data));
    };
    Resources::RegisterLoader<Font>(std::move(l));
    return true;
}();

}  // namespace

// ---- face

FontFace::FontFace(Font& primary, Font* fallback, int pixelSize)
    : primary_(primary), fallback_(fallback), pixelSize_(pixelSize) {
    // At sets the shared handle to this face's size, so it must come before the metric calls,
    // which report whatever size the handle has. SDL_ttf gives the descent as a negative number;
    // it is stored positive.
    TTF_Font* font = primary_.At(pixelSize_);
    ascent_ = TTF_FontAscent(font);
    descent_ = -TTF_FontDescent(font);
    lineSkip_ = TTF_FontLineSkip(font);
    height_ = TTF_FontHeight(font);
    // Small to begin with: most faces hold a few dozen glyphs (digits, one
    // label), and the atlas and the renderer's copy of it both cost its full
    // size. Growing by doubling costs one copy and a rebuild of the face's
    // meshes each time.
    int side = pixelSize_ <= 32 ? 128 : 256;
    atlas_ = Texture::Create(side, side, Color(1, 1, 1, 0), "glyphs");
}

FontFace::~FontFace() = default;

// Packs glyphs in rows, left to right, with a one-pixel gap between them. In an empty 128 atlas a
// 10x12 glyph lands at (1, 1) and the next at (12, 1); when that row is full the next one starts
// at y = 1 + 12 + 1 = 14. False means too little height is left, and the caller grows the atlas
// and asks again.
bool FontFace::Place(int w, int h, int& x, int& y) {
    int side = atlas_->width();
    if (shelfX_ + w + 1 > side) {
        shelfY_ += shelfH_ + 1;
        shelfX_ = 1;
        shelfH_ = 0;
    }
    if (shelfY_ + h + 1 > atlas_->height())
        return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + 1;
    shelfH_ = std::max(shelfH_, h);
    return true;
}

void FontFace::Grow() {
    // The old pixels are copied to the same top-left corner, so the atlas positions stored in
    // glyphs_ and the current shelf stay valid. Texture coordinates do not: x = 64 is u = 0.5 in a
    // 128 atlas and 0.25 in a 256 one, which is why version_ moves.
    int side = atlas_->width() * 2;
    SDL_Surface* bigger = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
    if (!bigger)
        throw SystemException(std::string("cannot grow the glyph atlas: ") + SDL_GetError());
    SDL_FillRect(bigger, nullptr, SDL_MapRGBA(bigger->format, 255, 255, 255, 0));
    SDL_Surface* old = atlas_->surface();
    SDL_SetSurfaceBlendMode(old, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(old, nullptr, bigger, nullptr);
    atlas_->ReplaceSurface(bigger);
    ++version_;
}

// Rasterises a character at its first request and answers from glyphs_ afterwards, including for
// characters neither font has. The reference stays valid while more glyphs are added, since
// unordered_map does not move its elements when it rehashes.
const Glyph& FontFace::GetGlyph(uint32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end())
        return it->second;
    Glyph g;
    TTF_Font* font = nullptr;
    if (primary_.HasCharacter(cp)) {
        font = primary_.At(pixelSize_);
    } else if (fallback_ && fallback_->HasCharacter(cp)) {
        font = fallback_->At(pixelSize_);
        g.fromFallback = true;
    }
    if (!font) {
        // Shown as nothing, but it still takes the room of a space.
        int minx, maxx, miny, maxy, adv = pixelSize_ / 2;
        TTF_GlyphMetrics32(primary_.At(pixelSize_), ' ', &minx, &maxx, &miny, &maxy, &adv);
        g.advance = adv;
        return glyphs_.emplace(cp, g).first->second;
    }
    g.present = true;
    int minx, maxx, miny, maxy, adv = 0;
    TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &adv);
    g.advance = adv;
    SDL_Surface* s = TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255});
    if (s) {
        // Converted so that the fourth byte of a pixel is the alpha whatever format SDL_ttf
        // returned. If rendering or conversion fails, s is null and the glyph keeps its advance
        // with an empty box, which LayoutText does not draw.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        s = rgba;
    }
    if (s) {
        // Keep only the inked box.
        int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
        for (int y = 0; y < s->h; ++y) {
            const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
            for (int x = 0; x < s->w; ++x) {
                if (row[x * 4 + 3]) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
            }
        }
        // The box starts inverted (x1 = -1), so a glyph without ink, such as a space, fails this
        // test and takes no atlas room.
        if (x1 >= x0) {
            int w = x1 - x0 + 1, h = y1 - y0 + 1;
            int ax, ay;
            while (!Place(w, h, ax, ay)) {
                if (atlas_->width() >= kMaxAtlas) {
                    Log::Warning("glyph atlas full at size " + std::to_string(pixelSize_));
                    SDL_FreeSurface(s);
                    // present is false here although the font has the character. The advance is
                    // kept, so the text around it stays in place, and caching the result avoids
                    // another attempt.
                    g.present = false;
                    return glyphs_.emplace(cp, g).first->second;
                }
                Grow();
            }
            // Fetched after the loop because Grow replaces the surface.
            SDL_Surface* atlas = atlas_->surface();
            for (int y = 0; y < h; ++y) {
                const uint8_t* src =
                    static_cast<const uint8_t*>(s->pixels) + (y0 + y) * s->pitch + x0 * 4;
                uint8_t* dst =
                    static_cast<uint8_t*>(atlas->pixels) + (ay + y) * atlas->pitch + ax * 4;
                for (int x = 0; x < w; ++x) {
                    dst[x * 4 + 0] = 255;
                    dst[x * 4 + 1] = 255;
                    dst[x * 4 + 2] = 255;
                    dst[x * 4 + 3] = src[x * 4 + 3];
                }
            }
            atlas_->Apply();
            // A fallback glyph sits on the primary font's baseline.
            int shift = g.fromFallback ? ascent_ - TTF_FontAscent(font) : 0;
            // Offsets are measured from the top of the rendered glyph image. If the primary ascent
            // is 15 and the fallback's is 17, shift is -2 and ink starting at row 3 gets offsetY
            // 1, which lines up the baselines.
            g.offsetX = x0;
            g.offsetY = y0 + shift;
            g.width = w;
            g.height = h;
            g.atlasX = ax;
            g.atlasY = ay;
        }
        SDL_FreeSurface(s);
    }
    return glyphs_.emplace(cp, g).first->second;
}

int FontFace::Kerning(uint32_t previous, uint32_t cp) {
    if (!previous)
        return 0;
    return TTF_GetFontKerningSizeGlyphs32(primary_.At(pixelSize_), previous, cp);
}

// ---- font

Font::Font(std::filesystem::path file, std::string name, std::shared_ptr<Font> fallback)
    : file_(std::move(file)), name_(std::move(name)), fallback_(std::move(fallback)) {
    InitTtf();
    // Opening it proves the file is a font.
    size_ = 16;
    font_ = TTF_OpenFont(file_.c_str(), size_);
    if (!font_)
        throw ContentException(file_.string() + ": cannot open the font: " + TTF_GetError());
    TTF_SetFontHinting(font_, TTF_HINTING_LIGHT);
}

Font::~Font() {
    faces_.clear();
    TTF_CloseFont(font_);
}

TTF_Font* Font::At(int pixelSize) {
    // Setting a size drops only SDL_ttf's own small glyph cache; the faces
    // keep theirs in their atlases, so sizes change only when a face meets
    // a new glyph or kerns a line.
    if (pixelSize == size_)
        return font_;
    // size_ moves only on success. After a failure the handle keeps its former size and the next
    // call tries again.
    if (TTF_SetFontSize(font_, pixelSize) == 0)
        size_ = pixelSize;
    else
        Log::Error(file_.string() + ": cannot set the size " + std::to_string(pixelSize) + ": " +
                   TTF_GetError());
    return font_;
}

FontFace& Font::Face(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto it = faces_.find(pixelSize);
    if (it != faces_.end())
        return *it->second;
    auto face = std::make_unique<FontFace>(*this, fallback_.get(), pixelSize);
    return *faces_.emplace(pixelSize, std::move(face)).first->second;
}

bool Font::HasCharacter(uint32_t cp) {
    return TTF_GlyphIsProvided32(font_, cp) != 0;
}

std::shared_ptr<Font> Font::Get(std::string_view name) {
    // Order matters: latin takes cjk as its fallback. Each is tried once, on the first Get; if the
    // CJK file cannot be opened, cjk is null and latin simply has no fallback.
    static std::shared_ptr<Font> cjk = MakeBuiltin(QL_FONT_CJK, "CJK", nullptr);
    static std::shared_ptr<Font> latin = MakeBuiltin(QL_FONT_LATIN, "Latin", cjk);
    if (name == "Latin" || name == "Arial" || name == "Default" || name == "LegacyRuntime")
        return latin;
    if (name == "CJK")
        return cjk;
    return nullptr;
}

std::shared_ptr<Font> Font::FromFile(const std::filesystem::path& file) {
    return std::make_shared<Font>(file, file.stem().string(), Get("CJK"));
}

// ---- layout

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length; a stray continuation byte gives 0. For E4 B8
        // AD the length is 3 and cp goes 0x4, 0x138, 0x4E2D.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2)
                ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Skips one byte rather than the whole sequence, so a valid character right after a
            // broken lead byte is still decoded.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

namespace {

struct Run {
    char32_t c;
    Color color;
};

bool NamedColor(std::string_view n, Color& out) {
    static const std::pair<const char*, Color> table[] = {
        {"black", {0, 0, 0, 1}},         {"white", {1, 1, 1, 1}},
        {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},
        {"lime", {0, 1, 0, 1}},          {"blue", {0, 0, 1, 1}},
        {"yellow", {1, 1, 0, 1}},        {"cyan", {0, 1, 1, 1}},
        {"magenta", {1, 0, 1, 1}},       {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"orange", {1, 0.647f, 0, 1}},
        {"purple", {0.5f, 0, 0.5f, 1}},  {"brown", {0.647f, 0.165f, 0.165f, 1}},
    };
    for (auto& [name, c] : table) {
        if (n == name) {
            out = c;
            return true;
        }
    }
    return false;
}

// Resolves the tags into one colour per visible character, so later steps index runs and never see
// recognised markup. Such tags are skipped by moving i to their '>'; anything else, such as an
// unknown colour name or a '<' without a '>', falls through and is shown as text.
std::vector<Run> ParseRich(const std::u32string& s, Color base, bool rich) {
    std::vector<Run> out;
    out.reserve(s.size());
    std::vector<Color> stack{base};
    for (size_t i = 0; i < s.size(); ++i) {
        if (rich && s[i] == U'<') {
            size_t end = s.find(U'>', i);
            if (end != std::u32string::npos) {
                std::string tag;
                for (size_t k = i + 1; k < end; ++k)
                    tag.push_back(s[k] < 0x80 ? static_cast<char>(s[k]) : '?');
                if (tag.rfind("color=", 0) == 0) {
                    std::string v = tag.substr(6);
                    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\''))
                        v = v.substr(1, v.size() - 2);
                    Color c;
                    if (detail::ParseColor(v, c) || NamedColor(v, c)) {
                        c.a *= base.a;
                        stack.push_back(c);
                        i = end;
                        continue;
                    }
                } else if (tag == "/color") {
                    if (stack.size() > 1)
                        stack.pop_back();
                    i = end;
                    continue;
                } else if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i" ||
                           tag.rfind("size=", 0) == 0 || tag == "/size") {
                    i = end;
                    continue;
                }
            }
        }
        out.push_back({s[i], stack.back()});
    }
    return out;
}

struct Line {
    size_t begin, end;  // runs [begin, end)
    float width;
};

}  // namespace

TextLayout LayoutText(std::string_view text, const TextLayoutSettings& st) {
    TextLayout out;
    if (!st.font)
        return out;
    FontFace& face = st.font->Face(st.pixelSize);
    out.face = &face;
    std::vector<Run> runs = ParseRich(DecodeUtf8(text), st.color, st.richText);
    bool wrap = st.horizontalOverflow == HorizontalWrapMode::Wrap && st.width > 0;

    auto advance = [&](size_t i, size_t lineBegin) {
        float a = static_cast<float>(face.GetGlyph(runs[i].c).advance);
        if (i > lineBegin)
            a += static_cast<float>(face.Kerning(runs[i - 1].c, runs[i].c));
        return a;
    };
    // Width of runs [b, e) without trailing spaces.
    auto measure = [&](size_t b, size_t e) {
        while (e > b && IsSpace(runs[e - 1].c))
            --e;
        float w = 0;
        for (size_t i = b; i < e; ++i)
            w += advance(i, b);
        return w;
    };

    std::vector<Line> lines;
    size_t begin = 0;
    float width = 0;
    size_t lastBreak = std::string::npos;  // index after which a line may end
    for (size_t i = 0; i < runs.size(); ++i) {
        char32_t c = runs[i].c;
        if (c == U'\n') {
            lines.push_back({begin, i, measure(begin, i)});
            begin = i + 1;
            width = 0;
            lastBreak = std::string::npos;
            continue;
        }
        if (c == U'\r')
            continue;
        float a = advance(i, begin);
        // Spaces never force a break, and i > begin guarantees that a line takes at least one run.
        // With advances of 10 and a width of 35, "ab cd" overflows at c (30 + 10); lastBreak is 2,
        // so the line is "ab" with width 20 and the next begins at c.
        if (wrap && i > begin && !IsSpace(c) && width + a > st.width + 0.01f) {
            size_t cut;
            if (lastBreak != std::string::npos && lastBreak > begin)
                cut = lastBreak;
            else
                cut = i;  // a word wider than the box breaks where it overflows
            lines.push_back({begin, cut, measure(begin, cut)});
            begin = cut;
            while (begin < runs.size() && IsSpace(runs[begin].c) && begin < i)
                ++begin;
            width = 0;
            // Runs carried to the new line are measured again, because the first of them no longer
            // has kerning before it. They hold no break of their own, as lastBreak was the latest
            // one.
            for (size_t k = begin; k < i; ++k)
                width += advance(k, begin);
            lastBreak = std::string::npos;
            a = advance(i, begin);
        }
        width += a;
        // A space is left out of the line it ends, so the cut is at the space; a CJK character
        // stays, so the cut comes after it.
        if (IsSpace(c) || IsCjk(c))
            lastBreak = IsSpace(c) ? i : i + 1;
        if (i + 1 < runs.size() && IsCjk(runs[i + 1].c))
            lastBreak = i + 1;
    }
    // Pushed even when empty: empty text gives one line, and text ending in a newline gives a last
    // empty one.
    lines.push_back({begin, runs.size(), measure(begin, runs.size())});

    float lineHeight = static_cast<float>(face.lineSkip()) * st.lineSpacing;
    float fontHeight = static_cast<float>(face.height());
    size_t kept = lines.size();
    if (st.verticalOverflow == VerticalWrapMode::Truncate && st.height > 0) {
        kept = 0;
        // Counts whole lines that fit, with half a pixel of tolerance. With a line step of 20, a
        // font height of 18 and a box of 40, two lines need 38 and fit, while three need 58 and do
        // not.
        while (kept < lines.size() && kept * lineHeight + fontHeight <= st.height + 0.5f)
            ++kept;
    }
    out.fits = kept == lines.size();
    for (const Line& l : lines) {
        out.width = std::max(out.width, l.width);
        if (!wrap && st.horizontalOverflow == HorizontalWrapMode::Wrap && st.width > 0 &&
            l.width > st.width + 0.01f)
            out.fits = false;
    }
    if (wrap) {
        for (const Line& l : lines) {
            if (l.width > st.width + 0.01f)
                out.fits = false;
        }
    }
    out.lines = static_cast<int>(kept);
    out.height = kept ? (kept - 1) * lineHeight + fontHeight : 0;
    float allHeight = lines.empty() ? 0 : (lines.size() - 1) * lineHeight + fontHeight;
    if (kept == lines.size())
        out.height = allHeight;

    // Alignment 5 gives h = 2 and v = 1, middle right. Text taller than the box starts above it
    // when centred: 58 in 40 gives top = -9.
    int h = st.alignment % 3, v = st.alignment / 3;
    float top = v == 0 ? 0 : v == 1 ? (st.height - out.height) / 2 : st.height - out.height;
    for (size_t li = 0; li < kept; ++li) {
        const Line& l = lines[li];
        float x = h == 0 ? 0 : h == 1 ? (st.width - l.width) / 2 : st.width - l.width;
        float y = top + li * lineHeight;
        float pen = 0;
        for (size_t i = l.begin; i < l.end; ++i) {
            if (runs[i].c == U'\r')
                continue;
            const Glyph& g = face.GetGlyph(runs[i].c);
            if (i > l.begin)
                pen += static_cast<float>(face.Kerning(runs[i - 1].c, runs[i].c));
            if (g.present && g.width > 0) {
                out.glyphs.push_back({x + pen + g.offsetX, y + g.offsetY,
                                      static_cast<float>(g.width), static_cast<float>(g.height),
                                      g.atlasX, g.atlasY, runs[i].color});
            }
            pen += static_cast<float>(g.advance);
        }
    }
    return out;
}

}  // namespace ge
