#include "gameengine/canvas/image.h"

#include <algorithm>
#include <cmath>

#include "gameengine/assets/properties.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/render/resource_fields.h"
#include "gameengine/render/texture.h"

namespace ge {
namespace {

Vector2 UvAt(const Rect& r, const Rect& uv, Vector2 p) {
    float fx = r.width != 0 ? (p.x - r.x) / r.width : 0;
    float fy = r.height != 0 ? (p.y - r.y) / r.height : 0;
    return {uv.x + uv.width * fx, uv.y + uv.height * fy};
}

void Quad(VertexHelper& vh, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
          float v1, Color c) {
    UIVertex q[4] = {{Vector3(x0, y0, 0), c, Vector2(u0, v0)},
                     {Vector3(x0, y1, 0), c, Vector2(u0, v1)},
                     {Vector3(x1, y1, 0), c, Vector2(u1, v1)},
                     {Vector3(x1, y0, 0), c, Vector2(u1, v0)}};
    vh.AddUIVertexQuad(q);
}

// Where a ray from c (inside or on the rect) leaves the rect.
Vector2 Exit(const Rect& r, Vector2 c, float deg) {
    float a = deg * Mathf::Deg2Rad;
    float dx = std::cos(a), dy = std::sin(a);
    if (std::fabs(dx) < 1e-6f)
        dx = 0;
    if (std::fabs(dy) < 1e-6f)
        dy = 0;
    float tx = dx > 0 ? (r.xMax() - c.x) / dx : dx < 0 ? (r.xMin() - c.x) / dx : 1e30f;
    float ty = dy > 0 ? (r.yMax() - c.y) / dy : dy < 0 ? (r.yMin() - c.y) / dy : 1e30f;
    float t = std::max(0.0f, std::min(tx, ty));
    return {c.x + dx * t, c.y + dy * t};
}

float Wrap360(float d) {
    d = std::fmod(d, 360.0f);
    return d < 0 ? d + 360.0f : d;
}

// A fan from c sweeping `sweep` degrees (negative: clockwise) from `start`.
void Fan(VertexHelper& vh, const Rect& r, const Rect& uv, Vector2 c, float start, float sweep,
         Color col) {
    if (std::fabs(sweep) < 1e-4f)
        return;
    std::vector<std::pair<float, Vector2>> pts;
    pts.push_back({0.0f, Exit(r, c, start)});
    Vector2 corners[4] = {
        {r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    for (Vector2 k : corners) {
        Vector2 d = k - c;
        if (d.sqrMagnitude() < 1e-8f)
            continue;
        float ang = std::atan2(d.y, d.x) * Mathf::Rad2Deg;
        float off = sweep < 0 ? Wrap360(start - ang) : Wrap360(ang - start);
        if (off > 1e-3f && off < std::fabs(sweep) - 1e-3f)
            pts.push_back({off, k});
    }
    pts.push_back({std::fabs(sweep), Exit(r, c, start + sweep)});
    std::sort(pts.begin(), pts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    int center = vh.currentVertCount();
    vh.AddVert(Vector3(c.x, c.y, 0), col, UvAt(r, uv, c));
    for (auto& [off, p] : pts)
        vh.AddVert(Vector3(p.x, p.y, 0), col, UvAt(r, uv, p));
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        vh.AddTriangle(center, center + 1 + static_cast<int>(i), center + 2 + static_cast<int>(i));
}

}  // namespace

void Image::SetSprite(std::shared_ptr<Sprite> s) {
    if (s == sprite_)
        return;
    sprite_ = std::move(s);
    SetAllDirty();
}

void Image::SetOverrideSprite(std::shared_ptr<Sprite> s) {
    if (s == overrideSprite_)
        return;
    overrideSprite_ = std::move(s);
    SetAllDirty();
}

#define GE_IMAGE_SETTER(Name, Type, member) \
    void Image::Name(Type v) {              \
        if (member == v)                    \
            return;                         \
        member = v;                         \
        SetVerticesDirty();                 \
    }
GE_IMAGE_SETTER(SetType, Type, type_)
GE_IMAGE_SETTER(SetPreserveAspect, bool, preserveAspect_)
GE_IMAGE_SETTER(SetFillCenter, bool, fillCenter_)
GE_IMAGE_SETTER(SetFillMethod, FillMethod, fillMethod_)
GE_IMAGE_SETTER(SetFillClockwise, bool, fillClockwise_)
GE_IMAGE_SETTER(SetFillOrigin, int, fillOrigin_)
#undef GE_IMAGE_SETTER

void Image::SetFillAmount(float v) {
    v = Mathf::Clamp01(v);
    if (v == fillAmount_)
        return;
    fillAmount_ = v;
    SetVerticesDirty();
}

void Image::SetPixelsPerUnitMultiplier(float v) {
    ppuMultiplier_ = std::max(0.01f, v);
    SetAllDirty();
}

float Image::pixelsPerUnit() const {
    const auto& s = overrideSprite();
    float spritePpu = s ? s->pixelsPerUnit() : 100;
    Canvas* c = canvas();
    float ref = c ? c->referencePixelsPerUnit() : 100;
    return spritePpu / ref * ppuMultiplier_;
}

bool Image::hasBorder() const {
    const auto& s = overrideSprite();
    if (!s)
        return false;
    Vector4 b = s->border();
    return b.x > 0 || b.y > 0 || b.z > 0 || b.w > 0;
}

const std::shared_ptr<Texture>& Image::mainTexture() const {
    const auto& s = overrideSprite();
    return s ? s->texture() : NoTexture();
}

void Image::SetNativeSize() {
    const auto& s = overrideSprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt)
        return;
    float ppu = pixelsPerUnit();
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({s->rect().width / ppu, s->rect().height / ppu});
    SetAllDirty();
}

float Image::preferredWidth() const {
    const auto& s = overrideSprite();
    return s ? s->rect().width / pixelsPerUnit() : 0;
}

float Image::preferredHeight() const {
    const auto& s = overrideSprite();
    return s ? s->rect().height / pixelsPerUnit() : 0;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    RectTransform* rt = rectTransform();
    if (!rt)
        return;
    Rect r = rt->rect();
    if (!overrideSprite()) {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    switch (type_) {
        case Type::Sliced:
        case Type::Tiled:
            if (hasBorder()) {
                Sliced(vh, r);
                return;
            }
            Simple(vh, r);
            return;
        case Type::Filled:
            Filled(vh, r);
            return;
        default:
            Simple(vh, r);
    }
}

void Image::Simple(VertexHelper& vh, const Rect& rect) {
    Rect r = rect;
    const auto& s = overrideSprite();
    Rect uv = s->uv();
    if (preserveAspect_ && s->rect().height > 0 && r.height > 0) {
        float aspect = s->rect().width / s->rect().height;
        Vector2 piv = rectTransform()->pivot();
        if (r.width / r.height > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) * piv.x;
            r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) * piv.y;
            r.height = h;
        }
    }
    Quad(vh, r.xMin(), r.yMin(), r.xMax(), r.yMax(), uv.xMin(), uv.yMin(), uv.xMax(), uv.yMax(),
         color());
}

void Image::Sliced(VertexHelper& vh, const Rect& r) {
    const auto& s = overrideSprite();
    Rect uv = s->uv();
    Vector4 b = s->border();  // left, bottom, right, top in pixels
    float ppu = pixelsPerUnit();
    float l = b.x / ppu, bo = b.y / ppu, ri = b.z / ppu, t = b.w / ppu;
    // Borders wider than the rect shrink together.
    if (l + ri > r.width && l + ri > 0) {
        float k = r.width / (l + ri);
        l *= k;
        ri *= k;
    }
    if (bo + t > r.height && bo + t > 0) {
        float k = r.height / (bo + t);
        bo *= k;
        t *= k;
    }
    float tw = static_cast<float>(s->texture()->width());
    float th = static_cast<float>(s->texture()->height());
    float xs[4] = {r.xMin(), r.xMin() + l, r.xMax() - ri, r.xMax()};
    float ys[4] = {r.yMin(), r.yMin() + bo, r.yMax() - t, r.yMax()};
    float us[4] = {uv.xMin(), uv.xMin() + b.x / tw, uv.xMax() - b.z / tw, uv.xMax()};
    float vs[4] = {uv.yMin(), uv.yMin() + b.y / th, uv.yMax() - b.w / th, uv.yMax()};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            if (x == 1 && y == 1 && !fillCenter_)
                continue;
            if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0)
                continue;
            Quad(vh, xs[x], ys[y], xs[x + 1], ys[y + 1], us[x], vs[y], us[x + 1], vs[y + 1],
                 color());
        }
    }
}

