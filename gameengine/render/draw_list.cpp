/*
 * Turns meshes into a flat list of drawing commands, finds what changed between two such lists,
 * and issues a list on an SDL renderer. DrawList projects a mesh, sends its upright rectangles out
 * as fills and copies, and gathers the rest as triangles in a pending batch that Flush writes out.
 * Because that batch is held back, whatever writes to the output directly has to flush it first,
 * or the drawing order changes. A MeshRecording keeps what one mesh produced, so an unchanged mesh
 * skips projection and sorting. Once a list is complete, Seal fills in the stamps and bounds that
 * comparing lists, and executing one within a region, depend on.
 */
#include "gameengine/render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gameengine/render/texture.h"

namespace ge {

namespace {

// The pixels between two corners, y down, each edge rounded to the nearest
// pixel line on its own so that rectangles sharing an edge share its pixels;
// the size is negative where the corners are the wrong way round.
SDL_Rect RoundedRect(float left, float top, float right, float bottom) {
    // With edges at 10.4 and 20.6 the rect is x 10, width 11, and a neighbour starting at 20.6
    // begins at pixel 21, so there is neither gap nor overlap. Rounding the width (10.2) instead
    // would leave pixel 20 uncovered.
    int x0 = static_cast<int>(std::lround(left)), y0 = static_cast<int>(std::lround(top));
    return {x0, y0, static_cast<int>(std::lround(right)) - x0,
            static_cast<int>(std::lround(bottom)) - y0};
}

}  // namespace

// Flipping y turns the rect's upper edge into its top row: at height 600, a rect with y 100 and
// yMax 150 covers rows 450 to 500. A rect with its corners the wrong way round comes out with zero
// size, not negative.
SDL_Rect DrawList::ToTarget(const Rect& s) const {
    SDL_Rect r = RoundedRect(s.x, height_ - s.yMax(), s.xMax(), height_ - s.y);
    return {r.x, r.y, std::max(0, r.w), std::max(0, r.h)};
}

// Defined here, where State is a complete type, because destroying the state needs its full
// definition.
MeshRecording::MeshRecording() = default;
MeshRecording::~MeshRecording() = default;

// The recording is not copied: its key names one particular mesh by address. The target drops its
// own as well, and the next AddMesh with it records afresh.
MeshRecording& MeshRecording::operator=(const MeshRecording&) {
    state_.reset();
    return *this;
}

// Created on first use, so an object that is never drawn with a recording carries no state.
MeshRecording::State& MeshRecording::state() {
    if (!state_)
        state_ = std::make_unique<State>();
    return *state_;
}

namespace {

// Stricter than == for floats: 0.0 and -0.0 count as different, while a NaN matches the same NaN
// bits.
template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

// Works in three stages: try the recording, project the vertices while measuring their bounds,
// then either reject the mesh against the clip or emit it quad by quad. The return value says
// whether the mesh met the clip, not whether any pixel was touched; a fully transparent mesh
// inside the clip still returns true.
bool DrawList::AddMesh(const VertexHelper& mesh, const Matrix4x4& m, Color tint, Texture* texture,
                       const Rect& clip, MeshRecording* recording) {
    const auto& verts = mesh.vertices();
    const auto& idx = mesh.indices();
    if (verts.empty() || idx.empty())
        return false;
    MeshRecording::State* rec = nullptr;
    if (recording) {
        rec = &recording->state();
        // Compared bit for bit: a difference that changes nothing costs a
        // recording, never a wrong picture.
        const int tw = texture ? texture->width() : 0, th = texture ? texture->height() : 0;
        // The key must hold everything the output depends on. The mesh is identified by address
        // and version, the texture's size matters because DrawRect turns uv into texture pixels
        // with it, and the target height because it flips the clip. An input added to the drawing
        // has to be added here too.
        if (rec->mesh == &mesh && rec->version == mesh.version() && SameBits(rec->matrix, m) &&
            SameBits(rec->tint, tint) && rec->texture == texture && rec->textureWidth == tw &&
            rec->textureHeight == th && SameBits(rec->clip, clip) && rec->targetHeight == height_)
            return Replay(*rec, mesh, texture);
        // The key is stored before the outcome is known. With drawn left false, a mesh rejected
        // below is remembered as rejected, and Replay repeats that answer without projecting
        // again.
        rec->mesh = &mesh;
        rec->version = mesh.version();
        rec->matrix = m;
        rec->tint = tint;
        rec->texture = texture;
        rec->textureWidth = tw;
        rec->textureHeight = th;
        rec->clip = clip;
        rec->targetHeight = height_;
        rec->drawn = false;
        rec->ops.clear();
        rec->commands.clear();
    }
    // With a recording the projected vertices must outlive this call, since Replay reads them;
    // otherwise one scratch buffer is reused from mesh to mesh.
    std::vector<SDL_Vertex>& projected = rec ? rec->vertices : scratch_;
    projected.resize(verts.size());
    // Starts inside out, so the first vertex sets all four bounds.
    float bx0 = 1e30f, by0 = 1e30f, bx1 = -1e30f, by1 = -1e30f;
    for (size_t i = 0; i < verts.size(); ++i) {
        const UIVertex& v = verts[i];
        Vector3 p = m.MultiplyPoint(v.position);
        SDL_Vertex& o = projected[i];
        o.position = {p.x, p.y};
        o.color = {Byte(v.color.r * tint.r), Byte(v.color.g * tint.g), Byte(v.color.b * tint.b),
                   Byte(v.color.a * tint.a)};
        // v is flipped because the mesh counts it from the bottom and texture rows count from the
        // top.
        o.tex_coord = {v.uv0.x, 1.0f - v.uv0.y};
        bx0 = std::min(bx0, p.x);
        by0 = std::min(by0, p.y);
        bx1 = std::max(bx1, p.x);
        by1 = std::max(by1, p.y);
    }
    // The clip is compared unrounded in target space, so its y range is flipped: yMax gives the
    // upper edge.
    float cx0 = clip.x, cx1 = clip.xMax();
    float cy0 = height_ - clip.yMax(), cy1 = height_ - clip.y;
    // Merely touching the clip's edge counts as outside, as no area is shared.
    if (bx1 <= cx0 || bx0 >= cx1 || by1 <= cy0 || by0 >= cy1) {
        if (texture)
            texture->MarkNearby();
        return false;
    }
    // A mesh wholly inside its clip needs none, and batches with its neighbours.
    bool inside = bx0 >= cx0 && bx1 <= cx1 && by0 >= cy0 && by1 <= cy1;
    // Left zero when no clip is needed, so that commands from meshes under different clips can
    // still compare equal.
    SDL_Rect rect = inside ? SDL_Rect{} : ToTarget(clip);
    if (rec) {
        rec->drawn = true;
        rec->inside = inside;
        rec->rect = rect;
    }
    // From here to the reset at the end, the Add functions and Record also note what they emit.
    // Replay runs with this null, so it does not record itself again.
    recording_ = rec;
    const SDL_Vertex* pv = projected.data();
    // Quads that are screen-aligned rectangles go out as copies and fills,
    // which the software renderer does several times faster than triangles;
    // the rest are batched as triangles. Order is kept.
    const auto& quads = mesh.indices();
    // Four vertices and six indices for each quad: 8 vertices with 12 indices are two quads. This
    // only checks the counts; the index pattern is checked for each quad below.
    bool quadMesh = verts.size() % 4 == 0 && quads.size() == verts.size() / 4 * 6;
    if (quadMesh) {
        int start = -1;  // first quad of the pending triangle run
        auto flushRun = [&](int end) {
            if (start < 0)
                return;
            AddTriangles(pv, start, end, texture, inside, rect);
            start = -1;
        };
        for (int q = 0; q < static_cast<int>(verts.size()) / 4; ++q) {
            const int* ix = &quads[q * 6];
            int b = q * 4;
            // The pattern is 0 1 2, 2 3 0 from the quad's first vertex, so quad 1 must read 4 5 6,
            // 6 7 4. DrawRect relies on it to know which corner is which.
            bool standard = ix[0] == b && ix[1] == b + 1 && ix[2] == b + 2 && ix[3] == b + 2 &&
                            ix[4] == b + 3 && ix[5] == b;
            if (standard) {
                // The run is closed before DrawRect is tried, since a rect command goes straight
                // to the output. If DrawRect declines, quad q opens a new run, and Batch joins
                // both into one batch anyway, so nothing is lost by closing early.
                flushRun(q);  // what came before goes first
                if (DrawRect(pv, b, mesh, texture, inside, rect))
                    continue;
            }
            if (start < 0)
                start = q;
        }
        // Closes a run that reaches the last quad; without it those quads would be dropped.
        flushRun(static_cast<int>(verts.size()) / 4);
    } else {
        AddMeshTriangles(projected, mesh, texture, inside, rect);
    }
    // Later meshes drawn without a recording would otherwise append to this one.
    recording_ = nullptr;
    return true;
}

// Repeats the recorded operations in order. Rect commands are copied as they are, while triangles
// pass through Batch again, because what they can be merged with depends on the neighbours in this
// frame.
bool DrawList::Replay(const MeshRecording::State& rec, const VertexHelper& mesh, Texture* texture) {
    if (!rec.drawn) {
        if (texture)
            texture->MarkNearby();
        return false;
    }
    for (const MeshRecording::State::Op& op : rec.ops) {
        switch (op.kind) {
            case MeshRecording::State::Op::Kind::Commands:
                // Triangles still pending come earlier in the order than these rects.
                Flush();
                out_.Add(rec.commands.data() + op.first, rec.commands.data() + op.end);
                stats_.drawCalls += op.end - op.first;
                break;
            case MeshRecording::State::Op::Kind::Quads:
                AddTriangles(rec.vertices.data(), op.first, op.end, texture, rec.inside, rec.rect);
                break;
            case MeshRecording::State::Op::Kind::Mesh:
                // Indices are read from the mesh, not the recording; the matching version in the
                // key is what makes them fit the stored vertices.
                AddMeshTriangles(rec.vertices, mesh, texture, rec.inside, rec.rect);
                break;
        }
    }
    return true;
}

namespace {
bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
bool SameColor(const SDL_Color& a, const SDL_Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
}  // namespace

// One batch has one texture and one clip state. For an unclipped mesh the rect is ignored, so all
// that matters is that the pending batch is unclipped too.
void DrawList::Batch(Texture* texture, bool inside, const SDL_Rect& clip) {
    bool sameClip = inside ? !clipped_ : (clipped_ && SameRect(clip, clip_));
    if (texture != texture_ || !sameClip) {
        // Has to precede the assignments: Flush labels the pending triangles with the old texture
        // and clip.
        Flush();
        texture_ = texture;
        clipped_ = !inside;
        clip_ = clip;
    }
}

void DrawList::AddTriangles(const SDL_Vertex* v, int firstQuad, int endQuad, Texture* texture,
                            bool inside, const SDL_Rect& rect) {
    if (recording_)
        recording_->ops.push_back({MeshRecording::State::Op::Kind::Quads, firstQuad, endQuad});
    Batch(texture, inside, rect);
    // Offset so that base + q * 4 lands on the quad's copied vertices. With 10 vertices pending
    // and firstQuad 2, base is 2 and quad 2 starts at index 10. It may be negative, but the
    // indices built from it are not.
    int base = static_cast<int>(verts_.size()) - firstQuad * 4;
    verts_.insert(verts_.end(), v + firstQuad * 4, v + endQuad * 4);
    for (int q = firstQuad; q < endQuad; ++q) {
        int b = base + q * 4;
        for (int k : {0, 1, 2, 2, 3, 0})
            indices_.push_back(b + k);
    }
}

void DrawList::AddMeshTriangles(const std::vector<SDL_Vertex>& v, const VertexHelper& mesh,
                                Texture* texture, bool inside, const SDL_Rect& rect) {
    // No range is needed, as this operation covers the whole mesh.
    if (recording_)
        recording_->ops.push_back({MeshRecording::State::Op::Kind::Mesh, 0, 0});
    Batch(texture, inside, rect);
    // The mesh's indices count from its own first vertex, so they are shifted past the vertices
    // already in the batch.
    int base = static_cast<int>(verts_.size());
    verts_.insert(verts_.end(), v.begin(), v.end());
    for (int i : mesh.indices())
        indices_.push_back(base + i);
}

// True means the quad is dealt with, which includes quads that leave nothing to draw; false sends
// it to the triangle path. Positions and colours come from the projected vertices, texture
// coordinates from the mesh itself, where v still points up.
bool DrawList::DrawRect(const SDL_Vertex* projected, int b, const VertexHelper& mesh,
                        Texture* texture, bool inside, const SDL_Rect& clip) {
    const SDL_Vertex* v = projected + b;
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
    // A rect command holds a single colour, so a gradient has to go out as triangles.
    for (int k = 1; k < 4; ++k) {
        if (!SameColor(v[k].color, v[0].color))
            return false;
    }
    SDL_Color c = v[0].color;
    if (c.a == 0)
        return true;
    SDL_Rect dst = RoundedRect(x0, yTop, x1, yBottom);
    // A sliver can round to nothing: edges at 10.1 and 10.4 both become 10.
    if (dst.w <= 0 || dst.h <= 0)
        return true;
    DrawCommand cmd;
    cmd.clipped = !inside;
    cmd.clip = inside ? SDL_Rect{} : clip;
    cmd.color = c;
    if (!texture) {
        cmd.kind = DrawCommand::Kind::Fill;
        // At full alpha blending would give the same pixels, so the fill may replace them
        // outright.
        cmd.opaque = c.a == 255;
        cmd.dst = dst;
        Record(cmd);
        return true;
    }
    // Texture coordinates: u left to right, v bottom to top in the mesh.
    float u0 = src[b].uv0.x, u1 = src[b + 2].uv0.x;
    float vTop = src[b + 1].uv0.y, vBottom = src[b].uv0.y;
    // A copy needs an upright, unmirrored source rect; turned or flipped coordinates are left to
    // the triangles.
    if (std::fabs(src[b + 1].uv0.x - u0) > 1e-6f || std::fabs(src[b + 3].uv0.x - u1) > 1e-6f ||
        std::fabs(src[b + 3].uv0.y - vBottom) > 1e-6f ||
        std::fabs(src[b + 2].uv0.y - vTop) > 1e-6f || !(u1 > u0) || !(vTop > vBottom))
        return false;
    float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
    // For vTop 1, vBottom 0.5 and a texture 64 high, the source is rows 0 to 32.
    SDL_Rect s = RoundedRect(u0 * tw, (1 - vTop) * th, u1 * tw, (1 - vBottom) * th);
    if (s.w <= 0 || s.h <= 0)
        return true;
    // Drawn at the texture's own size give or take rounding (text): keep it
    // unscaled rather than let rounding ask for a scaled copy.
    if (std::fabs((x1 - x0) - s.w) < 0.5f)
        dst.w = s.w;
    // For example, edges at 10.4 and 20.6 round to a height of 11, but the true 10.2 is within
    // half a pixel of a 10 pixel source, so 10 is used.
    if (std::fabs((yBottom - yTop) - s.h) < 0.5f)
        dst.h = s.h;
    cmd.kind = DrawCommand::Kind::Copy;
    // Decided after the sizes are snapped, so text that is off only by rounding stays unscaled.
    cmd.scaled = s.w != dst.w || s.h != dst.h;
    cmd.src = s;
    cmd.dst = dst;
    cmd.texture = texture;
    Record(cmd);
    return true;
}

void DrawList::Record(const DrawCommand& cmd) {
    if (recording_) {
        // Rect commands in a row replay as one run.
        auto& ops = recording_->ops;
        // Index the command is about to get. Three rects in a row become one operation 0 to 3; if
        // triangles follow, the next rect opens a new one, 3 to 4, which keeps the order for
        // Replay.
        const int n = static_cast<int>(recording_->commands.size());
        if (!ops.empty() && ops.back().kind == MeshRecording::State::Op::Kind::Commands &&
            ops.back().end == n)
            ++ops.back().end;
        else
            ops.push_back({MeshRecording::State::Op::Kind::Commands, n, n + 1});
        recording_->commands.push_back(cmd);
    }
    // Pending triangles were added earlier and must be drawn beneath this rect.
    Flush();
    out_.Add(cmd);
    ++stats_.drawCalls;
}

// Goes out after the pending batch, and does not count as a draw call in the statistics.
void DrawList::ClearAll(SDL_Color color) {
    Flush();
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::Clear;
    cmd.color = color;
    out_.Add(cmd);
}

// The colour's alpha is overridden with 255, so the pixels written are opaque whatever the caller
// passes.
void DrawList::FillOpaque(const SDL_Rect& rect, SDL_Color color) {
    Flush();
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::Fill;
    cmd.opaque = true;
    cmd.color = {color.r, color.g, color.b, 255};
    cmd.dst = rect;
    out_.Add(cmd);
}

// Does nothing when no triangles are pending, so it can be called freely before any direct output.
// The destructor calls it too, which means the output and statistics objects must outlive the
// DrawList.
void DrawList::Flush() {
    if (indices_.empty())
        return;
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::Geometry;
    cmd.clipped = clipped_;
    cmd.clip = clipped_ ? clip_ : SDL_Rect{};
    cmd.texture = texture_;
    out_.AddGeometry(cmd, verts_, indices_);
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(indices_.size() / 3);
    verts_.clear();
    indices_.clear();
}

// ---- DrawCommands

void DrawCommands::Clear() {
    // Clearing a vector keeps its storage, so a list refilled each frame soon stops allocating.
    commands_.clear();
    vertices_.clear();
    indices_.clear();
}

// All geometry shares two arrays, and each command keeps its range in them. Indices are stored
// unchanged, relative to the command's first vertex, so equal geometry compares equal wherever it
// sits in the arrays.
void DrawCommands::AddGeometry(const DrawCommand& c, const std::vector<SDL_Vertex>& vertices,
                               const std::vector<int>& indices) {
    DrawCommand g = c;
    g.firstVertex = static_cast<int>(vertices_.size());
    g.vertexCount = static_cast<int>(vertices.size());
    g.firstIndex = static_cast<int>(indices_.size());
    g.indexCount = static_cast<int>(indices.size());
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    indices_.insert(indices_.end(), indices.begin(), indices.end());
    commands_.push_back(g);
}

namespace {

// Inclusive, so a shared edge or corner is enough: spans 0 to 10 and 10 to 20 touch.
bool Touch(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Empty (zero size) when they do not overlap.
SDL_Rect Intersection(const SDL_Rect& a, const SDL_Rect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Widened before multiplying, so large rects do not overflow an int.
int64_t AreaOf(const SDL_Rect& r) {
    return static_cast<int64_t>(r.w) * r.h;
}

}  // namespace

void Damage::Add(const SDL_Rect& in) {
    if (whole || in.w <= 0 || in.h <= 0)
        return;
    SDL_Rect r = in;
    // Touching rects become one, so the stored rects never overlap.
    for (size_t i = 0; i < rects.size();) {
        if (Touch(rects[i], r)) {
            r = Union(rects[i], r);
            rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(i));
            // The grown rect may now reach one that was passed over before, so the search starts
            // again.
            i = 0;
        } else {
            ++i;
        }
    }
    rects.push_back(r);
    if (rects.size() <= kMaxRects)
        return;
    // Finds the pair whose bounding box adds the least uncovered area. Two 10 by 10 rects with a
    // 10 pixel gap side by side cost 300 - 200 = 100. Stored rects do not overlap, so the cost is
    // not negative and -1 can mean that no pair has been tried.
    size_t bi = 0, bj = 1;
    int64_t best = -1;
    for (size_t i = 0; i < rects.size(); ++i) {
        for (size_t j = i + 1; j < rects.size(); ++j) {
            int64_t grow = AreaOf(Union(rects[i], rects[j])) - AreaOf(rects[i]) - AreaOf(rects[j]);
            if (best < 0 || grow < best) {
                best = grow;
                bi = i;
                bj = j;
            }
        }
    }
    SDL_Rect merged = Union(rects[bi], rects[bj]);
    // bj is the larger index, so erasing it first leaves bi valid.
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bj));
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bi));
    // Added anew because the merged rect may touch others. Two rects were removed from nine, so
    // this call ends with at most eight and does not merge by cost again.
    Add(merged);
}

