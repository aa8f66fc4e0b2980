#pragma once
// Where a node of a widget template lands on the screen, worked out from the
// template itself the way the canvas lays it out: each rect through its
// anchors, pivot, size and offsets inside its parent's rect, the scales of
// the rects above it, and the canvas's 1080 x 1920 design units. Only the
// template is read; the program is never asked.

#include <filesystem>
#include <map>
#include <string>

namespace windowtest {

struct Point {
    double x = 0;
    double y = 0;
};

// A node's rectangle in design units (origin bottom-left, y up), and the
// scale its own coordinates have in design units.
struct DesignRect {
    Point min;
    Point max;
    Point pivot;  // the node's pivot point
    double scale = 1;
    Point Centre() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
    double width() const { return max.x - min.x; }
    double height() const { return max.y - min.y; }
};

// A node's anchoredPosition changed before laying out, as the program's code
// moves some nodes (a scroll view's content, for one).
using Moves = std::map<std::string, Point>;

class TemplateLayout {
public:
    // `prefabs` is the templates' folder (content/Resources/Prefabs).
    explicit TemplateLayout(std::filesystem::path prefabs) : prefabs_(std::move(prefabs)) {}

    // The rect of the node at `path` ("Content/Close", below the template's
    // root) of the template `name` ("Sign/SignView"), laid out on the whole
    // canvas. Throws when a node is missing.
    DesignRect Rect(const std::string& name, const std::string& path,
                    const Moves& moves = {}) const;
    // The design point of a node without a rect (a plain transform) at
    // `path`: its position in its parent's coordinates.
    Point Position(const std::string& name, const std::string& path) const;

    static constexpr double kDesignWidth = 1080;
    static constexpr double kDesignHeight = 1920;

private:
    std::filesystem::path prefabs_;
};

// Design units to window pixels (origin top-left, y down) for a window of
// the design's aspect ratio, which the canvas then scales evenly.
struct WindowScale {
    int width = 0;
    int height = 0;
    double k() const { return width / TemplateLayout::kDesignWidth; }
    Point ToWindow(Point design) const {
        return {design.x * k(), (TemplateLayout::kDesignHeight - design.y) * k()};
    }
};

}  // namespace windowtest