void Image::Filled(VertexHelper& vh, const Rect& r) {
    const auto& s = overrideSprite();
    Rect uv = s->uv();
    float f = fillAmount_;
    if (f <= 0)
        return;
    switch (fillMethod_) {
        case FillMethod::Horizontal: {
            float w = r.width * f, uw = uv.width * f;
            if (fillOrigin_ == 1)
                Quad(vh, r.xMax() - w, r.yMin(), r.xMax(), r.yMax(), uv.xMax() - uw, uv.yMin(),
                     uv.xMax(), uv.yMax(), color());
            else
                Quad(vh, r.xMin(), r.yMin(), r.xMin() + w, r.yMax(), uv.xMin(), uv.yMin(),
                     uv.xMin() + uw, uv.yMax(), color());
            return;
        }
        case FillMethod::Vertical: {
            float h = r.height * f, vh2 = uv.height * f;
            if (fillOrigin_ == 1)
                Quad(vh, r.xMin(), r.yMax() - h, r.xMax(), r.yMax(), uv.xMin(), uv.yMax() - vh2,
                     uv.xMax(), uv.yMax(), color());
            else
                Quad(vh, r.xMin(), r.yMin(), r.xMax(), r.yMin() + h, uv.xMin(), uv.yMin(),
                     uv.xMax(), uv.yMin() + vh2, color());
            return;
        }
        default:
            break;
    }
    int o = ((fillOrigin_ % 4) + 4) % 4;
    Vector2 c;
    float start, range;
    if (fillMethod_ == FillMethod::Radial90) {
        Vector2 corners[4] = {
            {r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
        c = corners[o];
        range = 90;
        start = fillClockwise_ ? 90.0f - 90.0f * o : -90.0f * o;
    } else if (fillMethod_ == FillMethod::Radial180) {
        Vector2 mids[4] = {{r.center().x, r.yMin()},
                           {r.xMin(), r.center().y},
                           {r.center().x, r.yMax()},
                           {r.xMax(), r.center().y}};
        c = mids[o];
        range = 180;
        start = fillClockwise_ ? 180.0f - 90.0f * o : -90.0f * o;
    } else {
        c = r.center();
        range = 360;
        start = -90.0f + 90.0f * o;
    }
    float sweep = range * f * (fillClockwise_ ? -1.0f : 1.0f);
    Fan(vh, r, uv, c, start, sweep, color());
}

// ---- raw image

void RawImage::SetTexture(std::shared_ptr<Texture> t) {
    if (t == texture_)
        return;
    texture_ = std::move(t);
    SetVerticesDirty();
}

void RawImage::SetUvRect(Rect r) {
    if (r == uvRect_)
        return;
    uvRect_ = r;
    SetVerticesDirty();
}

void RawImage::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!texture_ || !rt)
        return;
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({texture_->width() * uvRect_.width, texture_->height() * uvRect_.height});
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    RectTransform* rt = rectTransform();
    if (!rt)
        return;
    Rect r = rt->rect();
    Quad(vh, r.xMin(), r.yMin(), r.xMax(), r.yMax(), uvRect_.xMin(), uvRect_.yMin(), uvRect_.xMax(),
         uvRect_.yMax(), color());
}

