#include "gameengine/render/draw_list.h"

#include <algorithm>
#include <cmath>

#include "gameengine/render/texture.h"

namespace ge {

SDL_Rect DrawList::ToTarget(const Rect& s) const {
    int x0 = static_cast<int>(std::lround(s.x));
    int x1 = static_cast<int>(std::lround(s.xMax()));
    int y0 = static_cast<int>(std::lround(height_ - s.yMax()));
    int y1 = static_cast<int>(std::lround(height_ - s.y));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

bool DrawList::AddMesh(const VertexHelper& mesh, const Matrix4x4& m, Color tint, Texture* texture,
                       const Rect& clip) {
    const auto& verts = mesh.vertices();
    const auto& idx = mesh.indices();
    if (verts.empty() || idx.empty())
        return false;
    scratch_.resize(verts.size());
    float bx0 = 1e30f, by0 = 1e30f, bx1 = -1e30f, by1 = -1e30f;
    for (size_t i = 0; i < verts.size(); ++i) {
        const UIVertex& v = verts[i];
        Vector3 p = m.MultiplyPoint(v.position);
        SDL_Vertex& o = scratch_[i];
        o.position = {p.x, p.y};
        o.color = {Byte(v.color.r * tint.r), Byte(v.color.g * tint.g), Byte(v.color.b * tint.b),
                   Byte(v.color.a * tint.a)};
        o.tex_coord = {v.uv0.x, 1.0f - v.uv0.y};
        bx0 = std::min(bx0, p.x);
        by0 = std::min(by0, p.y);
        bx1 = std::max(bx1, p.x);
        by1 = std::max(by1, p.y);
    }
    float cx0 = clip.x, cx1 = clip.xMax();
    float cy0 = height_ - clip.yMax(), cy1 = height_ - clip.y;
    if (bx1 <= cx0 || bx0 >= cx1 || by1 <= cy0 || by0 >= cy1)
        return false;
    // A mesh wholly inside its clip needs none, and batches with its neighbours.
    bool inside = bx0 >= cx0 && bx1 <= cx1 && by0 >= cy0 && by1 <= cy1;
    SDL_Rect rect = inside ? SDL_Rect{} : ToTarget(clip);
    SDL_Texture* tex = texture ? texture->Upload(renderer_, generation_) : nullptr;
    if (texture && !tex)
        return false;
    bool sameClip = inside ? !clipped_
                           : (clipped_ && rect.x == clip_.x && rect.y == clip_.y &&
                              rect.w == clip_.w && rect.h == clip_.h);
    if (tex != texture_ || !sameClip) {
        Flush();
        texture_ = tex;
        clipped_ = !inside;
        clip_ = rect;
    }
    int base = static_cast<int>(verts_.size());
    verts_.insert(verts_.end(), scratch_.begin(), scratch_.end());
    for (int i : idx)
        indices_.push_back(base + i);
    return true;
}

void DrawList::Flush() {
    if (indices_.empty())
        return;
    SDL_RenderSetClipRect(renderer_, clipped_ ? &clip_ : nullptr);
    SDL_RenderGeometry(renderer_, texture_, verts_.data(), static_cast<int>(verts_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(indices_.size() / 3);
    verts_.clear();
    indices_.clear();
}

}  // namespace ge
