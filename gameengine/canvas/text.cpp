/*
 * Lays out a string with a font and builds textured quads for its glyphs. Setters ignore equal
 * values and otherwise mark the graphic dirty; OnPopulateMesh then gathers Settings, runs
 * LayoutText and keeps the face, atlas and atlas version it used. MeshStale compares that version
 * with the face's current one. Layout works in pixels, at local size times pixelScale, and the
 * quads are divided back to local units.
 */
#include "gameengine/canvas/text.h"

#include <cmath>

#include "gameengine/assets/properties.h"
#include "gameengine/render/glyph_quads.h"
#include "gameengine/render/resource_fields.h"
#include "gameengine/render/texture.h"

namespace ge {

// Generates a setter that does nothing for an equal value. The last argument picks how much is
// invalidated: alignment asks only for new vertices, the rest for SetAllDirty.
#define GE_TEXT_SETTER(Name, Type, member, dirty) \
    void Text::Name(Type v) {                     \
        if (member == v)                          \
            return;                               \
        member = v;                               \
        dirty();                                  \
    }
GE_TEXT_SETTER(SetAlignment, TextAnchor, alignment_, SetVerticesDirty)
GE_TEXT_SETTER(SetLineSpacing, float, lineSpacing_, SetAllDirty)
GE_TEXT_SETTER(SetSupportRichText, bool, richText_, SetAllDirty)
GE_TEXT_SETTER(SetHorizontalOverflow, HorizontalWrapMode, hOverflow_, SetAllDirty)
GE_TEXT_SETTER(SetVerticalOverflow, VerticalWrapMode, vOverflow_, SetAllDirty)
GE_TEXT_SETTER(SetResizeTextForBestFit, bool, bestFit_, SetAllDirty)
GE_TEXT_SETTER(SetResizeTextMinSize, int, minSize_, SetAllDirty)
GE_TEXT_SETTER(SetResizeTextMaxSize, int, maxSize_, SetAllDirty)
#undef GE_TEXT_SETTER

void Text::SetText(std::string t) {
    if (t == text_)
        return;
    text_ = std::move(t);
    SetAllDirty();
}

void Text::SetFont(std::shared_ptr<Font> f) {
    if (f == font_)
        return;
    font_ = std::move(f);
    SetAllDirty();
}

void Text::SetFontSize(int size) {
    // Clamped before the comparison, so a negative size on a text already at 0 changes nothing.
    size = std::max(0, size);
    if (size == fontSize_)
        return;
    fontSize_ = size;
    SetAllDirty();
}

Font* Text::UsedFont() const {
    if (font_)
        return font_.get();
    // Created on first need and shared by texts without a font; the static keeps it alive, so the
    // raw pointer stays valid after return.
    static std::shared_ptr<Font> fallback = Font::Default();
    return fallback.get();
}

TextLayoutSettings Text::Settings(float scale, int size) const {
    TextLayoutSettings st;
    st.font = UsedFont();
    // Rounded to whole pixels and at least 1, so a font size of 0 still gives a usable size. Size
    // 13 at scale 1.5 is 19.5, laid out at 20.
    st.pixelSize = std::max(1, static_cast<int>(std::lround(size * scale)));
    st.lineSpacing = lineSpacing_;
    st.alignment = static_cast<int>(alignment_);
    st.horizontalOverflow = hOverflow_;
    st.verticalOverflow = vOverflow_;
    st.richText = richText_;
    st.color = color();
    // The box is scaled like the font, so lines break against matching pixel widths. Without a
    // RectTransform the struct's default width and height stay.
    if (RectTransform* rt = rectTransform()) {
        st.width = rt->rect().width * scale;
        st.height = rt->rect().height * scale;
    }
    return st;
}

// Binary search for the largest size that fits, relying on smaller sizes fitting whenever a larger
// one does. With 10..40 and 17 the largest fit, it tries 25, 17, 21, 19 and 18, then returns 17.
// If nothing fits, the lower limit comes back untested.
int Text::ComputeBestFitSize() const {
    float scale = pixelScale();
    // Raising hi to at least lo keeps the search range valid when the maximum is below the
    // minimum.
    int lo = std::max(1, minSize_), hi = std::max(lo, maxSize_);
    auto fits = [&](int size) {
        TextLayoutSettings st = Settings(scale, size);
        // Best fit judges both axes, whatever the overflow modes say.
        st.verticalOverflow = VerticalWrapMode::Truncate;
        return LayoutText(text_, st).fits;
    };
    while (lo < hi) {
        // Rounds up so the loop ends: with lo 17 and hi 18, rounding down would pick 17 again and,
        // if it fits, never advance.
        int mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

const std::shared_ptr<Texture>& Text::mainTexture() const {
    return atlas_;
}

bool Text::MeshStale() const {
    // The quads hold atlas coordinates from the version they were built with, so a changed face
    // calls for a rebuild. Before any layout has supplied a face, nothing counts as stale.
    return face_ && face_->version() != atlasVersion_;
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    RectTransform* rt = rectTransform();
    if (!rt || !UsedFont())
        return;
    float scale = pixelScale();
    usedSize_ = bestFit_ ? ComputeBestFitSize() : fontSize_;
    TextLayoutSettings st = Settings(scale, usedSize_);
    TextLayout lay = LayoutText(text_, st);
    lines_ = lay.lines;
    face_ = lay.face;
    atlas_ = face_ ? face_->atlas() : nullptr;
    // Read after LayoutText, so a change the layout itself makes to the face is already counted
    // and doesn't make this new mesh look stale.
    atlasVersion_ = face_ ? face_->version() : -1;
    if (!atlas_)
        return;
    Rect r = rt->rect();
    // Glyphs start from the rect's top left corner. Dividing by scale undoes the enlargement in
    // Settings: 21 pixels at scale 1.5 cover 14 local units.
    AddGlyphQuads(vh, lay.glyphs, *atlas_, r.xMin(), r.yMax(),
                  [scale](float pixels) { return pixels / scale; });
}

float Text::preferredWidth() const {
    // Measures at scale 1 with fontSize_, so neither the pixel scale nor a best-fit size affects
    // the result.
    TextLayoutSettings st = Settings(1, fontSize_);
    // Overflow on both axes keeps the zero width below from wrapping the text, so the natural line
    // width is measured.
    st.horizontalOverflow = HorizontalWrapMode::Overflow;
    st.verticalOverflow = VerticalWrapMode::Overflow;
    st.width = st.height = 0;
    return LayoutText(text_, st).width;
}

float Text::preferredHeight() const {
    TextLayoutSettings st = Settings(1, fontSize_);
    // Only the height is freed. The rect's current width and the wrap mode still apply, so the
    // answer grows as a narrower rect wraps more lines.
    st.verticalOverflow = VerticalWrapMode::Overflow;
    st.height = 0;
    return LayoutText(text_, st).height;
}

}  // namespace ge

// Values pass through the setters, so loading or editing a property gets the same clamping and
// dirty marking as a call from code.
GE_PROPERTIES(ge::Text, "ge.Text")
    .Base<ge::MaskableGraphic>()
    .Property<std::string>("text", &ge::Text::text, &ge::Text::SetText)
    .Field(ge::AssetField<ge::Text>("font", &ge::ResolveFont, &ge::Text::font, &ge::Text::SetFont))
    .Property<int>("fontSize", &ge::Text::fontSize, &ge::Text::SetFontSize)
    .Property<ge::TextAnchor>("alignment", &ge::Text::alignment, &ge::Text::SetAlignment)
    .Property<float>("lineSpacing", &ge::Text::lineSpacing, &ge::Text::SetLineSpacing)
    .Property<bool>("supportRichText", &ge::Text::supportRichText, &ge::Text::SetSupportRichText)
    .Property<ge::HorizontalWrapMode>("horizontalOverflow", &ge::Text::horizontalOverflow,
                                      &ge::Text::SetHorizontalOverflow)
    .Property<ge::VerticalWrapMode>("verticalOverflow", &ge::Text::verticalOverflow,
                                    &ge::Text::SetVerticalOverflow)
    .Property<bool>("resizeTextForBestFit", &ge::Text::resizeTextForBestFit,
                    &ge::Text::SetResizeTextForBestFit)
    .Property<int>("resizeTextMinSize", &ge::Text::resizeTextMinSize,
                   &ge::Text::SetResizeTextMinSize)
    .Property<int>("resizeTextMaxSize", &ge::Text::resizeTextMaxSize,
                   &ge::Text::SetResizeTextMaxSize);
