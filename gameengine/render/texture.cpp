#include "gameengine/render/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <pugixml.hpp>

#include "gameengine/assets/resources.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/field.h"
#include "gameengine/core/file_io.h"
#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"
#include "gameengine/core/xml.h"

namespace ge {

namespace render_detail {
uint64_t& LiveRendererGeneration() {
    static uint64_t live = 0;
    return live;
}
uint64_t NextRendererGeneration() {
    static uint64_t next = 0;
    return ++next;
}
}  // namespace render_detail

namespace {

void InitImage() {
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

SDL_Surface* ToRgba(SDL_Surface* s) {
    if (!s || s->format->format == SDL_PIXELFORMAT_RGBA32)
        return s;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return c;
}

// Atomic, so a texture made on a worker thread still gets a stamp of its own.
uint64_t NextStamp() {
    static std::atomic<uint64_t> next{0};
    return ++next;
}

uint8_t Byte(float v) {
    return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f);
}

// Decoded pixels handed from the worker to the main thread.
using SurfacePtr = std::shared_ptr<SDL_Surface>;

SurfacePtr Decode(SDL_RWops* rw, const std::string& what) {
    InitImage();
    SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!s)
        throw ContentException(what + ": not a readable image: " + IMG_GetError());
    s = ToRgba(s);
    if (!s)
        throw ContentException(what + ": cannot convert the image: " + SDL_GetError());
    return SurfacePtr(s, SDL_FreeSurface);
}

using EncodedPtr = std::shared_ptr<const std::string>;

SurfacePtr DecodeBytes(const std::string& bytes, const std::string& what) {
    return Decode(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), what);
}

// An image file read whole: its bytes stay with the texture so the pixels
// can be decoded again after they were freed.
struct Image {
    EncodedPtr encoded;
    SurfacePtr pixels;
};

Image ReadImage(const std::filesystem::path& file) {
    auto bytes = std::make_shared<const std::string>(ReadFileLimited(file));
    return {bytes, DecodeBytes(*bytes, file.string())};
}

Image ImageFromBytes(std::string bytes, const std::string& what) {
    auto encoded = std::make_shared<const std::string>(std::move(bytes));
    return {encoded, DecodeBytes(*encoded, what)};
}

SDL_Surface* TakeCopy(const SurfacePtr& s) {
    return SDL_DuplicateSurface(s.get());
}

std::shared_ptr<Texture> MakeTexture(const Image& image, std::string name) {
    auto t = std::make_shared<Texture>(TakeCopy(image.pixels), std::move(name));
    t->SetSource(image.encoded);
    return t;
}

// Frames a texture's pixels stay after their last use, and a scaled copy
// after a later draw of its texture stopped using it: about two seconds, so
// a tween or a scroll that needs them every frame never decodes twice.
constexpr uint64_t kKeepFrames = 60;
// Pixels no renderer copy was made from yet: a texture loaded ahead of its
// first draw (the map's next background pair) is about to be shown, and
// decoding it again inside that frame would stall it; a texture that stays
// unshown this long (a popup loaded with its screen) lets them go.
constexpr uint64_t kKeepUndrawnFrames = 600;
// Frames the renderer's copies of a texture stay after the last frame that
// showed it: long enough that an effect shown every few seconds keeps them.
constexpr uint64_t kKeepHiddenFrames = 300;

// Pixel buffers under the allocator's mmap threshold (most sprites and every
// scaled copy) go back to the heap when freed, where glibc keeps their pages;
// after this much was freed the upkeep hands the free pages back.
constexpr size_t kTrimAfterBytes = 1 << 20;

// The walk over every texture runs every few frames: the limits above are
// many times longer, and most frames of a screen at rest do nothing else.
constexpr uint64_t kUpkeepEvery = 8;

