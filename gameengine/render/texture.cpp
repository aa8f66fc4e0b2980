#include "gameengine/render/texture.h"

#include <SDL.h>
#include <SDL_image.h>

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

SurfacePtr DecodeFile(const std::filesystem::path& file) {
    return Decode(SDL_RWFromFile(file.c_str(), "rb"), file.string());
}

SDL_Surface* TakeCopy(const SurfacePtr& s) {
    return SDL_DuplicateSurface(s.get());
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
    SurfacePtr pixels;
    SpriteMeta meta;
};

std::string BaseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const bool registered = [] {
    ResourceLoader tex;
    tex.extensions = {".png", ".jpg"};
    tex.read = [](const std::filesystem::path& file) -> std::any { return DecodeFile(file); };
    tex.make = [](std::any&& data, const std::string& path) -> std::shared_ptr<void> {
        auto s = std::any_cast<SurfacePtr>(data);
        return std::make_shared<Texture>(TakeCopy(s), BaseName(path));
    };
    tex.kinds = {"texture"};
    tex.readBytes = [](std::string bytes) -> std::any {
        return Decode(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), "texture");
    };
    Resources::RegisterLoader<Texture>(std::move(tex));

    ResourceLoader spr;
    spr.extensions = {".png", ".jpg"};
    spr.read = [](const std::filesystem::path& file) -> std::any {
        return SpriteData{DecodeFile(file), ReadMeta(file)};
    };
    spr.make = [](std::any&& data, const std::string& path) -> std::shared_ptr<void> {
        auto d = std::any_cast<SpriteData>(data);
        auto t = std::make_shared<Texture>(TakeCopy(d.pixels), BaseName(path));
        auto s = Sprite::Create(t, {}, d.meta.pivot, d.meta.pixelsPerUnit, d.meta.border);
        s->SetName(BaseName(path));
        return s;
    };
    spr.kinds = {"texture"};
    spr.readBytes = [](std::string bytes) -> std::any {
        return SpriteData{
            Decode(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), "sprite"), {}};
    };
    Resources::RegisterLoader<Sprite>(std::move(spr));
    return true;
}();

}  // namespace

Texture::Texture(SDL_Surface* surface, std::string name)
    : surface_(ToRgba(surface)), name_(std::move(name)), stamp_(NextStamp()) {
    if (!surface_)
        throw ArgumentNullException("surface");
}

Texture::~Texture() {
    DropCopies();
    SDL_FreeSurface(surface_);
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
    return std::make_shared<Texture>(TakeCopy(DecodeFile(file)), file.stem().string());
}

std::shared_ptr<Texture> Texture::FromBytes(const std::string& bytes, const std::string& name) {
    auto s = Decode(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), name);
    return std::make_shared<Texture>(TakeCopy(s), name);
}

int Texture::width() const {
    return surface_->w;
}

int Texture::height() const {
    return surface_->h;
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
    if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h)
        return Color::clear();
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) +
                      static_cast<size_t>(surface_->h - 1 - y) * surface_->pitch;
    const uint8_t* p = row + x * 4;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h)
        return;
    opacity_.clear();
    auto* row = static_cast<uint8_t*>(surface_->pixels) +
                static_cast<size_t>(surface_->h - 1 - y) * surface_->pitch;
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
    if (gpu_)
        SDL_UpdateTexture(gpu_, nullptr, surface_->pixels, surface_->pitch);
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
    gpu_ = SDL_CreateTextureFromSurface(renderer, surface_);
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
    for (auto& s : scaled_) {
        if (s.x == x && s.y == y && s.w == w && s.h == h && s.width == width &&
            s.height == height) {
            s.lastUse = uses_;
            return s.texture;
        }
    }
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out)
        return nullptr;
    SDL_Rect src{x, y, w, h};
    bool ok =
        (filter_ == FilterMode::Point ? SDL_SoftStretch(surface_, &src, out, nullptr)
                                      : SDL_SoftStretchLinear(surface_, &src, out, nullptr)) == 0;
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
    scaled_.push_back({x, y, w, h, width, height, t, uses_});
    return t;
}

bool Texture::IsOpaque(int x, int y, int w, int h) {
    for (auto& o : opacity_) {
        if (o.x == x && o.y == y && o.w == w && o.h == h)
            return o.opaque;
    }
    bool opaque =
        x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= surface_->w && y + h <= surface_->h;
    for (int row = y; opaque && row < y + h; ++row) {
        const uint8_t* p = static_cast<const uint8_t*>(surface_->pixels) +
                           static_cast<size_t>(row) * surface_->pitch + x * 4 + 3;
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
