// The canvas UI as a frame layer of the render system: each batch is one
// item of the frame, drawn with the clip rects of its masks and the alpha of
// its groups.

#include "gameengine/canvas/canvas_group.h"
#include "gameengine/canvas/canvas_system.h"
#include "gameengine/canvas/graphic.h"
#include "gameengine/canvas/rect_transform.h"

namespace ge {

void CanvasSystem::PrepareFrame() {
    PerformUpdate();
    clipCache_.assign(clips_.size(), Rect{});
    clipDone_.assign(clips_.size(), 0);
}

void CanvasSystem::Items(std::vector<FrameItem>& out) {
    for (size_t i = 0; i < batches_.size(); ++i) {
        const CanvasBatch& b = batches_[i];
        out.push_back({this, static_cast<int>(i), b.camera, b.sortingLayerValue, b.sortingOrder,
                       b.hierarchyIndex});
    }
}

// A batch is drawn by one camera only, so the clip rects of its nodes are
// worked out once per frame.
Rect CanvasSystem::ClipRect(int index, const Camera* cam) {
    if (index < 0)
        return {-1e9f, -1e9f, 2e9f, 2e9f};
    if (clipDone_[index])
        return clipCache_[index];
    const ClipNode& n = clips_[index];
    Rect local = n.rect->rect();
    local = {local.x + n.padding.x, local.y + n.padding.y, local.width - n.padding.x - n.padding.z,
             local.height - n.padding.y - n.padding.w};
    const Matrix4x4& m = n.rect->localToWorldMatrix();
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    Vector3 corners[4] = {{local.xMin(), local.yMin(), 0},
                          {local.xMin(), local.yMax(), 0},
                          {local.xMax(), local.yMax(), 0},
                          {local.xMax(), local.yMin(), 0}};
    for (auto& c : corners) {
        Vector2 s = RectTransformUtility::WorldToScreenPoint(cam, m.MultiplyPoint(c));
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    Rect r = Rect::Overlap({x0, y0, x1 - x0, y1 - y0}, ClipRect(n.parent, cam));
    clipCache_[index] = r;
    clipDone_[index] = 1;
    return r;
}

float CanvasSystem::GroupAlpha(int index) const {
    float a = 1;
    for (int i = index; i >= 0; i = groups_[i].parent)
        a *= groups_[i].group->alpha();
    return a;
}

void CanvasSystem::Draw(int index, const Camera* cam, const Rect& viewport, MeshSink& sink) {
    const CanvasBatch& b = batches_[index];
    for (const DrawEntry& e : b.entries) {
        if (!e.visible)
            continue;
        float alpha = GroupAlpha(e.group);
        if (alpha <= 0)
            continue;
        // Culled before its mesh is built: no pixel work for what is not seen.
        Rect clip = Rect::Overlap(ClipRect(e.clip, cam), viewport);
        if (clip.width <= 0 || clip.height <= 0) {
            sink.Culled();
            continue;
        }
        Graphic& g = *e.graphic;
        g.Rebuild();
        const VertexHelper& mesh = g.mesh();
        if (mesh.currentIndexCount() == 0)
            continue;
        Color tint = g.canvasRendererColor();
        Color mat = g.material()->color();
        tint = {tint.r * mat.r, tint.g * mat.g, tint.b * mat.b, tint.a * mat.a * alpha};
        const auto& tex = g.mainTexture();
        sink.Add(mesh, g.transform()->localToWorldMatrix(), tint, tex.get(), clip, &g.recording_);
    }
}

}  // namespace ge