size_t Bytes(int width, int height) {
    return static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

// Every texture, for the upkeep after each frame. Textures may be made and
// dropped on worker threads (a background load's data), hence the lock.
struct Registry {
    std::mutex mutex;
    std::vector<Texture*> textures;
    uint64_t clock = 1;
    size_t freedSinceTrim = 0;
};

Registry& Textures() {
    static Registry* registry = new Registry();  // outlives static textures
    return *registry;
}

// Marks the runtime that draws as one whose frames end with the upkeep.
struct UpkeepInstalled {
    bool installed = false;
};

void InstallUpkeep() {
    Runtime* rt = Runtime::Current();
    if (!rt)
        return;
    auto& flag = rt->Service<UpkeepInstalled>();
    if (flag.installed)
        return;
    flag.installed = true;
    rt->AddSystem(FramePhase::EndOfFrame, [] { Texture::Upkeep(); });
}

struct SpriteMeta {
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
    Vector4 border;
};

SpriteMeta ReadMeta(const std::filesystem::path& png) {
    SpriteMeta meta;
    auto file = png;
    file.replace_extension(".sprite.xml");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return meta;
    pugi::xml_document doc;
    auto node = ParseXml(doc, ReadFileLimited(file), file.string(), "sprite");
    float f[4];
    int c;
    if (auto a = node.attribute("pivot")) {
        if (!detail::ParseFloats(a.value(), f, 2, 2, c))
            throw ContentException(file.string() + ": pivot is not 'x y'");
        meta.pivot = {f[0], f[1]};
    }
    if (auto a = node.attribute("pixelsPerUnit")) {
        meta.pixelsPerUnit = a.as_float(100);
        if (!(meta.pixelsPerUnit > 0))
            throw ContentException(file.string() + ": pixelsPerUnit must be above 0");
    }
    if (auto a = node.attribute("border")) {
        if (!detail::ParseFloats(a.value(), f, 4, 4, c))
            throw ContentException(file.string() + ": border is not 'left bottom right top'");
        meta.border = {f[0], f[1], f[2], f[3]};
    }
    return meta;
}

struct SpriteData {
    Image image;
    SpriteMeta meta;
};

std::string BaseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const bool registered = [] {
    ResourceLoader tex;
    tex.extensions = {".png", ".jpg"};
    tex.read = [](const std::filesystem::path& file) -> std::any { return ReadImage(file); };
    tex.make = [](std::any&& data, const std::string& path) -> std::shared_ptr<void> {
        return MakeTexture(std::any_cast<const Image&>(data), BaseName(path));
    };
    tex.kinds = {"texture"};
    tex.readBytes = [](std::string bytes) -> std::any {
        return ImageFromBytes(std::move(bytes), "texture");
    };
    Resources::RegisterLoader<Texture>(std::move(tex));

    ResourceLoader spr;
    spr.extensions = {".png", ".jpg"};
    spr.read = [](const std::filesystem::path& file) -> std::any {
        return SpriteData{ReadImage(file), ReadMeta(file)};
    };
    spr.make = [](std::any&& data, const std::string& path) -> std::shared_ptr<void> {
        const auto& d = std::any_cast<const SpriteData&>(data);
        auto t = MakeTexture(d.image, BaseName(path));
        auto s = Sprite::Create(t, {}, d.meta.pivot, d.meta.pixelsPerUnit, d.meta.border);
        s->SetName(BaseName(path));
        return s;
    };
    spr.kinds = {"texture"};
    spr.readBytes = [](std::string bytes) -> std::any {
        return SpriteData{ImageFromBytes(std::move(bytes), "sprite"), {}};
    };
    Resources::RegisterLoader<Sprite>(std::move(spr));
    return true;
}();

}  // namespace

Texture::Texture(SDL_Surface* surface, std::string name)
    : surface_(ToRgba(surface)), name_(std::move(name)), stamp_(NextStamp()) {
    if (!surface_)
        throw ArgumentNullException("surface");
    width_ = surface_->w;
    height_ = surface_->h;
    auto& r = Textures();
    std::lock_guard lock(r.mutex);
    pixelsUsed_ = r.clock;
    r.textures.push_back(this);
}

Texture::~Texture() {
    {
        auto& r = Textures();
        std::lock_guard lock(r.mutex);
        auto it = std::find(r.textures.begin(), r.textures.end(), this);
        if (it != r.textures.end()) {
            *it = r.textures.back();
            r.textures.pop_back();
        }
    }
    DropCopies();
    SDL_FreeSurface(surface_);
}

void Texture::SetSource(std::shared_ptr<const std::string> encoded) {
    encoded_ = std::move(encoded);
    changed_ = false;
}

void Texture::SetRestore(std::function<SDL_Surface*()> restore) {
    restore_ = std::move(restore);
    changed_ = false;
}

void Texture::MarkShown() {
    // Main thread only, like every write of the clock.
    shown_ = Textures().clock;
}

void Texture::MarkNearby() {
    const uint64_t now = Textures().clock;
    shown_ = now;
    if (!HasCopyFor(render_detail::LiveRendererGeneration()))
        pixelsUsed_ = now;
}

SDL_Surface* Texture::Pixels() const {
    pixelsUsed_ = Textures().clock;
    if (surface_)
        return surface_;
    SDL_Surface* s = nullptr;
    try {
        if (encoded_) {
            SurfacePtr decoded = DecodeBytes(*encoded_, name_);
            s = TakeCopy(decoded);
        } else if (restore_) {
            s = ToRgba(restore_());
        }
    } catch (const std::exception& e) {
        Log::Error("texture '" + name_ + "' cannot be decoded again: " + e.what());
    }
    if (s && (s->w != width_ || s->h != height_)) {
        SDL_FreeSurface(s);
        s = nullptr;
    }
    if (!s) {
        // Unreachable with an unchanged image; a clear texture of the same size
        // keeps every reader safe.
        s = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
        if (!s)
            throw SystemException(std::string("cannot restore a texture: ") + SDL_GetError());
        SDL_FillRect(s, nullptr, 0);
    }
    surface_ = s;
    return surface_;
}

