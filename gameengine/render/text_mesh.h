#pragma once
// Text in world space, drawn by the MeshRenderer of its node (added when the
// text mesh wakes without one), which holds its sorting layer and order.
//
// Size: a character of fontSize F is F x characterSize / 10 world units tall
// (fontSize 0 means 13). anchor places the text block's corner, edge middle
// or centre at the node's origin; alignment aligns the lines inside the
// block. Rasterised at the camera's pixel size, so it stays sharp.
// Main thread only.

#include <memory>
#include <string>

#include "gameengine/core/component.h"
#include "gameengine/core/math.h"
#include "gameengine/render/text_anchor.h"
#include "gameengine/render/vertex_helper.h"

namespace ge {

class Font;
class Texture;

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

class TextMesh : public Behaviour {
public:
    TextMesh();
    const std::string& text() const { return text_; }
    void SetText(std::string t) { text_ = std::move(t); }
    const std::shared_ptr<Font>& font() const { return font_; }
    void SetFont(std::shared_ptr<Font> f) { font_ = std::move(f); }
    int fontSize() const { return fontSize_; }
    void SetFontSize(int s) { fontSize_ = s < 0 ? 0 : s; }
    float characterSize() const { return characterSize_; }
    void SetCharacterSize(float s) { characterSize_ = s; }
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float s) { lineSpacing_ = s; }
    TextAnchor anchor() const;
    void SetAnchor(TextAnchor a);
    TextAlignment alignment() const { return alignment_; }
    void SetAlignment(TextAlignment a) { alignment_ = a; }
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    bool richText() const { return richText_; }
    void SetRichText(bool v) { richText_ = v; }

    // Render internals: the mesh in local units for a rasterising scale
    // (target pixels per local unit), and the atlas it samples.
    const VertexHelper& BuildMesh(float pixelsPerUnit, std::shared_ptr<Texture>& texture);

protected:
    void Awake() override;

private:
    struct Built {
        std::string text;
        int pixelSize = -1;
        float unitsPerPixel = 0;
        int version = -1;
        void* face = nullptr;
        Color color;
        int anchor = -1, alignment = -1;
        float lineSpacing = 0;
        bool rich = false;
    } built_;
    VertexHelper mesh_;
    std::shared_ptr<Texture> atlas_;
    std::string text_;
    std::shared_ptr<Font> font_;
    int fontSize_ = 0;
    float characterSize_ = 1;
    float lineSpacing_ = 1;
    int anchor_ = 0;
    TextAlignment alignment_ = TextAlignment::Left;
    Color color_ = Color::white();
    bool richText_ = true;
};

}  // namespace ge
