#pragma once
// An orthographic camera: what part of the world appears where on the
// screen.
//
// Screen space is window pixels with the origin at the bottom-left corner:
// x grows to the right, y upwards, (Screen::width(), Screen::height()) is the
// top-right corner. Screen::width/height are the window's drawable size (the
// runtime's configured size while no window is open).
//
// Design units: the UI is laid out in a 1080 x 1920 design space. A canvas
// with a CanvasScaler maps it onto the window: one design unit is
// scaleFactor pixels, where scaleFactor = 2^lerp(log2(W/1080), log2(H/1920),
// matchWidthOrHeight) for a W x H window. A portrait 540 x 960 window gives
// scaleFactor 0.5 whatever the match; the whole window is the safe area.
//
// The camera looks along its transform's forward (+z), with its up (+y) up on
// the screen. orthographicSize is half the visible height in world units; the
// visible width is that times aspect(). The camera's scale is ignored.
// Main thread only.

#include <vector>

#include "gameengine/core/component.h"
#include "gameengine/core/math.h"

namespace ge {

class Runtime;

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Behaviour {
public:
    Camera() = default;

    bool orthographic() const { return true; }
    float orthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float size) { orthographicSize_ = size; }
    float nearClipPlane() const { return nearClipPlane_; }
    void SetNearClipPlane(float v) { nearClipPlane_ = v; }
    float farClipPlane() const { return farClipPlane_; }
    void SetFarClipPlane(float v) { farClipPlane_ = v; }
    // Cameras draw in ascending depth; later ones draw over earlier ones.
    float depth() const { return depth_; }
    void SetDepth(float d) { depth_ = d; }
    CameraClearFlags clearFlags() const { return clearFlags_; }
    void SetClearFlags(CameraClearFlags f) { clearFlags_ = f; }
    Color backgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(Color c) { backgroundColor_ = c; }
    // Bit n set: objects on layer n are drawn by this camera.
    int cullingMask() const { return cullingMask_; }
    void SetCullingMask(int mask) { cullingMask_ = mask; }
    // The viewport as fractions of the screen (0..1, origin bottom-left).
    Rect rect() const { return rect_; }
    void SetRect(Rect r) { rect_ = r; }

    // The viewport in screen pixels.
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    // Width over height of the viewport.
    float aspect() const;

    // Screen pixels; z is the distance in front of the camera in world units.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // z of the screen point is the distance in front of the camera.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // Viewport fractions (0..1 across the viewport); z as above.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // World units to screen pixels along the screen's axes.
    float pixelsPerUnit() const;

    // The first enabled camera tagged "MainCamera" in the current runtime, or null.
    static Camera* main();
    // Enabled cameras of the current runtime, by ascending depth (then the
    // order they were enabled in).
    static std::vector<Camera*> allCameras();
    static std::vector<Camera*> AllCameras(Runtime& rt);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // Camera space: x right, y up, z forward from the camera, unscaled.
    Vector3 ToView(Vector3 world) const;
    Vector3 FromView(Vector3 view) const;

    float orthographicSize_ = 5;
    float nearClipPlane_ = 0.3f;
    float farClipPlane_ = 1000;
    float depth_ = 0;
    CameraClearFlags clearFlags_ = CameraClearFlags::SolidColor;
    Color backgroundColor_{0.19f, 0.3f, 0.47f, 1};
    int cullingMask_ = -1;
    Rect rect_{0, 0, 1, 1};
};

}  // namespace ge
