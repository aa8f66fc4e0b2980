/*
 * Converts points between world, viewport and screen space for an orthographic camera, and tracks
 * which cameras are enabled. A world point is moved into camera space, scaled to viewport
 * fractions, then stretched over pixelRect(); the way back undoes those steps in reverse order.
 * The screen size is read from the runtime on each call, so a window resize needs no update here.
 * Enabling and disabling edit a list held by the runtime, and lookups work on a sorted copy of it.
 */
#include "gameengine/render/camera.h"

#include <algorithm>

#include "gameengine/assets/properties.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/runtime.h"
#include "gameengine/render/draw_order.h"

namespace ge {
namespace {

// Enabled cameras in the order they were enabled.
struct CameraList {
    // Non-owning pointers; OnDisable takes a camera out again.
    std::vector<Camera*> cameras;
};

}  // namespace

Rect Camera::pixelRect() const {
    const ScreenState& s = runtime().screen();
    float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    return {rect_.x * w, rect_.y * h, rect_.width * w, rect_.height * h};
}

// The cast drops the fraction: half of a 1081 pixel screen gives 540, while aspect() still uses
// 540.5.
int Camera::pixelWidth() const {
    return static_cast<int>(pixelRect().width);
}

int Camera::pixelHeight() const {
    return static_cast<int>(pixelRect().height);
}

// A viewport without height yields 1, which avoids a division by zero.
float Camera::aspect() const {
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

// With size 5 and a 960 pixel high viewport, 960 / (2 * 5) = 96 pixels per unit.
float Camera::pixelsPerUnit() const {
    return orthographicSize_ > 0 ? pixelRect().height / (2 * orthographicSize_) : 1.0f;
}

// The position must come off before the rotation is undone; FromView applies the same two steps in
// the opposite order.
Vector3 Camera::ToView(Vector3 world) const {
    return Quaternion::Inverse(transform()->rotation()) * (world - transform()->position());
}

Vector3 Camera::FromView(Vector3 view) const {
    return transform()->position() + transform()->rotation() * view;
}

// With size 5 and aspect 0.5, halfW is 2.5: view x of -2.5, 0 and 2.5 become 0, 0.5 and 1. Points
// outside the view are not clamped.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 v = ToView(world);
    float halfH = orthographicSize_, halfW = orthographicSize_ * aspect();
    return {(v.x / halfW + 1) * 0.5f, (v.y / halfH + 1) * 0.5f, v.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 vp) const {
    float halfH = orthographicSize_, halfW = orthographicSize_ * aspect();
    return FromView({(vp.x * 2 - 1) * halfW, (vp.y * 2 - 1) * halfH, vp.z});
}

Vector3 Camera::ViewportToScreenPoint(Vector3 vp) const {
    Rect r = pixelRect();
    return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

// An axis on which the viewport has no extent maps to 0.
Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    Rect r = pixelRect();
    return {r.width > 0 ? (s.x - r.x) / r.width : 0, r.height > 0 ? (s.y - r.y) / r.height : 0,
            s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

void Camera::OnEnable() {
    runtime().Service<CameraList>().cameras.push_back(this);
    MarkUiHierarchyChanged();
}

void Camera::OnDisable() {
    std::erase(runtime().Service<CameraList>().cameras, this);
    MarkUiHierarchyChanged();
}

std::vector<Camera*> Camera::AllCameras(Runtime& rt) {
    std::vector<Camera*> out = rt.Service<CameraList>().cameras;
    // Stability keeps the enable order among equal depths. Sorting on each call means SetDepth
    // need not touch the list.
    std::stable_sort(out.begin(), out.end(),
                     [](Camera* a, Camera* b) { return a->depth() < b->depth(); });
    return out;
}

std::vector<Camera*> Camera::allCameras() {
    return AllCameras(Runtime::Require());
}

// With several tagged cameras the lowest depth wins, not the one enabled first.
Camera* Camera::main() {
    for (Camera* c : AllCameras(Runtime::Require())) {
        if (c->gameObject()->tag() == "MainCamera")
            return c;
    }
    return nullptr;
}

}  // namespace ge

GE_PROPERTIES(ge::Camera, "ge.Camera")
    .Property<float>("orthographicSize", &ge::Camera::orthographicSize,
                     &ge::Camera::SetOrthographicSize)
    .Property<float>("nearClipPlane", &ge::Camera::nearClipPlane, &ge::Camera::SetNearClipPlane)
    .Property<float>("farClipPlane", &ge::Camera::farClipPlane, &ge::Camera::SetFarClipPlane)
    .Property<float>("depth", &ge::Camera::depth, &ge::Camera::SetDepth)
    .Property<ge::CameraClearFlags>("clearFlags", &ge::Camera::clearFlags,
                                    &ge::Camera::SetClearFlags)
    .Property<ge::Color>("backgroundColor", &ge::Camera::backgroundColor,
                         &ge::Camera::SetBackgroundColor)
    .Property<int>("cullingMask", &ge::Camera::cullingMask, &ge::Camera::SetCullingMask);
