/*
 * Builds the mesh of a world-space text from glyphs rasterised at a whole pixel size that suits
 * the camera. BuildMesh picks the font and size, returns the last mesh if the compared inputs
 * match, and otherwise lays the text out, shifts the block by its anchor and scales pixels back to
 * local units. Awake makes sure the node has a renderer to draw it.
 */
#include "gameengine/render/text_mesh.h"

#include <cmath>

#include "gameengine/assets/properties.h"
#include "gameengine/core/game_object.h"
#include "gameengine/render/font.h"
#include "gameengine/render/glyph_quads.h"
#include "gameengine/render/renderer.h"
#include "gameengine/render/resource_fields.h"
#include "gameengine/render/texture.h"

namespace ge {

TextMesh::TextMesh() = default;

TextAnchor TextMesh::anchor() const {
    return static_cast<TextAnchor>(anchor_);
}

void TextMesh::SetAnchor(TextAnchor a) {
    anchor_ = static_cast<int>(a);
}

void TextMesh::Awake() {
    // A renderer already on the node is kept, along with the sorting layer and order set on it.
    if (!GetComponent<MeshRenderer>())
        gameObject()->AddComponent<MeshRenderer>();
}

const VertexHelper& TextMesh::BuildMesh(float pixelsPerUnit, std::shared_ptr<Texture>& texture) {
    std::shared_ptr<Font> font = font_ ? font_ : Font::Default();
    int size = fontSize_ > 0 ? fontSize_ : 13;
    float em = size * characterSize_ / 10.0f;  // local units
    // Faces are made for whole pixel sizes, so the size is rounded and kept at 1 or more. With
    // fontSize 0 and characterSize 1, em is 1.3, and 100 pixels per unit give 130.
    int px = std::max(1, static_cast<int>(std::lround(em * pixelsPerUnit)));
    if (!font || px > 512 || em <= 0) {
        mesh_.Clear();
        texture = nullptr;
        return mesh_;
    }
    FontFace& face = font->Face(px);
    Built key{text_,        px,       em / px, face.version(),
              &face,        color_,   anchor_, static_cast<int>(alignment_),
              lineSpacing_, richText_};
    bool same = key.text == built_.text && key.pixelSize == built_.pixelSize &&
                key.version == built_.version && key.face == built_.face &&
                key.color == built_.color && key.anchor == built_.anchor &&
                key.alignment == built_.alignment && key.lineSpacing == built_.lineSpacing &&
                key.rich == built_.rich;
    // Set before the early return, because the caller needs the atlas for a reused mesh too.
    texture = face.atlas();
    if (same)
        return mesh_;
    TextLayoutSettings st;
    st.font = font.get();
    st.pixelSize = px;
    st.lineSpacing = lineSpacing_;
    st.horizontalOverflow = HorizontalWrapMode::Overflow;
    st.verticalOverflow = VerticalWrapMode::Overflow;
    st.richText = richText_;
    st.color = color_;
    // Lay out once to learn the block's size, then align the lines in it.
    TextLayout measure = LayoutText(text_, st);
    st.width = measure.width;
    st.height = measure.height;
    st.alignment = static_cast<int>(alignment_);
    TextLayout lay = LayoutText(text_, st);
    // Dividing by the rounded size keeps the text's size in units exact. An em of 1.3 at 8 pixels
    // per unit rounds 10.4 to 10, so a pixel is 0.13 units, not 0.125, and 10 pixels still span
    // 1.3.
    float upp = em / px;
    // Relies on TextAnchor listing three columns per row from the upper left. LowerCenter is 7, so
    // ax = 1 and ay = 2: the block starts half its width to the left and its full height up, which
    // puts its bottom centre on the origin.
    int ax = anchor_ % 3, ay = anchor_ / 3;
    float left = -(ax * 0.5f) * lay.width * upp;
    float top = (ay * 0.5f) * lay.height * upp;
    mesh_.Clear();
    AddGlyphQuads(mesh_, lay.glyphs, *face.atlas(), left, top,
                  [upp](float pixels) { return pixels * upp; });
    // Read again in case the layout moved the face's version on; storing the earlier number would
    // then force a rebuild on the next call.
    key.version = face.version();
    built_ = key;
    return mesh_;
}

}  // namespace ge

// Values go through the setters, so a negative fontSize is stored as 0, which BuildMesh takes as
// 13.
GE_PROPERTIES(ge::TextMesh, "ge.TextMesh")
    .Property<std::string>("text", &ge::TextMesh::text, &ge::TextMesh::SetText)
    .Field(ge::AssetField<ge::TextMesh>("font", &ge::ResolveFont, &ge::TextMesh::font,
                                        &ge::TextMesh::SetFont))
    .Property<int>("fontSize", &ge::TextMesh::fontSize, &ge::TextMesh::SetFontSize)
    .Property<float>("characterSize", &ge::TextMesh::characterSize, &ge::TextMesh::SetCharacterSize)
    .Property<float>("lineSpacing", &ge::TextMesh::lineSpacing, &ge::TextMesh::SetLineSpacing)
    .Property<ge::TextAnchor>("anchor", &ge::TextMesh::anchor, &ge::TextMesh::SetAnchor)
    .Property<ge::TextAlignment>("alignment", &ge::TextMesh::alignment, &ge::TextMesh::SetAlignment)
    .Property<ge::Color>("color", &ge::TextMesh::color, &ge::TextMesh::SetColor)
    .Property<bool>("richText", &ge::TextMesh::richText, &ge::TextMesh::SetRichText);
