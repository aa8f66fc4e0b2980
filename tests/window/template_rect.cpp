/*
 * Computes where a template's node lands in design units by reading the template XML and laying
 * out the rects from the root down to that node. Each look-up makes its own Walk, which opens the
 * files and follows references to other templates, while WalkTo passes a Frame from parent to
 * child through LayOut. Rect returns the last node's own frame as a rectangle; Position stops at
 * the parent's frame and places the node's plain position in it. Nothing is cached between
 * look-ups.
 */
#include "template_rect.h"

#include <pugixml.hpp>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace windowtest {

namespace {

// The fallback serves only for null or empty text. The numbers are separated by whitespace, and
// one that is missing reads as 0: "5" gives {5, 0}.
Point ParsePair(const char* text, Point fallback) {
    if (!text || !*text)
        return fallback;
    std::istringstream in(text);
    Point p;
    in >> p.x >> p.y;
    return p;
}

// A node's rect attributes, a template's root ones under the instance's own.
struct RectFields {
    std::map<std::string, std::string> values;
    // Later calls overwrite attributes of the same name, so the template's rect has to be taken
    // before the instance's.
    void Take(const pugi::xml_node& rect) {
        for (const pugi::xml_attribute& a : rect.attributes())
            values[a.name()] = a.value();
    }
    const char* Get(const char* key) const {
        auto it = values.find(key);
        return it == values.end() ? nullptr : it->second.c_str();
    }
    bool Has(const char* key) const { return values.count(key) != 0; }
};

// Where each opened template lives while one look-up walks it.
struct Walk {
    const std::filesystem::path& prefabs;
    // A pugi::xml_node is only a handle into its document, so the documents stay here until the
    // look-up is over; dropping one earlier would leave its nodes dangling.
    std::vector<std::unique_ptr<pugi::xml_document>> docs;

