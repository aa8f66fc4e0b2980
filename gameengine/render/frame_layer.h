#pragma once
// What draws in a frame besides the sprite renderers and text meshes: a
// module above render (the canvas UI) registers a FrameLayer with the
// runtime's FrameLayers, and the render system, knowing nothing of it,
// draws it in one order with the renderers.
//
// Per drawn frame: PrepareFrame on every layer, then Items. For each camera
// by depth, the items of that camera are sorted together with the renderers
// it sees by (sortingLayerValue, sortingOrder, hierarchyIndex), ties in the
// order given; items without a camera draw after every camera, in the order
// given. Draw is called once per item and hands its meshes to the sink.
//
// Layers register for the runtime's life: nothing draws while a runtime's
// services are torn down. Main thread only.

#include <vector>

#include "gameengine/core/math.h"
#include "gameengine/render/vertex_helper.h"

namespace ge {

class Camera;
class Texture;

// Where a layer's meshes go. Counts what it draws and culls in the render
// statistics.
class MeshSink {
public:
    // mesh is in the local space of a node with localToWorld; vertex colours
    // are multiplied by tint; clip is a screen rect (pixels, origin
    // bottom-left). A mesh wholly outside clip is culled. The mesh's owner
    // may keep a recording beside it, which spares the work of drawing it
    // again while neither changes.
    virtual void Add(const VertexHelper& mesh, const Matrix4x4& localToWorld, Color tint,
                     Texture* texture, const Rect& clip, MeshRecording* recording = nullptr) = 0;
    // Something the layer left out before building its mesh (outside every
    // clip rect), counted as culled.
    virtual void Culled() = 0;

protected:
    ~MeshSink() = default;
};

class FrameLayer;

struct FrameItem {
    FrameLayer* layer;
    int index;             // the layer's own
    const Camera* camera;  // null: over everything, after the cameras
    int sortingLayerValue;
    int sortingOrder;
    int hierarchyIndex;
};

class FrameLayer {
public:
    virtual ~FrameLayer() = default;
    // Brings what it draws up to date (layout, meshes, order).
    virtual void PrepareFrame() = 0;
    // Appends its items in draw order.
    virtual void Items(std::vector<FrameItem>& out) = 0;
    // Draws item `index` seen by camera (null for an item without one),
    // inside viewport (screen pixels).
    virtual void Draw(int index, const Camera* camera, const Rect& viewport, MeshSink& sink) = 0;
};

// The frame layers of a runtime: rt.Service<FrameLayers>().
class FrameLayers {
public:
    void Add(FrameLayer* layer) { layers_.push_back(layer); }
    const std::vector<FrameLayer*>& all() const { return layers_; }

private:
    std::vector<FrameLayer*> layers_;
};

}  // namespace ge