void Damage::Add(const Damage& other) {
    if (other.whole) {
        whole = true;
        rects.clear();
        return;
    }
    for (const SDL_Rect& r : other.rects)
        Add(r);
}

// Sums only the rects, so check whole before relying on the number.
int64_t Damage::Area() const {
    int64_t a = 0;
    for (const SDL_Rect& r : rects)
        a += AreaOf(r);
    return a;
}

void DrawCommands::Seal(int width, int height) {
    const SDL_Rect target{0, 0, width, height};
    for (DrawCommand& c : commands_) {
        // Untextured commands get 0, so the stamp can be compared without looking at the texture.
        c.stamp = 0;
        if (c.texture) {
            c.stamp = c.texture->stamp();
            // Recorded, even outside the target: a page scrolled just off
            // the screen keeps its renderer copies.
            c.texture->MarkShown();
        }
        SDL_Rect b = target;  // a clear ignores the clip rect
        if (c.kind == DrawCommand::Kind::Fill || c.kind == DrawCommand::Kind::Copy) {
            b = c.dst;
        } else if (c.kind == DrawCommand::Kind::Geometry) {
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (int i = 0; i < c.vertexCount; ++i) {
                const SDL_FPoint& p = vertices_[static_cast<size_t>(c.firstVertex + i)].position;
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x);
                y1 = std::max(y1, p.y);
            }
            // A pixel of margin: the rasteriser's edge rule may reach the
            // pixel a vertex lies on.
            x0 = std::clamp(x0, -1.0f, width + 1.0f);
            // The clamp also keeps the conversions to int below in range when a vertex lies far
            // off the target.
            x1 = std::clamp(x1, -1.0f, width + 1.0f);
            y0 = std::clamp(y0, -1.0f, height + 1.0f);
            y1 = std::clamp(y1, -1.0f, height + 1.0f);
            // Vertices from x 10.3 to 20.6 give 9 to 22: rounded outwards, then one pixel more on
            // each side.
            int ix0 = static_cast<int>(std::floor(x0)) - 1,
                iy0 = static_cast<int>(std::floor(y0)) - 1;
            int ix1 = static_cast<int>(std::ceil(x1)) + 1,
                iy1 = static_cast<int>(std::ceil(y1)) + 1;
            b = c.vertexCount > 0 ? SDL_Rect{ix0, iy0, ix1 - ix0, iy1 - iy0} : SDL_Rect{};
        }
        if (c.clipped && c.kind != DrawCommand::Kind::Clear)
            b = Intersection(b, c.clip);
        // A command that cannot reach the target ends up with empty bounds, which Damage::Add
        // ignores and Execute skips when given a region.
        c.bounds = Intersection(b, target);
    }
}