    pugi::xml_node Root(const std::string& name) {
        auto doc = std::make_unique<pugi::xml_document>();
        const std::filesystem::path file = prefabs / (name + ".prefab.xml");
        if (!doc->load_file(file.c_str()))
            throw std::runtime_error("cannot read the template " + file.string());
        pugi::xml_node root = doc->child("node");
        docs.push_back(std::move(doc));
        return root;
    }
    // A node's child by name: its own, else its template's.
    pugi::xml_node Child(const pugi::xml_node& node, const std::string& name) {
        for (pugi::xml_node c : node.children("node"))
            if (name == c.attribute("name").value())
                return c;
        // A missing attribute reads as an empty string, hence the test of the first character.
        // "Prefabs/UI/Button" becomes "UI/Button", as Root already starts from the prefabs folder.
        // The recursion goes on through that template's own template if the name is not found
        // there either.
        if (const char* t = node.attribute("template").value(); *t) {
            std::string path = t;
            if (path.rfind("Prefabs/", 0) == 0)
                path = path.substr(8);
            return Child(Root(path), name);
        }
        return {};
    }
    RectFields Fields(const pugi::xml_node& node) {
        RectFields f;
        if (const char* t = node.attribute("template").value(); *t) {
            std::string path = t;
            if (path.rfind("Prefabs/", 0) == 0)
                path = path.substr(8);
            f.Take(Root(path).child("rect"));
        }
        f.Take(node.child("rect"));
        return f;
    }
};

std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(path);
    while (std::getline(in, part, '/'))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// A laid-out node: its rect in its own coordinates (origin at its pivot),
// and how those coordinates map to design units (origin + scale * p).
struct Frame {
    Point localMin;
    Point localMax;
    Point origin;
    double scale = 1;
};

Frame LayOut(const Frame& parent, const RectFields& f, const Point* move) {
    const Point aMin = ParsePair(f.Get("anchorMin"), {0.5, 0.5});
    const Point aMax = ParsePair(f.Get("anchorMax"), {0.5, 0.5});
    const Point pivot = ParsePair(f.Get("pivot"), {0.5, 0.5});
    const double pw = parent.localMax.x - parent.localMin.x;
    const double ph = parent.localMax.y - parent.localMin.y;
    const Point anchorLo{parent.localMin.x + aMin.x * pw, parent.localMin.y + aMin.y * ph};
    const Point anchorHi{parent.localMin.x + aMax.x * pw, parent.localMin.y + aMax.y * ph};
    Point lo, hi;
    // Either offset takes precedence over sizeDelta and anchoredPosition, and a `move` has no
    // effect on such a node.
    if (f.Has("offsetMin") || f.Has("offsetMax")) {
        const Point oMin = ParsePair(f.Get("offsetMin"), {0, 0});
        const Point oMax = ParsePair(f.Get("offsetMax"), {0, 0});
        lo = {anchorLo.x + oMin.x, anchorLo.y + oMin.y};
        hi = {anchorHi.x + oMax.x, anchorHi.y + oMax.y};
    } else {
        const Point size0 = ParsePair(f.Get("sizeDelta"), {100, 100});
        const Point pos = move ? *move : ParsePair(f.Get("anchoredPosition"), {0, 0});
        // sizeDelta is added to the span between the anchors: anchors 0 and 1 across a parent 1080
        // wide with a delta of -40 give 1040, while equal anchors leave the delta as the full
        // size.
        const Point size{anchorHi.x - anchorLo.x + size0.x, anchorHi.y - anchorLo.y + size0.y};
        const Point pivotAt{anchorLo.x + (anchorHi.x - anchorLo.x) * pivot.x + pos.x,
                            anchorLo.y + (anchorHi.y - anchorLo.y) * pivot.y + pos.y};
        lo = {pivotAt.x - size.x * pivot.x, pivotAt.y - size.y * pivot.y};
        hi = {lo.x + size.x, lo.y + size.y};
    }
    const Point pivotAt{lo.x + (hi.x - lo.x) * pivot.x, lo.y + (hi.y - lo.y) * pivot.y};
    std::istringstream scaleText(f.Get("scale") ? f.Get("scale") : "1");
    double s = 1;
    scaleText >> s;
    Frame child;
    child.localMin = {lo.x - pivotAt.x, lo.y - pivotAt.y};
    child.localMax = {hi.x - pivotAt.x, hi.y - pivotAt.y};
    // The node's own scale works about its pivot, so it does not move the origin. With a parent at
    // (540, 960) scaled 0.5, a pivot at (100, 0) lands on (590, 960); an own scale of 0.8 then
    // makes child.scale 0.4.
    child.origin = {parent.origin.x + parent.scale * pivotAt.x,
                    parent.origin.y + parent.scale * pivotAt.y};
    child.scale = parent.scale * s;
    return child;
}

// The canvas: the design rect, its pivot in the middle.
Frame Canvas() {
    const double w = TemplateLayout::kDesignWidth, h = TemplateLayout::kDesignHeight;
    return {{-w / 2, -h / 2}, {w / 2, h / 2}, {w / 2, h / 2}, 1};
}

// Walks `path` below the root of `name`, laying out each rect; `last` gets
// the node at the end.
Frame WalkTo(Walk& walk, const std::string& name, const std::string& path, const Moves& moves,
             bool stopAboveLast, pugi::xml_node* last) {
    pugi::xml_node node = walk.Root(name);
    Frame frame = LayOut(Canvas(), walk.Fields(node), nullptr);
    const std::vector<std::string> parts = Split(path);
    std::string walked;
    for (size_t i = 0; i < parts.size(); ++i) {
        node = walk.Child(node, parts[i]);
        if (!node)
            throw std::runtime_error("no node " + parts[i] + " on the way to " + path + " in " +
                                     name);
        // Keys in `moves` are paths from below the root, joined with single slashes, so they must
        // be spelled that way to match. The root itself cannot be moved.
        walked += (walked.empty() ? "" : "/") + parts[i];
        // `node` is already the last one here while `frame` is still its parent's, which is the
        // pair Position needs.
        if (stopAboveLast && i + 1 == parts.size())
            break;
        auto move = moves.find(walked);
        frame = LayOut(frame, walk.Fields(node), move == moves.end() ? nullptr : &move->second);
    }
    if (last)
        *last = node;
    return frame;
}

}  // namespace

DesignRect TemplateLayout::Rect(const std::string& name, const std::string& path,
                                const Moves& moves) const {
    Walk walk{prefabs_, {}};
    const Frame f = WalkTo(walk, name, path, moves, false, nullptr);
    DesignRect r;
    r.min = {f.origin.x + f.scale * f.localMin.x, f.origin.y + f.scale * f.localMin.y};
    r.max = {f.origin.x + f.scale * f.localMax.x, f.origin.y + f.scale * f.localMax.y};
    r.pivot = f.origin;
    r.scale = f.scale;
    return r;
}

Point TemplateLayout::Position(const std::string& name, const std::string& path) const {
    Walk walk{prefabs_, {}};
    pugi::xml_node node;
    const Frame parent = WalkTo(walk, name, path, {}, true, &node);
    // A node without a transform or position yields empty text and so lands on its parent's pivot.
    const char* text = node.child("transform").attribute("position").value();
    const Point p = ParsePair(text, {0, 0});
    return {parent.origin.x + parent.scale * p.x, parent.origin.y + parent.scale * p.y};
}

}  // namespace windowtest
