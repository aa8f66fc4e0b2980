// The faces of one font file share one opening set to each face's size: a
// glyph met by a face after another size was used has the metrics of the
// file opened at that size, from the font or from its fallback.

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <memory>

#include "gameengine/render/font.h"

namespace ge {
namespace {

struct Opened {
    TTF_Font* font;
    explicit Opened(const std::filesystem::path& file, int size)
        : font(TTF_OpenFont(file.c_str(), size)) {
        if (font)
            TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    }
    ~Opened() { TTF_CloseFont(font); }
};

TEST(FontFaces, SizesUsedInTurnGiveTheMetricsOfTheirOwnSize) {
    std::shared_ptr<Font> latin = Font::Get("Latin");
    std::shared_ptr<Font> cjk = Font::Get("CJK");
    ASSERT_TRUE(latin && cjk);
    struct Step {
        int size;
        char32_t character;
        bool fallback;
    };
    // Each step after one at another size; the CJK character comes from the
    // fallback, which is shared across sizes too.
    const Step steps[] = {{12, U'W', false}, {40, U'W', false}, {12, U'g', false},
                          {40, U'中', true}, {20, U'中', true}, {12, U'国', true},
                          {40, U'g', false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "size " << s.size << ", U+" << std::hex
                                        << static_cast<uint32_t>(s.character));
        FontFace& face = latin->Face(s.size);
        const Glyph& g = face.GetGlyph(s.character);
        Opened own(latin->file(), s.size), ownFallback(cjk->file(), s.size);
        ASSERT_TRUE(own.font && ownFallback.font);
        EXPECT_EQ(face.ascent(), TTF_FontAscent(own.font));
        EXPECT_EQ(face.lineSkip(), TTF_FontLineSkip(own.font));
        EXPECT_EQ(face.Kerning(U'A', U'V'), TTF_GetFontKerningSizeGlyphs32(own.font, U'A', U'V'));
        ASSERT_TRUE(g.present);
        EXPECT_EQ(g.fromFallback, s.fallback);
        int minx, maxx, miny, maxy, advance;
        TTF_GlyphMetrics32(s.fallback ? ownFallback.font : own.font, s.character, &minx, &maxx,
                           &miny, &maxy, &advance);
        EXPECT_EQ(g.advance, advance);
        // The inked box of the rendered glyph, within a pixel of its outline's.
        EXPECT_NEAR(g.height, maxy - miny, 1);
    }
}

}  // namespace
}  // namespace ge
