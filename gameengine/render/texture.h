#pragma once
// Textures and sprites.
//
// A Texture holds its pixels (RGBA, 8 bits a channel) and makes its GPU copy
// for the renderer on first draw; SetPixel changes the pixels and Apply sends
// them again. Pixel coordinates have their origin at the bottom-left, like
// the texture coordinates of sprites and images.
//
// A texture read from an image file or bytes keeps the encoded image too (a
// PNG is a tenth of its pixels or less), so while a runtime runs, pixels that
// no draw has needed for a while are freed and decoded again on the next
// read: the renderer's copies are what draws use. A texture made in memory
// with a way to make its pixels again (SetRestore) frees them the same way;
// one changed through SetPixel, or made in memory without it, keeps them.
// The renderer's copies of a texture that no frame has shown for a while
// (a screen asleep behind another) are freed too, and made again when a
// frame shows it.
//
// A Sprite is a rectangle of a texture (pixels, origin bottom-left) with a
// pivot (fractions of the rectangle), pixelsPerUnit (texture pixels per world
// unit; 100 for this game's art) and a border (left, bottom, right, top, in
// pixels) that sliced images keep unscaled.
//
// Loaded by resource path: Resources::Load<Texture>("Textures/UI/panel") and
// Resources::Load<Sprite>("Textures/UI/panel") read
// content/Resources/Textures/UI/panel.png; the sprite takes its pivot,
// pixelsPerUnit and border from panel.sprite.xml beside it when present:
//
//   <sprite pivot="0.5 0.5" pixelsPerUnit="100" border="24 24 24 24"/>
//
// Assets are shared pointers; decoding may run on a worker thread, the rest
// is main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gameengine/core/math.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace ge {

enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };

class Texture {
public:
    // Takes ownership of the surface, converting it to RGBA when needed.
    Texture(SDL_Surface* surface, std::string name);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // A texture of one colour.
    static std::shared_ptr<Texture> Create(int width, int height, Color fill = Color::clear(),
                                           std::string name = "Texture");
    // Reads a PNG (or another format SDL_image knows); throws ContentException
    // naming the file.
    static std::shared_ptr<Texture> FromFile(const std::filesystem::path& file);
    static std::shared_ptr<Texture> FromBytes(const std::string& bytes, const std::string& name);

    const std::string& name() const { return name_; }
    int width() const;
    int height() const;
    FilterMode filterMode() const { return filter_; }
    void SetFilterMode(FilterMode f);

    // Origin bottom-left; out-of-range reads give clear, writes do nothing.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);
    // Sends changed pixels to the renderer at the next draw.
    void Apply();
    // Names what a draw of this texture shows: unique to this texture and
    // changed by Apply, ReplaceSurface and a new filter mode (never reused,
    // even by a later texture at the same address).
    uint64_t stamp() const { return stamp_; }

    // Whether the pixels are in memory now (they are decoded again when needed).
    bool pixelsInMemory() const { return surface_ != nullptr; }
    // Frees the pixels now when they can be decoded again; whether it did.
    bool ReleasePixels();
    // The scaled copies kept for the renderer.
    size_t scaledCopies() const { return scaled_.size(); }
    // The renderer's copies: the full-size one and the scaled ones.
    size_t rendererCopies() const { return (gpu_ ? 1 : 0) + scaled_.size(); }

    // Render internals: the pixels (decoded again if they were freed), and the
    // renderer's copy for a renderer generation (see RenderSystem), made or
    // refreshed on demand. Writing into the surface is for textures made in
    // memory (Create, ReplaceSurface); a texture read from an image may free
    // such writes, so it is changed through SetPixel.
    SDL_Surface* surface() const;
    SDL_Texture* Upload(SDL_Renderer* renderer, uint64_t generation);
    // A renderer copy of the pixel rect (x, y from the top-left) scaled to
    // width x height, made once and kept while it is used; null when the
    // copy would be too large.
    SDL_Texture* UploadScaled(SDL_Renderer* renderer, uint64_t generation, int x, int y, int w,
                              int h, int width, int height);
    // Every pixel of the rect (from the top-left) is fully opaque.
    bool IsOpaque(int x, int y, int w, int h);
    // Replaces the pixels (the glyph atlas grows this way).
    void ReplaceSurface(SDL_Surface* surface);

