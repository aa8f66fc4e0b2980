#pragma once
// A text label in a rect.
//
// fontSize is in canvas units (the em height); the text is rasterised at
// the pixel size it has on screen, so it is sharp at any scale. Lines wrap at
// the rect's width (horizontalOverflow Wrap) and lines that do not fit its
// height are dropped (verticalOverflow Truncate). With best fit the largest
// size between resizeTextMinSize and resizeTextMaxSize that fits is used
// instead of fontSize. Rich text: <color=#rrggbb[aa]>...</color> (or a colour
// name such as red); <b>, <i> and <size> tags are accepted and ignored.
// Characters the font lacks come from the CJK font.
//
// Preferred sizes (for layout) are measured at fontSize: the width of the
// longest line unwrapped, and the height of the text wrapped at the rect's
// width. Main thread only.

#include <memory>
#include <string>

#include "gameengine/canvas/graphic.h"
#include "gameengine/canvas/layout.h"
#include "gameengine/render/font.h"

namespace ge {

class Text : public MaskableGraphic, public ILayoutElement {
public:
    Text() = default;

    const std::string& text() const { return text_; }
    void SetText(std::string t);
    // Null: the built-in Latin font.
    const std::shared_ptr<Font>& font() const { return font_; }
    void SetFont(std::shared_ptr<Font> f);
    int fontSize() const { return fontSize_; }
    void SetFontSize(int size);
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a);
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float s);
    bool supportRichText() const { return richText_; }
    void SetSupportRichText(bool v);
    HorizontalWrapMode horizontalOverflow() const { return hOverflow_; }
    void SetHorizontalOverflow(HorizontalWrapMode m);
    VerticalWrapMode verticalOverflow() const { return vOverflow_; }
    void SetVerticalOverflow(VerticalWrapMode m);
    bool resizeTextForBestFit() const { return bestFit_; }
    void SetResizeTextForBestFit(bool v);
    int resizeTextMinSize() const { return minSize_; }
    void SetResizeTextMinSize(int v);
    int resizeTextMaxSize() const { return maxSize_; }
    void SetResizeTextMaxSize(int v);

    // The size the last build used (fontSize, or the best fit).
    int cachedFontSize() const { return usedSize_; }
    // The best-fit size for the current rect, computed now.
    int ComputeBestFitSize() const;
    // Lines shown by the last build.
    int lineCount() const { return lines_; }

    const std::shared_ptr<Texture>& mainTexture() const override;

    float minWidth() const override { return 0; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1; }

protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    bool DependsOnPixelScale() const override { return true; }
    bool MeshStale() const override;

private:
    Font* UsedFont() const;
    TextLayoutSettings Settings(float scale, int size) const;
    std::string text_;
    std::shared_ptr<Font> font_;
    int fontSize_ = 14;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    float lineSpacing_ = 1;
    bool richText_ = true;
    HorizontalWrapMode hOverflow_ = HorizontalWrapMode::Wrap;
    VerticalWrapMode vOverflow_ = VerticalWrapMode::Truncate;
    bool bestFit_ = false;
    int minSize_ = 10;
    int maxSize_ = 40;
    int usedSize_ = 14;
    int lines_ = 0;
    std::shared_ptr<Texture> atlas_;
    int atlasVersion_ = -1;
    FontFace* face_ = nullptr;
};

}  // namespace ge