// Positions in the shared arrays are not compared, because a command inserted earlier shifts them
// without changing the picture. The texture is compared by stamp alone.
bool DrawCommands::SameCommand(size_t i, const DrawCommands& o, size_t j) const {
    const DrawCommand& a = commands_[i];
    const DrawCommand& b = o.commands_[j];
    if (a.kind != b.kind || a.opaque != b.opaque || a.scaled != b.scaled ||
        a.clipped != b.clipped || !SameRect(a.clip, b.clip) || !SameColor(a.color, b.color) ||
        !SameRect(a.src, b.src) || !SameRect(a.dst, b.dst) || a.stamp != b.stamp ||
        a.vertexCount != b.vertexCount || a.indexCount != b.indexCount)
        return false;
    if (a.kind != DrawCommand::Kind::Geometry)
        return true;
    // The counts were found equal above, so both ranges have the same length.
    return std::memcmp(vertices_.data() + a.firstVertex, o.vertices_.data() + b.firstVertex,
                       static_cast<size_t>(a.vertexCount) * sizeof(SDL_Vertex)) == 0 &&
           std::equal(indices_.begin() + a.firstIndex,
                      indices_.begin() + a.firstIndex + a.indexCount,
                      o.indices_.begin() + b.firstIndex);
}

void DrawCommands::DamageAgainst(const DrawCommands& o, Damage& out) const {
    const size_t n = commands_.size(), m = o.commands_.size();
    auto differ = [&](size_t i, size_t j) {
        // Both bounds are needed: the old place must be repainted as well as the new one.
        out.Add(commands_[i].bounds);
        out.Add(o.commands_[j].bounds);
    };
    if (n == m) {
        // The usual case (things moved, faded or changed colour): each
        // command against its counterpart.
        for (size_t i = 0; i < n; ++i) {
            if (!SameCommand(i, o, i))
                differ(i, i);
        }
        return;
    }
    // Something appeared or went: match the common head and tail, then the
    // middle by the shortest edit script when it is a few edits.
    size_t head = 0;
    while (head < n && head < m && SameCommand(head, o, head))
        ++head;
    // Limited to what the head left over, so no command is matched twice. With 10 commands against
    // 11, one inserted at position 4, the head is 4, the tail 6, and the middle is 0 against 1.
    size_t tail = 0;
    while (tail < n - head && tail < m - head && SameCommand(n - 1 - tail, o, m - 1 - tail))
        ++tail;
    const int N = static_cast<int>(n - head - tail), M = static_cast<int>(m - head - tail);
    std::vector<bool> matchedA(static_cast<size_t>(N)), matchedB(static_cast<size_t>(M));
    // Limits the search when the frames differ widely. Past it nothing in the middle is matched
    // and all its bounds are added: more to repaint, but still correct.
    constexpr int kMaxEdits = 48;
    const int maxD = std::min(N + M, kMaxEdits);
    // Shifts diagonal k to an index. k runs from -maxD to maxD and its neighbours are read too, so
    // indices go from 0 to 2 * maxD + 2, which is why v has 2 * maxD + 3 entries.
    const int off = maxD + 1;
    std::vector<int> v(static_cast<size_t>(2 * maxD + 3), 0);
    std::vector<std::vector<int>> trace;
    auto eq = [&](int x, int y) {
        return SameCommand(head + static_cast<size_t>(x), o, head + static_cast<size_t>(y));
    };
    int found = -1;
    for (int d = 0; d <= maxD && found < 0; ++d) {
        // Saved before round d changes it, so trace[d] holds the reach after d - 1 edits, just
        // what the walk back needs.
        trace.push_back(v);
        for (int k = -d; k <= d; k += 2) {
            // v holds the furthest x reached on each diagonal k = x - y. Coming from k + 1 skips a
            // command of the other list and leaves x alone; coming from k - 1 skips one of this
            // list. The one that gets further is taken, then equal commands are followed for free.
            int x = (k == -d || (k != d && v[off + k - 1] < v[off + k + 1])) ? v[off + k + 1]
                                                                             : v[off + k - 1] + 1;
            int y = x - k;
            while (x < N && y < M && eq(x, y)) {
                ++x;
                ++y;
            }
            v[off + k] = x;
            if (x >= N && y >= M) {
                found = d;
                break;
            }
        }
    }
    // Walks back from the end, one edit a round, marking the commands on the equal stretches as
    // matched.
    if (found >= 0) {
        int x = N, y = M;
        for (int d = found; d >= 0; --d) {
            const std::vector<int>& pv = trace[static_cast<size_t>(d)];
            int k = x - y;
            int px = 0, py = 0;
            if (d > 0) {
                // Must make the same choice as the forward search, or the path walked back is not
                // the one that was found.
                int pk = (k == -d || (k != d && pv[off + k - 1] < pv[off + k + 1])) ? k + 1 : k - 1;
                px = pv[off + pk];
                py = px - pk;
            }
            while (x > px && y > py) {
                matchedA[static_cast<size_t>(--x)] = true;
                matchedB[static_cast<size_t>(--y)] = true;
            }
            x = px;
            y = py;
        }
    }
    // What stays unmatched was added or removed, and its pixels count in either case.
    for (int i = 0; i < N; ++i) {
        if (!matchedA[static_cast<size_t>(i)])
            out.Add(commands_[head + static_cast<size_t>(i)].bounds);
    }
    for (int j = 0; j < M; ++j) {
        if (!matchedB[static_cast<size_t>(j)])
            out.Add(o.commands_[head + static_cast<size_t>(j)].bounds);
    }
}