    // The encoded image the pixels come from; the loaders set it.
    void SetSource(std::shared_ptr<const std::string> encoded);
    // Makes the texture's pixels again (an RGBA surface of the same size,
    // owned by the caller) after they were freed; for pixels made in memory.
    void SetRestore(std::function<SDL_Surface*()> restore);

    // A recorded frame shows this texture (the renderer marks every frame's
    // textures, drawn or only kept on screen).
    void MarkShown();
    // Something live is drawn with it but lay off the screen or outside its
    // clip this frame (a picture the map loaded ahead of the scroll): it may
    // be on screen in the next one, so what drawing it needs stays, its
    // renderer copies as if shown, and its pixels while it has no copy.
    void MarkNearby();

    // Frees what textures of the live runtime no longer need: pixels unused
    // for a while, renderer copies no frame showed for a while, and scaled
    // copies that newer draws of the same texture replaced. The runtime
    // calls it after every frame; it counts frames, and looks over the
    // textures every few.
    static void Upkeep();

private:
    mutable SDL_Surface* surface_ = nullptr;
    int width_ = 0, height_ = 0;
    std::string name_;
    std::shared_ptr<const std::string> encoded_;
    std::function<SDL_Surface*()> restore_;
    // Changed by SetPixel: the encoded image no longer matches the pixels.
    bool changed_ = false;
    // Upkeep clock values: the last read of the pixels, the last draw.
    mutable uint64_t pixelsUsed_ = 0;
    uint64_t drawn_ = 0;
    uint64_t shown_ = 0;
    SDL_Surface* Pixels() const;
    FilterMode filter_ = FilterMode::Bilinear;
    void DropCopies();
    size_t CopyBytes() const;
    // A renderer copy, plain or scaled, exists for renderer generation live.
    bool HasCopyFor(uint64_t live) const {
        return gpuGeneration_ == live && (gpu_ || !scaled_.empty());
    }
    // Forgets copies of an earlier renderer and brings the ones of this
    // renderer up to date with the pixels after Apply.
    void Sync(uint64_t generation);
    SDL_Texture* gpu_ = nullptr;
    uint64_t gpuGeneration_ = 0;
    bool dirty_ = false;
    uint64_t stamp_;
    struct Scaled {
        int x, y, w, h, width, height;
        SDL_Texture* texture;
        uint64_t lastUse;
        uint64_t drawn;  // upkeep clock
    };
    std::vector<Scaled> scaled_;
    uint64_t uses_ = 0;
    struct Opacity {
        int x, y, w, h;
        bool opaque;
    };
    std::vector<Opacity> opacity_;
};

class Sprite {
public:
    // rect in texture pixels (origin bottom-left); an empty rect is the whole texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect = {},
                                          Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100,
                                          Vector4 border = {});

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    Rect rect() const { return rect_; }
    Rect textureRect() const { return rect_; }
    // Pivot in fractions of the rect.
    Vector2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // Left, bottom, right, top, in pixels.
    Vector4 border() const { return border_; }
    // Size in world units.
    Vector2 size() const { return {rect_.width / pixelsPerUnit_, rect_.height / pixelsPerUnit_}; }
    // The rect in texture coordinates (0..1, origin bottom-left).
    Rect uv() const;

private:
    Sprite() = default;
    std::string name_;
    std::shared_ptr<Texture> texture_;
    Rect rect_;
    Vector2 pivot_{0.5f, 0.5f};
    float pixelsPerUnit_ = 100;
    Vector4 border_;
};

namespace render_detail {
// The generation of the open renderer, 0 when none is open. Textures free
// their renderer copies only while it is the one that made them.
uint64_t& LiveRendererGeneration();
uint64_t NextRendererGeneration();
}  // namespace render_detail

}  // namespace ge