// A rect in templates: "x y width height".
template <>
struct FieldTraits<Rect> {
    static void Read(Rect& v, const pugi::xml_node& n, LoadContext& ctx) {
        float f[4];
        int c;
        if (!detail::ParseFloats(detail::FieldText(n), f, 4, 4, c))
            GE_FIELD_FAIL(ctx, n, "'x y width height'");
        v = {f[0], f[1], f[2], f[3]};
    }
};

}  // namespace ge

GE_PROPERTIES(ge::Image, "ge.Image")
    .Base<ge::MaskableGraphic>()
    .Field(ge::AssetField<ge::Image>("sprite", &ge::ResolveSprite, &ge::Image::sprite,
                                     &ge::Image::SetSprite))
    .Property<ge::Image::Type>("type", &ge::Image::type, &ge::Image::SetType)
    .Property<bool>("preserveAspect", &ge::Image::preserveAspect, &ge::Image::SetPreserveAspect)
    .Property<bool>("fillCenter", &ge::Image::fillCenter, &ge::Image::SetFillCenter)
    .Property<ge::Image::FillMethod>("fillMethod", &ge::Image::fillMethod,
                                     &ge::Image::SetFillMethod)
    .Property<float>("fillAmount", &ge::Image::fillAmount, &ge::Image::SetFillAmount)
    .Property<bool>("fillClockwise", &ge::Image::fillClockwise, &ge::Image::SetFillClockwise)
    .Property<int>("fillOrigin", &ge::Image::fillOrigin, &ge::Image::SetFillOrigin)
    .Property<float>("pixelsPerUnitMultiplier", &ge::Image::pixelsPerUnitMultiplier,
                     &ge::Image::SetPixelsPerUnitMultiplier);

GE_PROPERTIES(ge::RawImage, "ge.RawImage")
    .Base<ge::MaskableGraphic>()
    .Field(ge::AssetField<ge::RawImage>("texture", &ge::ResolveTexture, &ge::RawImage::texture,
                                        &ge::RawImage::SetTexture))
    .Property<ge::Rect>("uvRect", &ge::RawImage::uvRect, &ge::RawImage::SetUvRect);
