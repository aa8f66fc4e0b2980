/*
 * Turns camera pictures into small RGB byte frames and draws such frames into textures. A manager
 * starts its recorders one frame after its own start; a recorder sizes its players, waits for
 * camera permission, then runs a capture routine once per frame. Each pass scales the camera
 * pixels into m_colors, packs them into m_buffer and hands that buffer to the players, which
 * decode it and fill their texture. Frames carry no size, so StartRecorder must give recorder and
 * players the same dimensions before capture begins.
 */
#include "platform/camera/web_camera.h"

#include <algorithm>
#include <cmath>

#include "gameengine/canvas/image.h"
#include "gameengine/render/texture.h"

namespace Travik::Camera {

unsigned char EncodeChannel(float c) {
    // Clamping comes first because converting an out-of-range float to unsigned char is undefined.
    // The cast truncates: 0.5 gives 127.5 and is stored as 127.
    return static_cast<unsigned char>(std::clamp(c, 0.0f, 1.0f) * 255.0f);
}

// ---- player

void WebCameraPlayer::PreparePlay(int width, int height) {
    // A width of at least 1 keeps the division and remainder in Play valid.
    targetWidth = std::max(1, width);
    targetHeigth = std::max(1, height);
    colors.assign(static_cast<size_t>(targetWidth) * targetHeigth, ge::Color(0, 0, 0, 1));
    targetTexture =
        ge::Texture::Create(targetWidth, targetHeigth, ge::Color(0, 0, 0, 1), "WebCameraFrame");
    if (targetImage)
        targetImage->SetTexture(targetTexture);
}

void WebCameraPlayer::Deserialize(const std::vector<unsigned char>& buffer, int /*startIndex*/) {
    if (buffer.size() < 3)
        return;
    // An incomplete last pixel is dropped: 8 bytes give 2 pixels. Pixels past a short buffer keep
    // their colours from the previous frame.
    const size_t n = std::min(buffer.size() / 3, colors.size());
    for (size_t j = 0; j < n; ++j)
        colors[j] = ge::Color(buffer[3 * j] / 255.0f, buffer[3 * j + 1] / 255.0f,
                              buffer[3 * j + 2] / 255.0f, 1);
}

void WebCameraPlayer::Play(const std::vector<unsigned char>& buffer) {
    Deserialize(buffer);
    if (!targetTexture)
        return;
    // The flat index becomes column and row: with a width of 128, index 300 is x 44, y 2.
    for (size_t j = 0; j < colors.size(); ++j)
        targetTexture->SetPixel(static_cast<int>(j % targetWidth),
                                static_cast<int>(j / targetWidth), colors[j]);
    targetTexture->Apply();
}

// ---- recorder

void WebCameraRecorder::StartRecorder(int width, int heigth) {
    // Clamped before the players are prepared, so that both sides agree on the frame size.
    width = std::max(1, width);
    heigth = std::max(1, heigth);
    for (auto& p : targetPlayers)
        if (p)
            p->PreparePlay(width, heigth);
    targetWidth = width;
    targetHeigth = heigth;
    m_colors.assign(static_cast<size_t>(width) * heigth, ge::Color());
    // Three bytes per pixel: 128 x 128 makes 16384 colours and 49152 bytes.
    m_buffer.assign(m_colors.size() * 3, 0);
    StartRoutine("InitCameraCor", InitCameraCor());
}

void WebCameraRecorder::StopRecorder() {
    StopRoutine("InitCameraCor");
}

// Still false while a first start waits for permission, since that wait runs under the other
// routine name.
bool WebCameraRecorder::capturing() const {
    auto it = routines_.find("DoTextureSerialize");
    return it != routines_.end() && it->second.running();
}

void WebCameraRecorder::StartRoutine(const std::string& name, ge::Routine routine) {
    routines_[name] = StartCoroutine(std::move(routine));
}

void WebCameraRecorder::StopRoutine(const std::string& name) {
    auto it = routines_.find(name);
    if (it != routines_.end())
        StopCoroutine(it->second);
}

ge::Routine WebCameraRecorder::InitCameraCor() {
    auto request = ge::camera::Camera::RequestPermission();
    co_await ge::WaitUntil{[request] { return request->isDone(); }};
    // A refusal ends the start here: no camera texture is made and no capture routine begins.
    if (!ge::camera::Camera::HasPermission())
        co_return;
    (void)ge::camera::Camera::devices();
    m_camTexture = std::make_unique<ge::camera::CameraTexture>("", targetWidth, targetHeigth, 12);
    m_camTexture->Play();
    if (targetImage) {
        // The live picture, refreshed by the capture routine.
        targetImage->SetTexture(ge::Texture::Create(m_camTexture->width(), m_camTexture->height(),
                                                    ge::Color(0, 0, 0, 1), "WebCamera"));
    }
    // Read back from the camera, whose size may differ from the one requested.
    m_webWidth = m_camTexture->width();
    m_webHeight = m_camTexture->height();
    StartRoutine("DoTextureSerialize", DoTextureSerialize());
}

ge::Routine WebCameraRecorder::DoTextureSerialize() {
    while (true) {
        // Yielding on each pass is what lets this endless loop give control back to the frame.
        co_await ge::NextFrame{};
        Scale();
        // Runs even when Scale returned early; the players then get the colours already in
        // m_colors again.
        Serialize(m_colors, 0);
    }
}

void WebCameraRecorder::Scale() {
    if (!m_camTexture)
        return;
    const auto& src = m_camTexture->GetPixels();
    // Followed every frame: the size read at start may be a placeholder.
    m_webWidth = m_camTexture->width();
    m_webHeight = m_camTexture->height();
    // Too few pixels for the reported size would put the reads below past the end of src, so the
    // frame is skipped.
    if (src.size() < static_cast<size_t>(m_webWidth) * m_webHeight)
        return;
    if (targetImage && targetImage->texture()) {
        auto& live = targetImage->texture();
        // The live texture keeps the size it was created with, so pixels are copied only while the
        // camera matches it; the scaling below runs either way.
        if (live->width() == m_webWidth && live->height() == m_webHeight) {
            for (int y = 0; y < m_webHeight; ++y)
                for (int x = 0; x < m_webWidth; ++x)
                    live->SetPixel(x, y, src[static_cast<size_t>(y) * m_webWidth + x]);
            live->Apply();
        }
    }
    // Source step per target pixel. For 640 to 128 it is 639 / 128, about 4.99, so the last
    // column, 127, samples near 633.98 and its right neighbour 634 is still inside the source.
    float ratioX = static_cast<float>(m_webWidth - 1) / targetWidth;
    float ratioY = static_cast<float>(m_webHeight - 1) / targetHeigth;
    BilinearScale(src, 0, targetHeigth, ratioX, ratioY);
}

// t is used as given; BilinearScale passes only the fraction left after floor, so its results stay
// between the two colours.
ge::Color WebCameraRecorder::ColorLerpUnclamped(ge::Color c1, ge::Color c2, float t) {
    return ge::Color(c1.r + (c2.r - c1.r) * t, c1.g + (c2.g - c1.g) * t, c1.b + (c2.b - c1.b) * t,
                     c1.a + (c2.a - c1.a) * t);
}

void WebCameraRecorder::BilinearScale(const std::vector<ge::Color>& srcColors, int start, int end,
                                      float ratioX, float ratioY) {
    const int w = m_webWidth;
    // A source one pixel wide or high has no neighbour to blend with.
    const int maxX = std::max(0, m_webWidth - 1), maxY = std::max(0, m_webHeight - 1);
    auto at = [&](int x, int y) {
        // Only the upper edge is limited, repeating the last pixel there; coordinates must not be
        // negative.
        return srcColors[static_cast<size_t>(std::min(y, maxY)) * w + std::min(x, maxX)];
    };
    for (int y = start; y < end; ++y) {
        const float fy = y * ratioY;
        const int iy = static_cast<int>(std::floor(fy));
        for (int x = 0; x < targetWidth; ++x) {
            const float fx = x * ratioX;
            const int ix = static_cast<int>(std::floor(fx));
            // Blends along x on two neighbouring rows, then along y between the results. With a
            // step of 4.99, x = 10 falls at 49.9, so column 49 weighs about 0.1 and column 50
            // about 0.9.
            ge::Color top = ColorLerpUnclamped(at(ix, iy), at(ix + 1, iy), fx - ix);
            ge::Color bottom = ColorLerpUnclamped(at(ix, iy + 1), at(ix + 1, iy + 1), fx - ix);
            m_colors[static_cast<size_t>(y) * targetWidth + x] =
                ColorLerpUnclamped(top, bottom, fy - iy);
        }
    }
}

void WebCameraRecorder::Serialize(const std::vector<ge::Color>& colors, int startIndex) {
    const size_t base = static_cast<size_t>(std::max(0, startIndex));
    // The buffer only grows, so bytes outside the written range keep their old values and are
    // still passed to the players.
    if (m_buffer.size() < base + colors.size() * 3)
        m_buffer.resize(base + colors.size() * 3);
    for (size_t i = 0; i < colors.size(); ++i) {
        m_buffer[base + 3 * i] = EncodeChannel(colors[i].r);
        m_buffer[base + 3 * i + 1] = EncodeChannel(colors[i].g);
        m_buffer[base + 3 * i + 2] = EncodeChannel(colors[i].b);
    }
    for (auto& p : targetPlayers)
        if (p)
            p->Play(m_buffer);
}

// ---- manager

void WebCameraManager::Start() {
    StartCoroutine(StartLater());
}

ge::Routine WebCameraManager::StartLater() {
    co_await ge::NextFrame{};
    // The 128 x 128 given here replaces the default target size in each recorder and, through
    // StartRecorder, in its players.
    for (auto& r : recorders)
        if (r)
            r->StartRecorder(128, 128);
}

void WebCameraManager::Serializer(const std::vector<ge::Color>& colors,
                                  std::vector<unsigned char>& buffer) {
    // A larger buffer is not shrunk: 2 colours written to 9 bytes fill 0 to 5 and leave 6 to 8 as
    // they were.
    if (buffer.size() < colors.size() * 3)
        buffer.resize(colors.size() * 3);
    for (size_t i = 0; i < colors.size(); ++i) {
        buffer[3 * i] = EncodeChannel(colors[i].r);
        buffer[3 * i + 1] = EncodeChannel(colors[i].g);
        buffer[3 * i + 2] = EncodeChannel(colors[i].b);
    }
}

}  // namespace Travik::Camera
