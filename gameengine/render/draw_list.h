#pragma once
// Batches triangles for SDL_RenderGeometry: consecutive meshes with the same
// texture and clip rectangle go out in one call. Internal to render/.

#include <SDL.h>

#include <vector>

#include "gameengine/core/math.h"
#include "gameengine/render/render_system.h"
#include "gameengine/render/vertex_helper.h"

namespace ge {

class Texture;

class DrawList {
public:
    DrawList(SDL_Renderer* renderer, uint64_t generation, int targetHeight, RenderStats& stats)
        : renderer_(renderer), generation_(generation), height_(targetHeight), stats_(stats) {}
    ~DrawList() { Flush(); }
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    static uint8_t Byte(float v) { return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); }
    // A screen rect (pixels, y up) as target pixels (y down).
    SDL_Rect ToTarget(const Rect& screen) const;

    // m maps the mesh's local space to target pixels. Vertex colours are
    // multiplied by tint. Returns false (and draws nothing) when the mesh
    // lies outside clip, a screen rect.
    bool AddMesh(const VertexHelper& mesh, const Matrix4x4& m, Color tint, Texture* texture,
                 const Rect& clip);
    void Flush();
    // Someone else changed the renderer's clip rect.
    void ForgetClip() { rendererClipKnown_ = false; }

private:
    // Draws quad q of the mesh (4 vertices from `first`, already projected
    // into scratch_) as a rectangle copy or fill when it is one; false when
    // it is not axis-aligned and must go out as triangles.
    bool DrawRect(int first, const VertexHelper& mesh, Texture* texture, bool inside,
                  const SDL_Rect& clip);
    void SetClip(bool clipped, const SDL_Rect& clip);
    void AddTriangles(int firstQuad, int endQuad, SDL_Texture* texture, bool inside,
                      const SDL_Rect& clip);
    SDL_Renderer* renderer_;
    uint64_t generation_;
    int height_;
    RenderStats& stats_;
    std::vector<SDL_Vertex> verts_;
    std::vector<int> indices_;
    std::vector<SDL_Vertex> scratch_;
    SDL_Texture* texture_ = nullptr;
    SDL_Rect clip_{};
    bool clipped_ = false;
    // The clip rect the renderer has now.
    bool rendererClipped_ = false;
    SDL_Rect rendererClip_{};
    bool rendererClipKnown_ = false;
};

}  // namespace ge