SDL_Surface* Texture::surface() const {
    return Pixels();
}

bool Texture::ReleasePixels() {
    if (!surface_ || (!encoded_ && !restore_) || changed_)
        return false;
    SDL_FreeSurface(surface_);
    surface_ = nullptr;
    return true;
}

void Texture::Upkeep() {
    auto& r = Textures();
    std::lock_guard lock(r.mutex);
    const uint64_t now = ++r.clock;
    if (now % kUpkeepEvery != 0)
        return;
    const uint64_t live = render_detail::LiveRendererGeneration();
    for (Texture* t : r.textures) {
        bool copied = t->HasCopyFor(live);
        // The pixels stay while a copy exists, or can be made again.
        if (copied && now - t->shown_ > kKeepHiddenFrames) {
            r.freedSinceTrim += t->CopyBytes();
            t->DropCopies();
            copied = false;
        }
        if (t->surface_ && now - t->pixelsUsed_ > (copied ? kKeepFrames : kKeepUndrawnFrames) &&
            t->ReleasePixels())
            r.freedSinceTrim += Bytes(t->width_, t->height_);
        if (t->scaled_.empty() || t->gpuGeneration_ != live)
            continue;
        std::erase_if(t->scaled_, [&](const Scaled& s) {
            const bool replaced = s.drawn < t->drawn_ && now - s.drawn > kKeepFrames;
            if (replaced) {
                r.freedSinceTrim += Bytes(s.width, s.height);
                SDL_DestroyTexture(s.texture);
            }
            return replaced;
        });
    }
#ifdef __GLIBC__
    if (r.freedSinceTrim >= kTrimAfterBytes) {
        malloc_trim(0);
        r.freedSinceTrim = 0;
    }
#endif
}

size_t Texture::CopyBytes() const {
    size_t bytes = gpu_ ? Bytes(width_, height_) : 0;
    for (const Scaled& s : scaled_)
        bytes += Bytes(s.width, s.height);
    return bytes;
}

void Texture::DropCopies() {
    bool live = gpuGeneration_ == render_detail::LiveRendererGeneration();
    if (gpu_ && live)
        SDL_DestroyTexture(gpu_);
    gpu_ = nullptr;
    for (auto& s : scaled_) {
        if (live)
            SDL_DestroyTexture(s.texture);
    }
    scaled_.clear();
}

std::shared_ptr<Texture> Texture::Create(int width, int height, Color fill, std::string name) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        throw ArgumentException("texture size out of range: " + std::to_string(width) + "x" +
                                std::to_string(height));
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s)
        throw SystemException(std::string("cannot make a texture: ") + SDL_GetError());
    SDL_FillRect(s, nullptr,
                 SDL_MapRGBA(s->format, Byte(fill.r), Byte(fill.g), Byte(fill.b), Byte(fill.a)));
    return std::make_shared<Texture>(s, std::move(name));
}

std::shared_ptr<Texture> Texture::FromFile(const std::filesystem::path& file) {
    return MakeTexture(ReadImage(file), file.stem().string());
}

std::shared_ptr<Texture> Texture::FromBytes(const std::string& bytes, const std::string& name) {
    return MakeTexture(ImageFromBytes(bytes, name), name);
}

int Texture::width() const {
    return width_;
}

int Texture::height() const {
    return height_;
}

void Texture::Apply() {
    dirty_ = true;
    stamp_ = NextStamp();
}

