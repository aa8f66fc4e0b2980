#pragma once
// Meshes as the renderer takes them: vertices with a colour and one texture
// coordinate, and triangles over them. Graphics, sprites and text meshes all
// build one; the draw list projects and draws it.

#include <atomic>
#include <cstdint>
#include <memory>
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
        version_ = 0;
    }
    void AddVert(Vector3 position, Color color, Vector2 uv0) {
        verts_.push_back({position, color, uv0});
        version_ = 0;
    }
    void AddVert(const UIVertex& v) {
        verts_.push_back(v);
        version_ = 0;
    }
    // Indices into the vertices added so far.
    void AddTriangle(int i0, int i1, int i2) {
        version_ = 0;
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
    void SetUIVertex(const UIVertex& v, int i) {
        verts_.at(i) = v;
        version_ = 0;
    }

    const std::vector<UIVertex>& vertices() const { return verts_; }
    const std::vector<int>& indices() const { return indices_; }

    // Names the mesh's contents: two meshes (or one mesh at two times) with
    // the same version hold the same vertices and triangles. A copy keeps
    // it, with the contents. Main thread only.
    uint64_t version() const {
        if (version_ == 0)
            version_ = NextVersion();
        return version_;
    }

private:
    static uint64_t NextVersion() {
        static std::atomic<uint64_t> last{0};
        return last.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    std::vector<UIVertex> verts_;
    std::vector<int> indices_;
    // 0: changed since a version was last asked for.
    mutable uint64_t version_ = 0;
};

// What the draw list made of a mesh the last time it drew it, kept by the
// mesh's owner (one per mesh): the same mesh version drawn again with the
// same matrix, tint, texture and clip goes into the frame as it went last
// time, without being projected and sorted into rects again. A copy starts
// empty. Main thread only.
class MeshRecording {
public:
    MeshRecording();
    ~MeshRecording();
    MeshRecording(const MeshRecording&) : MeshRecording() {}
    MeshRecording& operator=(const MeshRecording&);
    // Render internals.
    struct State;
    State& state();

private:
    std::unique_ptr<State> state_;
};

}  // namespace ge