// Compares the arrays whole, cheap size checks first, and then the commands including their
// positions in those arrays.
bool DrawCommands::SameAs(const DrawCommands& o) const {
    if (commands_.size() != o.commands_.size() || vertices_.size() != o.vertices_.size() ||
        indices_ != o.indices_)
        return false;
    // Two floats of position, four colour bytes and two floats of texture coordinate leave no
    // padding, whose stray bytes could make equal vertices differ.
    static_assert(sizeof(SDL_Vertex) == 5 * sizeof(float), "vertices compare as bytes");
    if (!vertices_.empty() &&
        std::memcmp(vertices_.data(), o.vertices_.data(), vertices_.size() * sizeof(SDL_Vertex)))
        return false;
    for (size_t i = 0; i < commands_.size(); ++i) {
        const DrawCommand& a = commands_[i];
        const DrawCommand& b = o.commands_[i];
        // The texture pointer is left out: the stamp names its contents, and
        // the last frame's texture may be gone by now.
        if (a.kind != b.kind || a.opaque != b.opaque || a.scaled != b.scaled ||
            a.clipped != b.clipped || !SameRect(a.clip, b.clip) || !SameColor(a.color, b.color) ||
            !SameRect(a.src, b.src) || !SameRect(a.dst, b.dst) || a.stamp != b.stamp ||
            a.firstVertex != b.firstVertex || a.vertexCount != b.vertexCount ||
            a.firstIndex != b.firstIndex || a.indexCount != b.indexCount)
            return false;
    }
    return true;
}

