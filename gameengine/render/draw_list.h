#pragma once
// A frame's drawing as a list of commands (DrawCommands), and the batcher
// that records into it (DrawList). Internal to render/.
//
// The frame is recorded first and issued afterwards, so a frame that would
// draw exactly what the window already shows can be left out: comparing two
// recordings is far cheaper than rasterising one in software.

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "gameengine/core/math.h"
#include "gameengine/render/render_system.h"
#include "gameengine/render/vertex_helper.h"

namespace ge {

class Texture;

struct DrawCommand {
    enum class Kind : uint8_t { Clear, Fill, Copy, Geometry };
    Kind kind = Kind::Clear;
    // Fill: replace the pixels instead of blending over them.
    bool opaque = false;
    // Copy: a copy of the texture at the drawn size is wanted (scaling while
    // blending is the software renderer's slowest path).
    bool scaled = false;
    bool clipped = false;
    SDL_Rect clip{};  // target pixels, when clipped
    SDL_Color color{};
    SDL_Rect src{};  // copy: texture pixels from the top-left
    SDL_Rect dst{};  // fill and copy: target pixels
    // The target pixels the command can change (within its clip), set by
    // Seal; empty when it changes none.
    SDL_Rect bounds{};
    // Copy and geometry (null: untextured geometry). Only valid while the
    // frame that recorded it is being issued; comparisons use the stamp.
    Texture* texture = nullptr;
    uint64_t stamp = 0;
    int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
};

// Where two frames' pictures can differ: a few target rects, or the whole
// target.
struct Damage {
    bool whole = false;
    std::vector<SDL_Rect> rects;

    bool empty() const { return !whole && rects.empty(); }
    void Clear() {
        whole = false;
        rects.clear();
    }
    // Adds a rect, merging it with the rects it overlaps or touches; keeps
    // at most kMaxRects by merging the pair that grows least.
    void Add(const SDL_Rect& r);
    void Add(const Damage& other);
    // The pixels covered (rects overlap nowhere after Add's merging, so
    // this is their sum).
    int64_t Area() const;
    static constexpr size_t kMaxRects = 8;
};

class DrawCommands {
public:
    void Clear();
    bool empty() const { return commands_.empty(); }
    size_t size() const { return commands_.size(); }
    const std::vector<DrawCommand>& commands() const { return commands_; }

    void Add(const DrawCommand& c) { commands_.push_back(c); }
    void Add(const DrawCommand* first, const DrawCommand* end) {
        commands_.insert(commands_.end(), first, end);
    }
    // Geometry: vertices and indices (into those vertices).
    void AddGeometry(const DrawCommand& c, const std::vector<SDL_Vertex>& vertices,
                     const std::vector<int>& indices);
    // Takes each texture's content stamp and each command's bounds on a
    // target of width x height; call when recording is done, since drawing
    // text can still add glyphs to an atlas earlier commands use.
    void Seal(int width, int height);

    // The same picture: the same operations, in order, on the same texture
    // contents.
    bool SameAs(const DrawCommands& other) const;
    // Adds to out the target pixels where this picture and other (both
    // sealed for the same target) can differ: the bounds of the commands
    // that are not matched, in order, by an equal command of the other.
    // A pixel outside them is drawn by the same commands in the same order
    // in both frames, so it comes out the same.
    void DamageAgainst(const DrawCommands& other, Damage& out) const;
    // Issues the commands on renderer; the textures' renderer copies are
    // made (or refreshed) for its generation on the way. With a region only
    // the pixels inside it are drawn (what lies outside is kept), and
    // commands that cannot reach it are left out.
    void Execute(SDL_Renderer* renderer, uint64_t generation,
                 const SDL_Rect* region = nullptr) const;

private:
    bool SameCommand(size_t i, const DrawCommands& other, size_t j) const;
    std::vector<DrawCommand> commands_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

class DrawList {
public:
    DrawList(DrawCommands& out, int targetHeight, RenderStats& stats)
        : out_(out), height_(targetHeight), stats_(stats) {}
    ~DrawList() { Flush(); }
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    static uint8_t Byte(float v) { return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); }
    // A screen rect (pixels, y up) as target pixels (y down).
    SDL_Rect ToTarget(const Rect& screen) const;

    // m maps the mesh's local space to target pixels. Vertex colours are
    // multiplied by tint. Returns false (and draws nothing) when the mesh
    // lies outside clip, a screen rect. With a recording, what the mesh
    // makes is kept there, and put in again as it is while the mesh and
    // the way it is drawn stay the same.
    bool AddMesh(const VertexHelper& mesh, const Matrix4x4& m, Color tint, Texture* texture,
                 const Rect& clip, MeshRecording* recording = nullptr);
    // The whole target in one colour.
    void ClearAll(SDL_Color color);
    // Replaces the pixels of rect (target pixels), unclipped.
    void FillOpaque(const SDL_Rect& rect, SDL_Color color);
    void Flush();

private:
    // Records the quad of the mesh at vertex `first` (its corners projected
    // into v) as a rectangle copy or fill when it is one; false when it is
    // not axis-aligned and must go out as triangles.
    bool DrawRect(const SDL_Vertex* v, int first, const VertexHelper& mesh, Texture* texture,
                  bool inside, const SDL_Rect& clip);
    // Quads [firstQuad, endQuad) of the projected vertices v as triangles.
    void AddTriangles(const SDL_Vertex* v, int firstQuad, int endQuad, Texture* texture,
                      bool inside, const SDL_Rect& clip);
    // The projected vertices v with the mesh's own triangles.
    void AddMeshTriangles(const std::vector<SDL_Vertex>& v, const VertexHelper& mesh,
                          Texture* texture, bool inside, const SDL_Rect& clip);
    bool Replay(const MeshRecording::State& rec, const VertexHelper& mesh, Texture* texture);
    // A rect command, kept in the recording being made.
    void Record(const DrawCommand& cmd);
    // Starts a new batch unless the pending one has this texture and clip.
    void Batch(Texture* texture, bool inside, const SDL_Rect& clip);
    DrawCommands& out_;
    int height_;
    RenderStats& stats_;
    std::vector<SDL_Vertex> verts_;
    std::vector<int> indices_;
    std::vector<SDL_Vertex> scratch_;
    Texture* texture_ = nullptr;
    SDL_Rect clip_{};
    bool clipped_ = false;
    // The recording AddMesh is making, if any.
    MeshRecording::State* recording_ = nullptr;
};

// What one mesh drawn one way made: its key, then the commands and triangle
// runs in the order AddMesh made them.
struct MeshRecording::State {
    const VertexHelper* mesh = nullptr;
    uint64_t version = 0;
    Matrix4x4 matrix;
    Color tint;
    Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
    Rect clip;
    int targetHeight = 0;

    bool drawn = false;
    bool inside = false;
    SDL_Rect rect{};
    std::vector<SDL_Vertex> vertices;  // projected
    struct Op {
        enum class Kind : uint8_t { Commands, Quads, Mesh };
        Kind kind;
        int first = 0, end = 0;  // Commands: into commands; Quads: quads
    };
    std::vector<Op> ops;
    std::vector<DrawCommand> commands;
};

}  // namespace ge
