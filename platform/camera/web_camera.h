#pragma once
// Camera capture to compact RGB byte frames, and their playback.
//
// Byte frame: width x height pixels, 3 bytes each (red, green, blue, 0-255),
// row by row, each row left to right, rows in texture row order (row 0 is
// the bottom row, as in ge::Texture); no header. A channel c encodes as
// trunc(clamp(c, 0, 1) * 255) and a byte b decodes as b / 255.
//
// Main thread only: both routines are frame-stepped. The per-frame capture
// runs in the routine pass of every frame (after the Update callbacks), not
// at the very end of the frame.
//
// Unlike a phone, the recorder follows the camera's size every frame, so a
// camera that reports a placeholder size before its first picture, or whose
// picture shrinks, is scaled correctly instead of read out of range; and a
// player given more bytes than its frame holds uses only those that fit.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gameengine/core/component.h"
#include "gameengine/core/math.h"
#include "gameengine/core/object.h"
#include "gameengine/services/camera.h"

namespace ge {
class RawImage;
class Texture;
}  // namespace ge

namespace Travik::Camera {

class IWebCameraPlayer {
public:
    virtual ~IWebCameraPlayer() = default;
    virtual void Play(const std::vector<unsigned char>& buffer) = 0;
};

class WebCameraPlayer : public ge::Behaviour, public IWebCameraPlayer {
public:
    ge::RawImage* targetImage = nullptr;
    std::shared_ptr<ge::Texture> targetTexture;
    int targetWidth = 512;
    int targetHeigth = 512;
    std::vector<ge::Color> colors;

    // Makes the frame's texture and shows it in targetImage.
    void PreparePlay(int width, int height);
    void Play(const std::vector<unsigned char>& buffer) override;
    // Decodes from byte 0 whatever startIndex says; stops at the frame's end.
    void Deserialize(const std::vector<unsigned char>& buffer, int startIndex = 0);
};

class WebCameraRecorder : public ge::Behaviour {
public:
    ge::RawImage* targetImage = nullptr;
    std::vector<ge::Handle<WebCameraPlayer>> targetPlayers;
    std::unique_ptr<ge::camera::CameraTexture> m_camTexture;
    std::vector<ge::Color> m_colors;
    std::vector<unsigned char> m_buffer;
    int targetWidth = 512;
    int targetHeigth = 512;
    int m_webWidth = 0;
    int m_webHeight = 0;

    // Sizes below 1 count as 1.
    void StartRecorder(int width, int heigth);
    // Stops only a start still waiting for the permission answer.
    void StopRecorder();

    void Scale();
    // Rows start..end-1 of m_colors from a source m_webWidth wide.
    void BilinearScale(const std::vector<ge::Color>& srcColors, int start, int end, float ratioX,
                       float ratioY);
    static ge::Color ColorLerpUnclamped(ge::Color c1, ge::Color c2, float t);
    void Serialize(const std::vector<ge::Color>& colors, int startIndex);

    bool capturing() const;

private:
    ge::Routine InitCameraCor();
    ge::Routine DoTextureSerialize();
    void StartRoutine(const std::string& name, ge::Routine routine);
    void StopRoutine(const std::string& name);
    std::map<std::string, ge::RoutineHandle> routines_;
};

class WebCameraManager : public ge::Behaviour {
public:
    std::vector<ge::Handle<WebCameraRecorder>> recorders;

    void Start() override;
    // 8-bit red, green, blue of each colour at 3i..3i+2.
    static void Serializer(const std::vector<ge::Color>& colors,
                           std::vector<unsigned char>& buffer);

private:
    ge::Routine StartLater();
};

// trunc(clamp(c, 0, 1) * 255).
unsigned char EncodeChannel(float c);

}  // namespace Travik::Camera
