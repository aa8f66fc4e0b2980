#pragma once
// The two scroll axes of the recycling list (list_widget.h).
//
// ListWidgetVertical scrolls up and down: items run from the top (the start)
// to the bottom (the end); a row's size is the spacing plus the grid's cell
// height or the cell's preferred height. A grid on its content must have a
// fixed column count.
// ListWidgetHorizontal scrolls sideways: items run from the left to the
// right; a row (a column of a grid) is the spacing plus the grid's cell width
// or the cell's preferred width. A grid on its content must have a fixed row
// count.
// A grid with another constraint is logged as an error when the component
// wakes, and used as it is.

#include "ui/widgets/list_widget.h"

namespace PirnEngine {

class ListWidgetVertical : public ListWidget {
public:
    ListWidgetVertical();

    // Public for tests and module code that size rows themselves.
    float GetSize(ge::RectTransform* item) override;
    float GetDimension(ge::Vector2 vector) override { return vector.y; }
    ge::Vector2 GetVector(float value) override { return {0, value}; }
    bool UpdateItems(const Bounds& viewBounds, const Bounds& contentBounds) override;

protected:
    void Awake() override;
};

class ListWidgetHorizontal : public ListWidget {
public:
    ListWidgetHorizontal();

    float GetSize(ge::RectTransform* item) override;
    float GetDimension(ge::Vector2 vector) override { return vector.x; }
    ge::Vector2 GetVector(float value) override { return {-value, 0}; }
    bool UpdateItems(const Bounds& viewBounds, const Bounds& contentBounds) override;

protected:
    void Awake() override;
};

}  // namespace PirnEngine
