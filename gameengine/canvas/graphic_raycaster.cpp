/*
 * Turns a pointer position into a list of hits on one canvas's graphics. Raycast first drops
 * points outside the view, then filters the graphics from cheap tests to costly ones, with the
 * mask and group walk of Graphic::Raycast last. The survivors are sorted topmost first, and each
 * is given a distance and appended to the caller's list. The priority methods supply the values by
 * which hits from different raycasters can be ranked.
 */
#include "gameengine/canvas/graphic_raycaster.h"

#include <algorithm>

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/graphic.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/runtime.h"
#include "gameengine/render/camera.h"

namespace ge {
namespace {

// Twice the signed area of triangle a, b, p: positive when p lies left of the line from a to b.
// For a (0,0), b (2,0) and p (1,1) it is 2.
float Cross(Vector2 a, Vector2 b, Vector2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// The rect's corners as seen on the screen form a convex quad (a
// parallelogram under an orthographic view); testing the point against its
// edges needs no matrix inverse, which keeps a raycast over hundreds of
// graphics cheap. An edge-on rect has no area and is never hit.
bool QuadContains(const std::array<Vector2, 4>& q, Vector2 p) {
    float area = Cross(q[0], q[1], q[2]) + Cross(q[0], q[2], q[3]);
    if (std::fabs(area) < 1e-6f)
        return false;
    // A point inside has the same sign against all four edges, whichever way the quad winds. Zero
    // sets neither flag, so a point exactly on an edge counts as a hit.
    bool neg = false, pos = false;
    for (int i = 0; i < 4; ++i) {
        float c = Cross(q[i], q[(i + 1) % 4], p);
        neg |= c < 0;
        pos |= c > 0;
        if (neg && pos)
            return false;
    }
    return true;
}

bool ContainsScreenPoint(const RectTransform& rt, Vector2 p, const Camera* cam) {
    auto corners = rt.GetWorldCorners();
    std::array<Vector2, 4> q;
    for (int i = 0; i < 4; ++i) {
        // Without a camera, world coordinates are taken as screen pixels directly.
        q[i] = cam ? Vector2(cam->WorldToScreenPoint(corners[i]))
                   : Vector2(corners[i].x, corners[i].y);
    }
    return QuadContains(q, p);
}

}  // namespace

const bool GraphicRaycaster::registered_ = [] {
    GE_REGISTER(GraphicRaycaster, "ge.GraphicRaycaster")
        .Field("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics_);
    return true;
}();

Canvas* GraphicRaycaster::canvas() const {
    // Looked up again on each call for as long as no canvas is found.
    if (!canvas_)
        canvas_ = GetComponent<Canvas>();
    return canvas_.get();
}

Camera* GraphicRaycaster::eventCamera() const {
    Canvas* c = canvas();
    return c ? c->renderCamera() : nullptr;
}

int GraphicRaycaster::sortOrderPriority() const {
    Canvas* c = canvas();
    if (c && c->renderMode() == RenderMode::ScreenSpaceOverlay)
        return c->sortingOrder();
    return BaseRaycaster::sortOrderPriority();
}

int GraphicRaycaster::renderOrderPriority() const {
    Canvas* c = canvas();
    if (c && c->renderMode() == RenderMode::ScreenSpaceOverlay) {
        // A nested canvas reports the render order of the canvas it is batched with, falling back
        // to its own.
        Canvas* batch = c->sortingCanvas();
        return (batch ? batch : c)->renderOrder();
    }
    return BaseRaycaster::renderOrderPriority();
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& out) {
    Canvas* c = canvas();
    if (!c || !c->isActiveAndEnabled())
        return;
    const std::vector<Graphic*>& graphics = c->graphics();
    if (graphics.empty())
        return;
    Camera* cam = eventCamera();
    Vector2 pos = eventData.position();

    // Points off the screen (or off the camera's viewport) hit nothing.
    if (cam) {
        Rect view = cam->pixelRect();
        if (pos.x < view.xMin() || pos.x > view.xMax() || pos.y < view.yMin() ||
            pos.y > view.yMax())
            return;
    } else {
        ScreenState& screen = runtime().screen();
        if (pos.x < 0 || pos.x > static_cast<float>(screen.width) || pos.y < 0 ||
            pos.y > static_cast<float>(screen.height))
            return;
    }

    // A member reused between calls to save allocations, so Raycast must not be entered again on
    // the same raycaster while it runs.
    scratch_.clear();
    for (Graphic* g : graphics) {
        // The cheap test first: most graphics of a screen take no hits.
        if (!g->raycastTarget())
            continue;
        // Negative means the graphic is not being drawn, so it cannot be hit.
        int depth = g->depth();
        if (depth < 0)
            continue;
        RectTransform* rt = g->rectTransform();
        if (!rt || !ContainsScreenPoint(*rt, pos, cam))
            continue;
        // Only the transform's position is compared with the far plane, not the corners.
        if (cam && cam->WorldToScreenPoint(rt->position()).z > cam->farClipPlane())
            continue;
        if (g->Raycast(pos, cam))
            scratch_.push_back({g, depth});
    }
    // A greater depth is drawn later and so lies on top; it must come first.
    std::stable_sort(scratch_.begin(), scratch_.end(),
                     [](const Hit& a, const Hit& b) { return a.depth > b.depth; });

    Vector3 rayOrigin, rayDir(0, 0, 1);
    if (cam) {
        rayOrigin = cam->ScreenToWorldPoint(Vector3(pos.x, pos.y, cam->nearClipPlane()));
        rayDir = cam->transform()->forward();
    } else {
        rayOrigin = Vector3(pos.x, pos.y, 0);
    }
    for (const Hit& h : scratch_) {
        Transform* t = h.graphic->transform();
        Vector3 fwd = t->forward();
        // A graphic turned half round has a dot product of -1 and is skipped; an edge-on one gives
        // 0 and is skipped too.
        if (ignoreReversedGraphics_ && Vector3::Dot(rayDir, fwd) <= 0)
            continue;
        float distance = 0;
        if (cam && c->renderMode() != RenderMode::ScreenSpaceOverlay) {
            float denom = Vector3::Dot(fwd, rayDir);
            // Distance along the ray to the graphic's plane. With both facing +z, a ray starting
            // at z 1 and a plane at z 10 give 9. A negative value lies behind the ray's start and
            // is dropped.
            distance = denom != 0 ? Vector3::Dot(fwd, t->position() - rayOrigin) / denom : 0;
            if (distance < 0)
                continue;
        }
        RaycastResult r;
        r.gameObject = h.graphic->gameObject();
        r.module = this;
        r.distance = distance;
        r.screenPosition = pos;
        // Counts on from the hits already in the list, so it records the order of arrival across
        // raycasters that share it.
        r.index = static_cast<float>(out.size());
        r.depth = h.depth;
        r.sortingLayer = c->sortingLayerID();
        r.sortingOrder = c->sortingOrder();
        r.worldPosition = rayOrigin + rayDir * distance;
        r.worldNormal = -fwd;
        out.push_back(r);
    }
}

}  // namespace ge
