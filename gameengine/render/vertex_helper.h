#pragma once
// Meshes as the renderer takes them: vertices with a colour and one texture
// coordinate, and triangles over them. Graphics, sprites and text meshes all
// build one; the draw list projects and draws it.

#include <vector>

#include "gameengine/core/math.h"

namespace ge {

struct UIVertex {
    Vector3 position;
    Color color = Color::white();
    Vector2 uv0;
};

// Collects the vertices and triangles of one mesh.
class VertexHelper {
public:
    int currentVertCount() const { return static_cast<int>(verts_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }
    void Clear() {
        verts_.clear();
        indices_.clear();
    }
    void AddVert(Vector3 position, Color color, Vector2 uv0) {
        verts_.push_back({position, color, uv0});
    }
    void AddVert(const UIVertex& v) { verts_.push_back(v); }
    // Indices into the vertices added so far.
    void AddTriangle(int i0, int i1, int i2) {
        indices_.push_back(i0);
        indices_.push_back(i1);
        indices_.push_back(i2);
    }
    // Four corners in order (bottom-left, top-left, top-right, bottom-right).
    void AddUIVertexQuad(const UIVertex (&quad)[4]) {
        int start = currentVertCount();
        for (const UIVertex& v : quad)
            verts_.push_back(v);
        AddTriangle(start, start + 1, start + 2);
        AddTriangle(start + 2, start + 3, start);
    }
    void PopulateUIVertex(UIVertex& v, int i) const { v = verts_.at(i); }
    void SetUIVertex(const UIVertex& v, int i) { verts_.at(i) = v; }

    const std::vector<UIVertex>& vertices() const { return verts_; }
    const std::vector<int>& indices() const { return indices_; }

private:
    std::vector<UIVertex> verts_;
    std::vector<int> indices_;
};

}  // namespace ge