void Texture::SetFilterMode(FilterMode f) {
    if (f != filter_) {
        stamp_ = NextStamp();
        for (auto& sc : scaled_) {
            if (gpuGeneration_ == render_detail::LiveRendererGeneration())
                SDL_DestroyTexture(sc.texture);
        }
        scaled_.clear();
    }
    filter_ = f;
    if (gpu_ && gpuGeneration_ == render_detail::LiveRendererGeneration())
        SDL_SetTextureScaleMode(
            gpu_, f == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

Color Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return Color::clear();
    const SDL_Surface* s = Pixels();
    const auto* row =
        static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(s->h - 1 - y) * s->pitch;
    const uint8_t* p = row + x * 4;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    SDL_Surface* s = Pixels();
    changed_ = true;
    opacity_.clear();
    auto* row = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(s->h - 1 - y) * s->pitch;
    uint8_t* p = row + x * 4;
    p[0] = Byte(c.r);
    p[1] = Byte(c.g);
    p[2] = Byte(c.b);
    p[3] = Byte(c.a);
}

void Texture::ReplaceSurface(SDL_Surface* surface) {
    SDL_Surface* s = ToRgba(surface);
    if (!s)
        throw ArgumentNullException("surface");
    SDL_FreeSurface(surface_);
    surface_ = s;
    width_ = s->w;
    height_ = s->h;
    encoded_.reset();
    restore_ = nullptr;
    DropCopies();
    opacity_.clear();
    stamp_ = NextStamp();
}

void Texture::Sync(uint64_t generation) {
    if (gpuGeneration_ != generation) {
        // Copies made by an earlier renderer went with it.
        gpu_ = nullptr;
        scaled_.clear();
        gpuGeneration_ = generation;
        dirty_ = false;
        return;
    }
    if (!dirty_)
        return;
    if (gpu_) {
        SDL_Surface* s = Pixels();
        SDL_UpdateTexture(gpu_, nullptr, s->pixels, s->pitch);
    }
    for (auto& s : scaled_)
        SDL_DestroyTexture(s.texture);
    scaled_.clear();
    opacity_.clear();
    dirty_ = false;
}

SDL_Texture* Texture::Upload(SDL_Renderer* renderer, uint64_t generation) {
    Sync(generation);
    if (gpu_)
        return gpu_;
    InstallUpkeep();
    gpu_ = SDL_CreateTextureFromSurface(renderer, Pixels());
    if (!gpu_) {
        Log::Error("texture '" + name_ + "' cannot be drawn: " + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(gpu_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(
        gpu_, filter_ == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    return gpu_;
}

SDL_Texture* Texture::UploadScaled(SDL_Renderer* renderer, uint64_t generation, int x, int y, int w,
                                   int h, int width, int height) {
    // Scaling while blending is the software renderer's slowest path; a copy
    // at the drawn size turns it into a plain blend. Bounded so a few large
    // or many differently sized draws cannot eat memory.
    constexpr int kMaxCopies = 48;
    constexpr int64_t kMaxPixels = 4 << 20;
    // The copies are made from the pixels kept here, so a texture that is
    // only ever drawn scaled holds no full-size copy in the renderer (with
    // the software renderer that copy is as big as the picture itself).
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxPixels)
        return nullptr;
    Sync(generation);
    ++uses_;
    drawn_ = Textures().clock;
    for (auto& s : scaled_) {
        if (s.x == x && s.y == y && s.w == w && s.h == h && s.width == width &&
            s.height == height) {
            s.lastUse = uses_;
            s.drawn = drawn_;
            return s.texture;
        }
    }
    InstallUpkeep();
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out)
        return nullptr;
    SDL_Rect src{x, y, w, h};
    bool ok =
        (filter_ == FilterMode::Point ? SDL_SoftStretch(Pixels(), &src, out, nullptr)
                                      : SDL_SoftStretchLinear(Pixels(), &src, out, nullptr)) == 0;
    SDL_Texture* t = ok ? SDL_CreateTextureFromSurface(renderer, out) : nullptr;
    SDL_FreeSurface(out);
    if (!t)
        return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    if (static_cast<int>(scaled_.size()) >= kMaxCopies) {
        auto oldest = std::min_element(scaled_.begin(), scaled_.end(),
                                       [](auto& a, auto& b) { return a.lastUse < b.lastUse; });
        SDL_DestroyTexture(oldest->texture);
        scaled_.erase(oldest);
    }
    scaled_.push_back({x, y, w, h, width, height, t, uses_, drawn_});
    return t;
}

bool Texture::IsOpaque(int x, int y, int w, int h) {
    for (auto& o : opacity_) {
        if (o.x == x && o.y == y && o.w == w && o.h == h)
            return o.opaque;
    }
    bool opaque = x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= width_ && y + h <= height_;
    const SDL_Surface* pixels = opaque ? Pixels() : nullptr;
    for (int row = y; opaque && row < y + h; ++row) {
        const uint8_t* p = static_cast<const uint8_t*>(pixels->pixels) +
                           static_cast<size_t>(row) * pixels->pitch + x * 4 + 3;
        for (int i = 0; i < w; ++i, p += 4) {
            if (*p != 255) {
                opaque = false;
                break;
            }
        }
    }
    if (opacity_.size() > 64)
        opacity_.clear();
    opacity_.push_back({x, y, w, h, opaque});
    return opaque;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, Vector4 border) {
    if (!texture)
        throw ArgumentNullException("texture");
    if (!(pixelsPerUnit > 0))
        throw ArgumentException("pixelsPerUnit must be above 0");
    std::shared_ptr<Sprite> s(new Sprite());
    if (rect.width <= 0 || rect.height <= 0)
        rect = {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    s->name_ = texture->name();
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    s->pivot_ = pivot;
    s->pixelsPerUnit_ = pixelsPerUnit;
    s->border_ = border;
    return s;
}

Rect Sprite::uv() const {
    float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
    return {rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h};
}

}  // namespace ge
