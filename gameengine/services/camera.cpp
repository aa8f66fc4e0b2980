/*
 * Delivers camera pictures on demand instead of through a capture thread. Play settles on a
 * source, either an opened V4L2 device or the generated pattern, and sizes the pixel buffer;
 * GetPixels then pulls a new picture into that buffer when a frame period has passed. Nothing is
 * captured between calls, so a caller that stops asking gets no frames. Permission is answered
 * separately, from an override or a settings file, and is not consulted by Play.
 */
#include "gameengine/services/camera.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "gameengine/core/api.h"
#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"

namespace ge::camera {
namespace {

// Guards the two overrides below. Callers copy the value out and release the lock before they
// touch the disk.
std::mutex g_mutex;
// Empty means no override, so the settings file decides.
std::optional<bool> g_permission;
bool g_forceSynthetic = false;

// The first line that begins with "permission=" decides, and later ones are ignored. Only the
// exact value "denied" refuses; a missing file, a file without such a line, or no current runtime
// all count as granted.
bool SettingGranted() {
    Runtime* rt = Runtime::Current();
    if (!rt)
        return true;
    std::ifstream in(rt->persistentDataPath() / "camera.cfg");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("permission=", 0) == 0)
            return line.substr(11) != "denied";
    return true;
}

// The error code turns an unreadable /dev into an empty list instead of an exception. Directory
// order is unspecified, so the sort keeps the default device stable between calls; it compares
// text, which puts "/dev/video10" before "/dev/video2".
std::vector<std::string> V4l2Devices() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev", ec))
        if (e.path().filename().string().rfind("video", 0) == 0)
            out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

// The state behind one texture. width and height begin as the request and are overwritten by what
// the device accepts, so buffers must be sized after OpenDevice. An fd of -1 means no device is
// open.
struct CameraTexture::Impl {
    std::string name;
    int width, height;
    double frameSeconds;
    bool playing = false;
    bool synthetic = true;
    int fd = -1;
    std::vector<unsigned char> raw;
    std::vector<Color> pixels;
    // Far in the past, so that the first GetPixels under a runtime is due at once.
    double lastFrame = -1e9;
    int frames = 0;

    // YUYV by read(): the one V4L2 road that needs no buffer mapping. A
    // device that cannot do it is left for the synthetic source.
    bool OpenDevice() {
        // Non-blocking, so a read without a waiting frame returns at once instead of stalling the
        // game loop.
        fd = ::open(name.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        v4l2_capability cap{};
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = static_cast<unsigned>(width);
        fmt.fmt.pix.height = static_cast<unsigned>(height);
        fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
        fmt.fmt.pix.field = V4L2_FIELD_NONE;
        // VIDIOC_S_FMT may succeed with a different format or size than requested, so the returned
        // pixel format is checked here and the returned size is adopted below.
        if (ioctl(fd, VIDIOC_QUERYCAP, &cap) < 0 || !(cap.capabilities & V4L2_CAP_READWRITE) ||
            ioctl(fd, VIDIOC_S_FMT, &fmt) < 0 || fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_YUYV) {
            ::close(fd);
            fd = -1;
            return false;
        }
        width = static_cast<int>(fmt.fmt.pix.width);
        height = static_cast<int>(fmt.fmt.pix.height);
        // YUYV takes two bytes a pixel: 640 by 480 needs 614400 bytes.
        raw.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 2);
        return true;
    }

    void ReadDevice() {
        ssize_t n = ::read(fd, raw.data(), raw.size());
        if (n != static_cast<ssize_t>(raw.size()))
            return;  // no new frame yet; keep the last picture
        ++frames;
        // Converts one YUV sample to RGB. The result can leave the range, hence the clamp: y = 255
        // with v = 127 gives a red of about 1.7, stored as 1.
        auto px = [](float y, float u, float v) {
            return Color(Clamp01((y + 1.402f * v) / 255),
                         Clamp01((y - 0.344f * u - 0.714f * v) / 255),
                         Clamp01((y + 1.772f * u) / 255), 1);
        };
        // The device sends the top row first; our row 0 is the bottom.
        for (int y = 0; y < height; ++y) {
            const unsigned char* row = raw.data() + static_cast<size_t>(y) * width * 2;
            Color* out = pixels.data() + static_cast<size_t>(height - 1 - y) * width;
            // Four bytes describe two neighbouring pixels: bytes 0 and 2 are their brightness,
            // bytes 1 and 3 the colour they share, stored with 128 as zero. The loop therefore
            // steps by pairs and stops before an unpaired last column.
            for (int x = 0; x + 1 < width; x += 2) {
                const unsigned char* q = row + x * 2;
                float u = q[1] - 128.0f, v = q[3] - 128.0f;
                out[x] = px(q[0], u, v);
                out[x + 1] = px(q[2], u, v);
            }
        }
    }

