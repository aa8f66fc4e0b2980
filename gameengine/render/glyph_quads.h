#pragma once
// The quads of laid-out glyphs, shared by the world text mesh and the canvas
// text so that both place and texture a glyph the same way.

#include <vector>

#include "gameengine/render/font.h"
#include "gameengine/render/texture.h"
#include "gameengine/render/vertex_helper.h"

namespace ge {

// Adds one quad a glyph to `vh`, its top-left corner at (left, top) plus the
// glyph's offset, y upwards, textured from `atlas` where the layout packed it.
// `toUnits` turns a length in layout pixels into local units; it is a
// callable rather than a factor so that each caller keeps its own rounding
// (dividing by a scale and multiplying by its inverse differ in the last bit).
template <class ToUnits>
void AddGlyphQuads(VertexHelper& vh, const std::vector<LaidGlyph>& glyphs, const Texture& atlas,
                   float left, float top, ToUnits toUnits) {
    float aw = static_cast<float>(atlas.width()), ah = static_cast<float>(atlas.height());
    for (const LaidGlyph& g : glyphs) {
        float x0 = left + toUnits(g.x), x1 = x0 + toUnits(g.width);
        float y1 = top - toUnits(g.y), y0 = y1 - toUnits(g.height);
        float u0 = g.atlasX / aw, u1 = (g.atlasX + g.width) / aw;
        float v1 = 1 - g.atlasY / ah, v0 = 1 - (g.atlasY + g.height) / ah;
        UIVertex q[4] = {{Vector3(x0, y0, 0), g.color, Vector2(u0, v0)},
                         {Vector3(x0, y1, 0), g.color, Vector2(u0, v1)},
                         {Vector3(x1, y1, 0), g.color, Vector2(u1, v1)},
                         {Vector3(x1, y0, 0), g.color, Vector2(u1, v0)}};
        vh.AddUIVertexQuad(q);
    }
}

}  // namespace ge
