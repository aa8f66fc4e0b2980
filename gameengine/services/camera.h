#pragma once
// The desktop camera: a V4L2 device (/dev/video*) when one exists and can
// deliver YUYV frames by read(), else a synthetic moving test pattern at the
// requested size and frame rate. The permission answer comes from a setting.
//
// Main thread only, except where noted. Pixels are float RGBA with row 0 at
// the bottom, like ge::Texture.
//
// Setting for manual play: "camera.cfg" in the persistent data folder, one
// line "permission=granted" or "permission=denied" (granted when absent);
// a test overrides it with Camera::SetPermission.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gameengine/core/math.h"
#include "gameengine/core/routine.h"

namespace ge::camera {

struct DeviceInfo {
    std::string name;  // "/dev/video0", or "synthetic"
    bool synthetic = false;
};

class CameraTexture {
public:
    // deviceName empty: the default camera (the first V4L2 device, else the
    // synthetic one). Nothing is opened until Play.
    CameraTexture(std::string deviceName, int requestedWidth, int requestedHeight,
                  int requestedFps);
    ~CameraTexture();
    CameraTexture(const CameraTexture&) = delete;
    CameraTexture& operator=(const CameraTexture&) = delete;

    void Play();
    void Stop();
    bool isPlaying() const;
    // The picture's size; the requested size until the device said otherwise.
    int width() const;
    int height() const;
    int requestedFps() const { return fps_; }
    const std::string& deviceName() const;
    // The latest picture, width() * height() colours row by row.
    const std::vector<Color>& GetPixels();
    // Frames taken from the source so far.
    int framesCaptured() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int fps_;
};

class Camera {
public:
    // The V4L2 devices, then the synthetic one (always present).
    static std::vector<DeviceInfo> devices();
    // Done on the next frame with the setting's answer.
    static std::shared_ptr<AsyncOperation> RequestPermission();
    static bool HasPermission();
    // Overrides the setting (tests); nullopt goes back to it.
    static void SetPermission(std::optional<bool> granted);
    // Forces the synthetic source even when a device exists (tests).
    static void ForceSynthetic(bool on);
};

}  // namespace ge::camera