    // Colour bars that scroll one column a frame, so a test can tell frames
    // apart and a viewer sees motion.
    void Synthesize() {
        ++frames;
        static const Color bars[] = {{1, 1, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {0, 1, 0, 1},
                                     {1, 0, 1, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Maps a column to one of eight equal bars. At width 320 and frame 1, column 38
                // gives 39 * 8 / 320 = 0 and column 39 gives 40 * 8 / 320 = 1, so each edge has
                // moved one column left.
                int bar = ((x + frames) % width) * 8 / width;
                pixels[static_cast<size_t>(y) * width + x] = bars[bar];
            }
    }
};

CameraTexture::CameraTexture(std::string deviceName, int w, int h, int fps)
    : impl_(std::make_unique<Impl>()), fps_(fps) {
    // Sizes and rate are raised to at least 1 because they serve as divisors here and in
    // Synthesize. fps_ still holds the rate exactly as requested.
    impl_->width = std::max(1, w);
    impl_->height = std::max(1, h);
    impl_->frameSeconds = 1.0 / std::max(1, fps);
    if (deviceName.empty()) {
        bool synthetic;
        {
            std::lock_guard lock(g_mutex);
            synthetic = g_forceSynthetic;
        }
        auto devs = V4l2Devices();
        deviceName = synthetic || devs.empty() ? "synthetic" : devs.front();
    }
    impl_->name = deviceName;
}

CameraTexture::~CameraTexture() {
    Stop();
}

// A second call while playing returns early; reopening would overwrite fd and lose the open
// descriptor. The frame count is not reset, so it runs on across Stop and Play.
void CameraTexture::Play() {
    if (impl_->playing)
        return;
    // The name "synthetic" is tested first so that it is never opened as a path. A device that
    // fails to open keeps its name and only the source changes.
    impl_->synthetic = impl_->name == "synthetic" || !impl_->OpenDevice();
    if (impl_->synthetic && impl_->name != "synthetic")
        Log::Warning("camera: " + impl_->name +
                     " gives no YUYV frames by read; using the test pattern");
    // Must follow OpenDevice, which may have changed the size. The picture is opaque black until
    // the first frame arrives.
    impl_->pixels.assign(static_cast<size_t>(impl_->width) * impl_->height, Color(0, 0, 0, 1));
    impl_->playing = true;
}

// May be called repeatedly or without Play, since fd is reset to -1 after closing. The pixels
// stay, so GetPixels goes on returning the last picture.
void CameraTexture::Stop() {
    if (impl_->fd >= 0)
        ::close(impl_->fd);
    impl_->fd = -1;
    impl_->playing = false;
}

bool CameraTexture::isPlaying() const {
    return impl_->playing;
}
int CameraTexture::width() const {
    return impl_->width;
}
int CameraTexture::height() const {
    return impl_->height;
}
const std::string& CameraTexture::deviceName() const {
    return impl_->name;
}
int CameraTexture::framesCaptured() const {
    return impl_->frames;
}

// Returns a reference to the internal buffer, which later calls and Play rewrite; copy it to keep
// a picture.
const std::vector<Color>& CameraTexture::GetPixels() {
    if (impl_->playing) {
        Runtime* rt = Runtime::Current();
        double now = rt ? rt->time().time : impl_->lastFrame + impl_->frameSeconds;
        // At most one new picture per frame period of game time.
        if (now - impl_->lastFrame >= impl_->frameSeconds - 1e-9) {
            impl_->lastFrame = now;
            if (impl_->synthetic)
                impl_->Synthesize();
            else
                impl_->ReadDevice();
        }
    }
    return impl_->pixels;
}

std::vector<DeviceInfo> Camera::devices() {
    std::vector<DeviceInfo> out;
    for (auto& d : V4l2Devices())
        out.push_back({d, false});
    out.push_back({"synthetic", true});
    return out;
}

// The override wins when set. Otherwise the file is read again on each call, so an edit takes
// effect without a restart.
bool Camera::HasPermission() {
    {
        std::lock_guard lock(g_mutex);
        if (g_permission)
            return *g_permission;
    }
    return SettingGranted();
}

// The operation carries no answer itself; callers ask HasPermission once it is done. The posted
// lambda holds a reference, which keeps the operation alive even if the caller drops it.
std::shared_ptr<AsyncOperation> Camera::RequestPermission() {
    auto op = std::make_shared<AsyncOperation>();
    bool granted = HasPermission();
    Log::Info(std::string("camera: permission ") + (granted ? "granted" : "denied"));
    Runtime::Require().Post([op] { op->Finish(); });
    return op;
}

void Camera::SetPermission(std::optional<bool> granted) {
    std::lock_guard lock(g_mutex);
    g_permission = granted;
}

void Camera::ForceSynthetic(bool on) {
    std::lock_guard lock(g_mutex);
    g_forceSynthetic = on;
}

}  // namespace ge::camera
