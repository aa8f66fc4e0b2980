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
        return true;
    // Quads that are screen-aligned rectangles go out as copies and fills,
    // which the software renderer does several times faster than triangles;
    // the rest are batched as triangles. Order is kept.
    const auto& quads = mesh.indices();
    bool quadMesh = verts.size() % 4 == 0 && quads.size() == verts.size() / 4 * 6;
    if (quadMesh) {
        int start = -1;  // first quad of the pending triangle run
        auto flushRun = [&](int end) {
            if (start < 0)
                return;
            AddTriangles(start, end, tex, inside, rect);
            start = -1;
        };
        for (int q = 0; q < static_cast<int>(verts.size()) / 4; ++q) {
            const int* ix = &quads[q * 6];
            int b = q * 4;
            bool standard = ix[0] == b && ix[1] == b + 1 && ix[2] == b + 2 && ix[3] == b + 2 &&
                            ix[4] == b + 3 && ix[5] == b;
            if (standard) {
                flushRun(q);  // what came before goes first
                if (DrawRect(b, mesh, texture, inside, rect))
                    continue;
            }
            if (start < 0)
                start = q;
        }
        flushRun(static_cast<int>(verts.size()) / 4);
        return true;
    }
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

void DrawList::AddTriangles(int firstQuad, int endQuad, SDL_Texture* tex, bool inside,
                            const SDL_Rect& rect) {
    bool sameClip = inside ? !clipped_
                           : (clipped_ && rect.x == clip_.x && rect.y == clip_.y &&
                              rect.w == clip_.w && rect.h == clip_.h);
    if (tex != texture_ || !sameClip) {
        Flush();
        texture_ = tex;
        clipped_ = !inside;
        clip_ = rect;
    }
    int base = static_cast<int>(verts_.size()) - firstQuad * 4;
    verts_.insert(verts_.end(), scratch_.begin() + firstQuad * 4, scratch_.begin() + endQuad * 4);
    for (int q = firstQuad; q < endQuad; ++q) {
        int b = base + q * 4;
        for (int k : {0, 1, 2, 2, 3, 0})
            indices_.push_back(b + k);
    }
}

void DrawList::SetClip(bool clipped, const SDL_Rect& clip) {
    if (rendererClipKnown_ && clipped == rendererClipped_ &&
        (!clipped || (clip.x == rendererClip_.x && clip.y == rendererClip_.y &&
                      clip.w == rendererClip_.w && clip.h == rendererClip_.h)))
        return;
    SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
    rendererClipKnown_ = true;
    rendererClipped_ = clipped;
    rendererClip_ = clip;
}

bool DrawList::DrawRect(int b, const VertexHelper& mesh, Texture* texture, bool inside,
                        const SDL_Rect& clip) {
    const SDL_Vertex* v = &scratch_[b];
    const auto& src = mesh.vertices();
    // Corners bottom-left, top-left, top-right, bottom-right of the mesh; in
    // target pixels the y axis points down.
    constexpr float eps = 1e-3f;
    if (std::fabs(v[0].position.x - v[1].position.x) > eps ||
        std::fabs(v[2].position.x - v[3].position.x) > eps ||
        std::fabs(v[1].position.y - v[2].position.y) > eps ||
        std::fabs(v[0].position.y - v[3].position.y) > eps)
        return false;
    float x0 = v[0].position.x, x1 = v[2].position.x;
    float yTop = v[1].position.y, yBottom = v[0].position.y;
    if (!(x1 > x0) || !(yBottom > yTop))
        return false;  // mirrored or turned: triangles handle it
    for (int k = 1; k < 4; ++k) {
        if (v[k].color.r != v[0].color.r || v[k].color.g != v[0].color.g ||
            v[k].color.b != v[0].color.b || v[k].color.a != v[0].color.a)
            return false;
    }
    SDL_Color c = v[0].color;
    if (c.a == 0)
        return true;
    SDL_Rect dst{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(yTop)), 0, 0};
    dst.w = static_cast<int>(std::lround(x1)) - dst.x;
    dst.h = static_cast<int>(std::lround(yBottom)) - dst.y;
    if (dst.w <= 0 || dst.h <= 0)
        return true;
    Flush();
    SetClip(!inside, clip);
    if (!texture) {
        SDL_SetRenderDrawBlendMode(renderer_,
                                   c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRect(renderer_, &dst);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        ++stats_.drawCalls;
        return true;
    }
    // Texture coordinates: u left to right, v bottom to top in the mesh.
    float u0 = src[b].uv0.x, u1 = src[b + 2].uv0.x;
    float vTop = src[b + 1].uv0.y, vBottom = src[b].uv0.y;
    if (std::fabs(src[b + 1].uv0.x - u0) > 1e-6f || std::fabs(src[b + 3].uv0.x - u1) > 1e-6f ||
        std::fabs(src[b + 3].uv0.y - vBottom) > 1e-6f ||
        std::fabs(src[b + 2].uv0.y - vTop) > 1e-6f || !(u1 > u0) || !(vTop > vBottom))
        return false;
    float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
    SDL_Rect s{static_cast<int>(std::lround(u0 * tw)),
               static_cast<int>(std::lround((1 - vTop) * th)), 0, 0};
    s.w = static_cast<int>(std::lround(u1 * tw)) - s.x;
    s.h = static_cast<int>(std::lround((1 - vBottom) * th)) - s.y;
    if (s.w <= 0 || s.h <= 0)
        return true;
    // Drawn at the texture's own size give or take rounding (text): keep it
    // unscaled rather than let rounding ask for a scaled copy.
    if (std::fabs((x1 - x0) - s.w) < 0.5f)
        dst.w = s.w;
    if (std::fabs((yBottom - yTop) - s.h) < 0.5f)
        dst.h = s.h;
    SDL_Texture* tex;
    SDL_Rect from = s;
    if (s.w == dst.w && s.h == dst.h) {
        tex = texture->Upload(renderer_, generation_);
    } else {
        tex = texture->UploadScaled(renderer_, generation_, s.x, s.y, s.w, s.h, dst.w, dst.h);
        from = {0, 0, dst.w, dst.h};
        if (!tex) {
            tex = texture->Upload(renderer_, generation_);
            from = s;
        }
    }
    if (!tex)
        return true;
    bool opaque = c.a == 255 && texture->IsOpaque(s.x, s.y, s.w, s.h);
    SDL_SetTextureBlendMode(tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    SDL_RenderCopy(renderer_, tex, &from, &dst);
    ++stats_.drawCalls;
    return true;
}

void DrawList::Flush() {
    if (indices_.empty())
        return;
    SetClip(clipped_, clip_);
    if (texture_) {
        // A rect copy of this texture may have left other modes on it.
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(texture_, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture_, 255);
    }
    SDL_RenderGeometry(renderer_, texture_, verts_.data(), static_cast<int>(verts_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(indices_.size() / 3);
    verts_.clear();
    indices_.clear();
}

}  // namespace ge