void DrawCommands::Execute(SDL_Renderer* r, uint64_t generation, const SDL_Rect* region) const {
    // Mirrors the clip set on the renderer, so SDL is only called when it changes; the reset below
    // makes the two agree at the start.
    bool clipped = false;
    SDL_Rect clip{};
    SDL_RenderSetClipRect(r, nullptr);
    for (const DrawCommand& c : commands_) {
        bool wantClip = c.clipped;
        SDL_Rect want = c.clip;
        if (region) {
            // Relies on the bounds from Seal. An empty intersection has zero width, so commands
            // with empty bounds are skipped here as well.
            if (Intersection(c.bounds, *region).w == 0)
                continue;
            // For a sealed clipped command this is not empty, since its bounds lie within its clip
            // and were just found to meet the region.
            want = c.clipped && c.kind != DrawCommand::Kind::Clear ? Intersection(c.clip, *region)
                                                                   : *region;
            wantClip = true;
        }
        if (wantClip != clipped || (wantClip && !SameRect(want, clip))) {
            SDL_RenderSetClipRect(r, wantClip ? &want : nullptr);
            clipped = wantClip;
            clip = want;
        }
        switch (c.kind) {
            case DrawCommand::Kind::Clear:
                // With a region the clear is done as a fill, which would otherwise blend a
                // translucent colour.
                SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
                // A clear ignores the clip rect: within a region it is a fill.
                if (region)
                    SDL_RenderFillRect(r, region);
                else
                    SDL_RenderClear(r);
                break;
            case DrawCommand::Kind::Fill:
                SDL_SetRenderDrawBlendMode(r, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderFillRect(r, &c.dst);
                break;
            case DrawCommand::Kind::Copy: {
                SDL_Texture* tex = nullptr;
                SDL_Rect from = c.src;
                if (c.scaled) {
                    tex = c.texture->UploadScaled(r, generation, c.src.x, c.src.y, c.src.w, c.src.h,
                                                  c.dst.w, c.dst.h);
                    // The scaled copy holds only the wanted piece, so it is read from its own
                    // corner. If there is none, the full texture is used below and SDL does the
                    // scaling.
                    from = {0, 0, c.dst.w, c.dst.h};
                }
                if (!tex) {
                    tex = c.texture->Upload(r, generation);
                    from = c.src;
                }
                if (!tex)
                    break;
                // Both the tint and the source pixels must be opaque before blending can be turned
                // off.
                bool opaque =
                    c.color.a == 255 && c.texture->IsOpaque(c.src.x, c.src.y, c.src.w, c.src.h);
                SDL_SetTextureBlendMode(tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                // These settings stay on the texture between draws, so each copy sets them all.
                SDL_SetTextureColorMod(tex, c.color.r, c.color.g, c.color.b);
                SDL_SetTextureAlphaMod(tex, c.color.a);
                SDL_RenderCopy(r, tex, &from, &c.dst);
                break;
            }
            case DrawCommand::Kind::Geometry: {
                SDL_Texture* tex = c.texture ? c.texture->Upload(r, generation) : nullptr;
                // Without its texture the geometry is left out, as passing null would draw it as
                // plain coloured triangles.
                if (c.texture && !tex)
                    break;
                if (tex) {
                    // A rect copy of this texture may have left other modes on it.
                    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
                    SDL_SetTextureColorMod(tex, 255, 255, 255);
                    SDL_SetTextureAlphaMod(tex, 255);
                }
                // The vertex pointer starts at the command's own range, matching the relative
                // indices AddGeometry stored.
                SDL_RenderGeometry(r, tex, vertices_.data() + c.firstVertex, c.vertexCount,
                                   indices_.data() + c.firstIndex, c.indexCount);
                break;
            }
        }
    }
    // Leaves the renderer blending and unclipped, whatever the last command set.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_RenderSetClipRect(r, nullptr);
}

}  // namespace ge
