/*
 * Draws frames into an SDL window or an offscreen one, and limits or skips the work when little
 * has changed. Frame, run in the runtime's Render phase, has a FrameDrawer collect sprites, meshes
 * and frame layers into the command list next_, compares it with shown_, executes what is needed
 * and swaps the two. With the software renderer the target keeps its pixels, so damage rectangles
 * can suffice and pending_ gathers what the window has yet to show; other renderers redraw whole
 * frames. Draw fills the target without presenting, which Capture and SaveScreenshot build on.
 * Open must come first, and Close undoes it.
 */
#include "gameengine/render/render_system.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gameengine/core/ascii.h"
#include "gameengine/core/component_kinds.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"
#include "gameengine/core/scene.h"
#include "gameengine/core/transform.h"
#include "gameengine/render/camera.h"
#include "gameengine/render/draw_list.h"
#include "gameengine/render/draw_order.h"
#include "gameengine/render/frame_layer.h"
#include "gameengine/render/renderer.h"
#include "gameengine/render/sorting_layer.h"
#include "gameengine/render/text_mesh.h"
#include "gameengine/render/texture.h"
#include "gameengine/render/x11_update.h"

namespace ge {
namespace {

// Events SDL keeps while nobody drains its queue are bounded, so a program
// that never reads input does not grow it without end.
constexpr int kMaxQueuedEvents = 4096;

// By its index, so SDL does not probe the GPU drivers on the way.
SDL_Renderer* SoftwareRenderer(SDL_Window* window) {
    // The software renderer draws into the window's surface; unless told
    // otherwise SDL would back that surface with a GPU texture, loading the
    // OpenGL stack after all.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    int index = -1;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string_view(info.name) == "software")
            index = i;
    }
    return SDL_CreateRenderer(window, index, SDL_RENDERER_SOFTWARE);
}

// The GL_RENDERER string of the current OpenGL context, read through SDL so
// that nothing links against the GL library.
std::string GlRendererString() {
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = get ? get(kGlRenderer) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : "";
}

// World to SDL target pixels (y down) for a camera, or for overlay canvases.
Matrix4x4 TargetFromWorld(const Camera* cam, int targetHeight) {
    Matrix4x4 flip;  // screen (y up) to target (y down)
    // Turns y around: with a target 800 high, screen y 100 becomes 700. Without a camera this is
    // all, since world units there are already screen pixels.
    flip.at(1, 1) = -1;
    flip.at(1, 3) = static_cast<float>(targetHeight);
    if (!cam)
        return flip;
    Transform* t = cam->transform();
    // The camera node's scale is left out, so scaling that node does not zoom the picture.
    Matrix4x4 view = Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one()).inverse();
    Rect pr = cam->pixelRect();
    float halfH = cam->orthographicSize();
    float halfW = halfH * cam->aspect();
    Matrix4x4 ortho;
    // Pixels per world unit: an orthographic size of 5 in a rect 800 pixels high gives 800 / 10 =
    // 80. A zero size gives a scale of 0 instead of dividing by zero.
    ortho.at(0, 0) = halfW > 0 ? pr.width / (2 * halfW) : 0;
    ortho.at(1, 1) = halfH > 0 ? pr.height / (2 * halfH) : 0;
    ortho.at(0, 3) = pr.x + pr.width / 2;
    ortho.at(1, 3) = pr.y + pr.height / 2;
    return flip * ortho * view;
}

}  // namespace

// The renderers found by the last hierarchy walk, kept across frames so that a still hierarchy is
// not walked again. Handles are used because a renderer may be destroyed between walks.
struct RenderSystem::WorldRenderers {
    struct Entry {
        Handle<Renderer> renderer;
        int hierarchy;  // the node's place in the walk, as the canvases number it
    };
    std::vector<Entry> entries;
    // The hierarchy generation the walk was made at; 0: never walked.
    uint64_t hierarchyGeneration = 0;
};

namespace {

// One thing a camera draws; exactly one of renderer and item is set. item points into the frame's
// layerItems, which must not grow while these are in use.
struct WorldItem {
    int layerValue;
    int order;
    int hierarchy;
    Renderer* renderer;     // sprite or mesh renderer
    const FrameItem* item;  // or an item of a frame layer
};

// Meshes of frame layers into the draw list, through the current view.
class LayerSink final : public MeshSink {
public:
    LayerSink(DrawList& list, RenderStats& stats) : list_(list), stats_(stats) {}
    // Must be set before a layer's Draw; FrameDrawer does so for each camera and once more for the
    // items without one.
    Matrix4x4 view;
    void Add(const VertexHelper& mesh, const Matrix4x4& localToWorld, Color tint, Texture* texture,
             const Rect& clip, MeshRecording* recording) override {
        if (list_.AddMesh(mesh, view * localToWorld, tint, texture, clip, recording))
            ++stats_.graphicsDrawn;
        else
            ++stats_.graphicsCulled;
    }
    void Culled() override { ++stats_.graphicsCulled; }

private:
    DrawList& list_;
    RenderStats& stats_;
};

class FrameDrawer {
public:
    FrameDrawer(RenderSystem& rs, Runtime& rt, RenderStats& stats, DrawCommands& out)
        : rs_(rs), rt_(rt), stats_(stats), list_(out, rs.height(), stats) {}

    void Run() {
        list_.ClearAll({0, 0, 0, 255});

        // A walk numbers the nodes as the canvases' order does. The numbers
        // change only with the hierarchy generation, so when it moved both
        // number them again in this frame; a canvas rebuilt for its own
        // reasons (a size changed) numbers them as the last walk did.
        RenderSystem::WorldRenderers& world = rs_.worldRenderers();
        // Read before the layers prepare and stored as read, so that a hierarchy change made while
        // they prepare still differs next frame and causes another walk.
        const uint64_t hierarchy = HierarchyGeneration();
        const bool walk = hierarchy != world.hierarchyGeneration;
        if (walk)
            MarkUiHierarchyChanged();
        std::vector<FrameItem> layerItems;
        for (FrameLayer* layer : rt_.Service<FrameLayers>().all()) {
            layer->PrepareFrame();
            layer->Items(layerItems);
        }
        if (walk) {
            WalkRenderers(world);
            world.hierarchyGeneration = hierarchy;
        }
        CollectRenderers(world);

        full_ = {0, 0, static_cast<float>(rs_.width()), static_cast<float>(rs_.height())};
        for (Camera* cam : Camera::AllCameras(rt_)) {
            Rect viewport = Rect::Overlap(cam->pixelRect(), full_);
            auto flags = cam->clearFlags();
            // Other clear flags leave what earlier cameras drew. A skybox is painted as the plain
            // background colour, and alpha is forced to 255 so the target stays opaque.
            if (flags == CameraClearFlags::SolidColor || flags == CameraClearFlags::Skybox) {
                Color bg = cam->backgroundColor();
                list_.FillOpaque(
                    list_.ToTarget(viewport),
                    {DrawList::Byte(bg.r), DrawList::Byte(bg.g), DrawList::Byte(bg.b), 255});
            }
            std::vector<WorldItem> items;
            for (auto& it : renderers_) {
                int layer = it.renderer->gameObject()->layer();
                // Bit n of the mask stands for layer n: layer 5 is seen by a mask of 0x20, as 0x20
                // >> 5 is 1. Frame-layer items are matched by camera alone.
                if ((cam->cullingMask() >> layer) & 1)
                    items.push_back(it);
            }
            for (const FrameItem& b : layerItems) {
                if (b.camera == cam)
                    items.push_back(
                        {b.sortingLayerValue, b.sortingOrder, b.hierarchyIndex, nullptr, &b});
            }
            // Stable, so items with equal keys keep the order they were pushed in: renderers
            // before layer items, each group in its own order.
            std::stable_sort(items.begin(), items.end(),
                             [](const WorldItem& a, const WorldItem& b) {
                                 if (a.layerValue != b.layerValue)
                                     return a.layerValue < b.layerValue;
                                 if (a.order != b.order)
                                     return a.order < b.order;
                                 return a.hierarchy < b.hierarchy;
                             });
            Matrix4x4 view = TargetFromWorld(cam, rs_.height());
            sink_.view = view;
            for (const WorldItem& it : items) {
                if (it.item)
                    it.item->layer->Draw(it.item->index, cam, viewport, sink_);
                else
                    DrawRenderer(*it.renderer, *cam, view, viewport);
            }
        }
        // Items without a camera come last and use the y flip alone, clipped to the whole target.
        sink_.view = TargetFromWorld(nullptr, rs_.height());
        for (const FrameItem& b : layerItems) {
            if (!b.camera)
                b.layer->Draw(b.index, nullptr, full_, sink_);
        }
        list_.Flush();
    }

private:
    // Numbers active nodes from 0 in depth-first order, parent before children. An inactive node
    // takes no number and hides its whole subtree, and renderers on one node share its number. A
    // node A with children B (inactive) and C gives A 0 and C 1.
    void WalkRenderers(RenderSystem::WorldRenderers& world) {
        world.entries.clear();
        int index = 0;
        auto visit = [&](auto& self, GameObject& g) -> void {
            if (!g.activeInHierarchy())
                return;
            int mine = index++;
            for (auto& c : g.components()) {
                if (!ComponentKinds<Renderer>(*c) || !c->alive())
                    continue;
                auto* rr = static_cast<Renderer*>(c.get());
                // Reset before the enabled test, so a disabled renderer does not stay marked
                // visible.
                rr->SetVisible(false);
                // CollectRenderers does not repeat this test or the active one, so a change to
                // either takes effect with the next walk, once HierarchyGeneration has moved.
                if (rr->enabled())
                    world.entries.push_back({rr, mine});
            }
            for (auto& child : g.children())
                self(self, *child);
        };
        // The count runs on from the active scene, so nodes of the second scene sort after those
        // of the first when layer and order are equal.
        for (Scene* s : {&rt_.activeScene(), &rt_.dontDestroyScene()}) {
            for (GameObject* root : s->GetRootGameObjects())
                visit(visit, *root);
        }
    }

    // The walked renderers with their sorting keys of this frame (those
    // change without a walk).
    void CollectRenderers(const RenderSystem::WorldRenderers& world) {
        for (const auto& e : world.entries) {
            Renderer* rr = e.renderer.get();
            if (!rr)
                continue;
            rr->SetVisible(false);
            renderers_.push_back({SortingLayer::GetLayerValueFromID(rr->sortingLayerID()),
                                  rr->sortingOrder(), e.hierarchy, rr, nullptr});
        }
    }

    // Tries the kinds in turn: a sprite, then a mesh the renderer supplies itself, then a TextMesh
    // on the same node. A renderer with none of them draws nothing.
    void DrawRenderer(Renderer& r, const Camera& cam, const Matrix4x4& view, const Rect& viewport) {
        Matrix4x4 m = view * r.transform()->localToWorldMatrix();
        bool drawn = false;
        Texture* ownTexture = nullptr;
        bool worldSpace = false;
        if (auto* sr = dynamic_cast<SpriteRenderer*>(&r)) {
            drawn = DrawSprite(*sr, m, viewport);
        } else if (const VertexHelper* own = r.DrawMesh(ownTexture, worldSpace)) {
            // A world-space mesh already has its vertices placed, so the view alone applies;
            // otherwise the node's matrix comes in through m.
            drawn =
                list_.AddMesh(*own, worldSpace ? view : m, r.materialColor(), ownTexture, viewport);
        } else if (auto* tm = r.GetComponent<TextMesh>(); tm && tm->isActiveAndEnabled()) {
            // Screen pixels per local unit, so glyphs are built at the size they appear: 80 pixels
            // a unit on a node scaled by 0.5 gives 40. fabs keeps it positive for a node mirrored
            // in y.
            float ppu = cam.pixelsPerUnit() * std::fabs(r.transform()->lossyScale().y);
            std::shared_ptr<Texture> tex;
            const VertexHelper& mesh = tm->BuildMesh(ppu, tex);
            Color mc = r.materialColor();
            drawn = mesh.currentIndexCount() > 0 && list_.AddMesh(mesh, m, mc, tex.get(), viewport);
        }
        // Only ever set to true here: CollectRenderers cleared it for the frame, so a renderer
        // counts as visible if at least one camera drew it.
        if (drawn)
            r.SetVisible(true);
    }

    bool DrawSprite(SpriteRenderer& sr, const Matrix4x4& m, const Rect& viewport) {
        const auto& sprite = sr.sprite();
        if (!sprite)
            return false;
        Vector2 size = sprite->size();
        Vector2 piv = sprite->pivot();
        // The pivot is a fraction of the size and becomes the local origin. A sprite 2 wide with
        // pivot x 0.25 spans -0.5 to 1.5; flipped, it spans 0.5 to -1.5.
        float x0 = -piv.x * size.x, x1 = x0 + size.x;
        float y0 = -piv.y * size.y, y1 = y0 + size.y;
        // Flips mirror about the node's origin (the sprite's pivot).
        if (sr.flipX()) {
            x0 = -x0;
            x1 = -x1;
        }
        if (sr.flipY()) {
            y0 = -y0;
            y1 = -y1;
        }
        Rect uv = sprite->uv();
        Color c = sr.color(), mc = sr.materialColor();
        c = {c.r * mc.r, c.g * mc.g, c.b * mc.b, c.a * mc.a};
        quad_.Clear();
        UIVertex q[4] = {{Vector3(x0, y0, 0), c, Vector2(uv.xMin(), uv.yMin())},
                         {Vector3(x0, y1, 0), c, Vector2(uv.xMin(), uv.yMax())},
                         {Vector3(x1, y1, 0), c, Vector2(uv.xMax(), uv.yMax())},
                         {Vector3(x1, y0, 0), c, Vector2(uv.xMax(), uv.yMin())}};
        quad_.AddUIVertexQuad(q);
        return list_.AddMesh(quad_, m, Color::white(), sprite->texture().get(), viewport);
    }

    RenderSystem& rs_;
    Runtime& rt_;
    RenderStats& stats_;
    DrawList list_;
    LayerSink sink_{list_, stats_};
    Rect full_;
    std::vector<WorldItem> renderers_;
    VertexHelper quad_;
};

}  // namespace

std::optional<RendererChoice> ParseRendererChoice(std::string_view text) {
    std::string t = AsciiLower(text);
    if (t == "software")
        return RendererChoice::Software;
    if (t == "gpu")
        return RendererChoice::Gpu;
    if (t == "auto")
        return RendererChoice::Auto;
    return std::nullopt;
}

// Looked up rather than asked of OpenGL: loading OpenGL to find out is the
// cost this check spares.
bool MachineHasGpuDevice() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
        std::string name = e.path().filename().string();
        if (name.starts_with("renderD") || name.starts_with("card"))
            return true;
    }
    // NVIDIA's own driver may run without DRM nodes.
    return std::filesystem::exists("/dev/nvidia0", ec);
}

bool IsSoftwareGl(std::string_view glRenderer) {
    // The rasterisers' own names, not "LLVM": hardware drivers built on
    // LLVM name it too ("AMD Radeon ... LLVM 15.0.6"). Older Mesa puts them
    // after "Gallium 0.4 on", and layered drivers (zink) in brackets.
    std::string t = AsciiLower(glRenderer);
    for (std::string_view cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (t.find(cpu) != std::string::npos)
            return true;
    }
    return false;
}

Color FrameImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return Color::clear();
    // Rows are stored top first while y counts from the bottom: in an image 800 high, y = 0 reads
    // row 799.
    const uint8_t* p = rgba.data() + (static_cast<size_t>(height - 1 - y) * width + x) * 4;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

RenderSystem::RenderSystem()
    : shown_(std::make_unique<DrawCommands>()),
      next_(std::make_unique<DrawCommands>()),
      world_(std::make_unique<WorldRenderers>()),
      damage_(std::make_unique<Damage>()),
      pending_(std::make_unique<Damage>()) {}

RenderSystem::~RenderSystem() {
    Close();
}

// rt_ is set while the system is open, so this gives null before Open and after Close.
RenderSystem* RenderSystem::Of(Runtime& rt) {
    auto& rs = rt.Service<RenderSystem>();
    return rs.rt_ ? &rs : nullptr;
}

RenderSystem& RenderSystem::Open(Runtime& rt, WindowOptions options) {
    auto& rs = rt.Service<RenderSystem>();
    if (!rs.rt_)
        rs.OpenWith(rt, options);
    return rs;
}

void RenderSystem::OpenWith(Runtime& rt, const WindowOptions& o) {
    bool headless = o.headless;
    if (!headless) {
        // A headless opening earlier in this process leaves both hints overridden, and the driver
        // one would keep a real window from appearing.
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::Warning(std::string("no display (") + SDL_GetError() +
                         "); drawing offscreen instead");
            headless = true;
        }
    }
    if (headless) {
        // The hints are this process's, not the environment's. Without the
        // second, SDL would give the offscreen window a GPU framebuffer
        // (probing GL libraries) instead of drawing into memory.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            throw SystemException(std::string("cannot start SDL's offscreen video: ") +
                                  SDL_GetError());
    }
    // From here on Close owes SDL a matching quit, also when a later step fails.
    videoStarted_ = true;
    headless_ = headless;

    int w = o.width, h = o.height;
    if (w <= 0 || h <= 0) {
        if (headless) {
            w = rt.config().screenWidth;
            h = rt.config().screenHeight;
        } else {
            SDL_Rect usable{0, 0, 1080, 1920};
            SDL_GetDisplayUsableBounds(0, &usable);
            // Shrinks 1080x1920 to at most 90% of the usable area, keeping its shape. With
            // 1920x1040 usable the height decides: 1040 * 0.9 / 1920 = 0.4875, a window of about
            // 526x936.
            float s =
                std::min(1.0f, std::min(usable.h * 0.9f / 1920.0f, usable.w * 0.9f / 1080.0f));
            w = std::max(90, static_cast<int>(1080 * s));
            h = std::max(160, static_cast<int>(1920 * s));
        }
    }
    std::string why = "headless";
    if (headless) {
        window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   w, h, SDL_WINDOW_HIDDEN);
        if (window_)
            renderer_ = SoftwareRenderer(window_);
    } else {
        RendererChoice choice = o.renderer;
        // The environment is consulted only when the options leave the choice open; an explicit
        // choice wins.
        if (const char* env = std::getenv("QL_RENDERER"); choice == RendererChoice::Auto && env) {
            if (auto parsed = ParseRendererChoice(env))
                choice = *parsed;
            else
                Log::Warning(std::string("QL_RENDERER=") + env +
                             " is not software, gpu or auto; choosing by the machine");
        }
        MakeWindowRenderer(choice, o, w, h, why);
    }
    if (!window_) {
        // Copied first, since the SDL calls in Close may replace the error text.
        std::string err = SDL_GetError();
        Close();
        throw SystemException("cannot open the window: " + err);
    }
    if (!renderer_) {
        std::string err = SDL_GetError();
        Close();
        throw SystemException("cannot make a renderer: " + err);
    }
    SDL_RendererInfo info;
    rendererName_ = SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "unknown";
    // SDL's software renderer draws into the window surface, which keeps its pixels from frame to
    // frame. That is what lets Frame repaint only damaged rectangles.
    retained_ = rendererName_ == "software";
    if (!headless && retained_)
        x11_ = X11Update::For(window_);
    generation_ = render_detail::NextRendererGeneration();
    render_detail::LiveRendererGeneration() = generation_;
    rt_ = &rt;
    SyncSize();
    SDL_AddEventWatch(&RenderSystem::EventWatch, this);
    token_ = rt.AddSystem(FramePhase::Render, [this] { Frame(); });
    rt.AtShutdown([this] { Close(); });
    Log::Info(std::string("render: ") + (headless ? "offscreen " : "window ") +
              std::to_string(width_) + "x" + std::to_string(height_) + ", " + rendererName_ +
              " renderer (" + why + ")");
}

// Leaves window_ or renderer_ null on failure, which OpenWith checks; why receives the reason for
// the choice, for the log. The GPU is tried when asked for or when Auto finds a device, and a
// failed try falls back to the software renderer.
bool RenderSystem::MakeWindowRenderer(RendererChoice choice, const WindowOptions& o, int w, int h,
                                      std::string& why) {
    auto openWindow = [&] {
        window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
        return window_ != nullptr;
    };
    bool gpuDevice = choice == RendererChoice::Auto && MachineHasGpuDevice();
    if (choice == RendererChoice::Gpu || gpuDevice) {
        if (!openWindow())
            return false;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        SDL_RendererInfo info;
        if (!renderer_) {
            why = std::string("no accelerated renderer: ") + SDL_GetError();
        } else if (choice == RendererChoice::Gpu) {
            // An explicit request is honoured even if OpenGL turns out to draw on the CPU; that
            // check is for Auto.
            why = "asked for";
            return true;
        } else if (SDL_GetRendererInfo(renderer_, &info) == 0 &&
                   std::string_view(info.name).starts_with("opengl") &&
                   IsSoftwareGl(GlRendererString())) {
            // A CPU rasteriser behind OpenGL costs more than SDL's own
            // software renderer. The window, made again for OpenGL, is made
            // once more without it, which unloads the library.
            why = "OpenGL would draw on the CPU: " + GlRendererString();
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            SDL_DestroyWindow(window_);
            window_ = nullptr;
        } else {
            why = "GPU device";
            return true;
        }
    } else {
        why = choice == RendererChoice::Software ? "asked for" : "no GPU device";
    }
    if (!window_ && !openWindow())
        return false;
    renderer_ = SoftwareRenderer(window_);
    return renderer_ != nullptr;
}

// May be called repeatedly and on a half-opened system: each step checks what exists. Shutdown,
// the destructor and a failed opening all come here.
void RenderSystem::Close() {
    if (token_ && rt_) {
        rt_->RemoveSystem(token_);
        token_ = 0;
    }
    x11_.reset();
    // Removed before the window goes, so events from its destruction do not reach this object.
    if (window_)
        SDL_DelEventWatch(&RenderSystem::EventWatch, this);
    if (renderer_) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        if (render_detail::LiveRendererGeneration() == generation_)
            render_detail::LiveRendererGeneration() = 0;
    }
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (videoStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted_ = false;
    }
    rt_ = nullptr;
}

// SDL calls a watch as events are added to its queue, so resizing and quitting work even if nobody
// reads that queue. Window events of other windows are told apart by their ID and ignored.
int RenderSystem::EventWatch(void* self, SDL_Event* e) {
    auto* rs = static_cast<RenderSystem*>(self);
    if (!rs->rt_)
        return 0;
    if (e->type == SDL_WINDOWEVENT && rs->window_ &&
        e->window.windowID == SDL_GetWindowID(rs->window_)) {
        switch (e->window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
                rs->SyncSize();
                break;
            // The window system may have lost what the window showed.
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                rs->Invalidate();
                break;
            default:
                break;
        }
    } else if (e->type == SDL_RENDER_TARGETS_RESET || e->type == SDL_RENDER_DEVICE_RESET) {
        rs->Invalidate();
    } else if (e->type == SDL_QUIT) {
        rs->rt_->Quit();
    }
    return 0;
}

void RenderSystem::SyncSize() {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0)
        SDL_GetWindowSize(window_, &w, &h);
    width_ = w;
    height_ = h;
    rt_->screen().width = w;
    rt_->screen().height = h;
    MarkUiHierarchyChanged();
    Invalidate();
}

void RenderSystem::Resize(int width, int height) {
    if (!window_ || width <= 0 || height <= 0)
        return;
    SDL_SetWindowSize(window_, width, height);
    if (headless_) {
        // The software renderer draws into the window surface: it must be
        // made again at the new size.
        SDL_DestroyRenderer(renderer_);
        renderer_ = SoftwareRenderer(window_);
        if (!renderer_)
            throw SystemException(std::string("cannot make a renderer: ") + SDL_GetError());
        // Destroying a renderer destroys its textures too, so the new one gets its own generation
        // to tell apart what was made for the old.
        generation_ = render_detail::NextRendererGeneration();
        render_detail::LiveRendererGeneration() = generation_;
    }
    SyncSize();
}

void RenderSystem::Record(DrawCommands& out) {
    out.Clear();
    stats_ = {};
    FrameDrawer(*this, *rt_, stats_, out).Run();
    out.Seal(width_, height_);
}

namespace {
// Beyond this share of the target, one whole frame costs less than
// clipping every command to many rects.
constexpr double kMostOfTheTarget = 0.6;
}  // namespace

void RenderSystem::FindDamage(bool must) {
    damage_->Clear();
    if (must || shown_->empty()) {
        damage_->whole = true;
        return;
    }
    next_->DamageAgainst(*shown_, *damage_);
    // On a 1000x800 target more than 480000 damaged pixels turn into a whole repaint; the
    // rectangles are dropped as the flag covers them.
    if (static_cast<double>(damage_->Area()) > kMostOfTheTarget * width_ * height_) {
        damage_->whole = true;
        damage_->rects.clear();
    }
}

void RenderSystem::Draw() {
    if (!renderer_)
        return;
    Record(*next_);
    next_->Execute(renderer_, generation_);
    // Without a retained target, shown_ keeps describing the last presented frame, so the next
    // Frame compares with what the window really shows.
    if (!retained_)
        return;
    // The target now holds this frame; the window shows it at the next
    // frame, where the two differ.
    FindDamage(mustPresent_.exchange(false));
    // The target has moved on but the window has not, so the damage waits in pending_. Otherwise
    // the next Frame could find an unchanged scene and never present it.
    pending_->Add(*damage_);
    std::swap(shown_, next_);
}

void RenderSystem::PresentPending() {
    if (pending_->whole) {
        SDL_RenderPresent(renderer_);
    } else {
        // SDL batches its draw calls; they must reach the surface before its pixels are copied to
        // the window.
        SDL_RenderFlush(renderer_);
        // A hidden or minimised window has nothing to update (SDL's own
        // present skips it too).
        bool hidden = SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED);
        const int n = static_cast<int>(pending_->rects.size());
        if (!hidden) {
            // Small updates go through x11_ where there is one. If that does not apply or fails,
            // SDL copies the rectangles, and if that fails too the whole frame is presented.
            if (x11_ && pending_->Area() <= X11Update::kMaxPixels &&
                x11_->Send(SDL_GetWindowSurface(window_), pending_->rects.data(), n))
                ++framesSent_;
            else if (SDL_UpdateWindowSurfaceRects(window_, pending_->rects.data(), n) != 0)
                SDL_RenderPresent(renderer_);
        }
        ++framesPartial_;
    }
    ++framesPresented_;
    pending_->Clear();
}

void RenderSystem::Frame() {
    if (renderer_) {
        Record(*next_);
        // Cleared before drawing: an exposure that arrives meanwhile asks
        // for the next frame too.
        bool must = mustPresent_.exchange(false);
        if (!retained_) {
            // After a present the back buffer's content is undefined, so such a renderer either
            // redraws everything or skips the frame.
            if (must || !next_->SameAs(*shown_)) {
                next_->Execute(renderer_, generation_);
                SDL_RenderPresent(renderer_);
                std::swap(shown_, next_);
                ++framesPresented_;
            } else {
                ++framesSkipped_;
            }
        } else {
            FindDamage(must);
            if (damage_->whole) {
                next_->Execute(renderer_, generation_);
            } else {
                // Replays the whole list once for each rectangle, clipped to it, so what lies
                // below and above a changed item comes out right.
                for (const SDL_Rect& r : damage_->rects)
                    next_->Execute(renderer_, generation_, &r);
            }
            if (!damage_->empty())
                std::swap(shown_, next_);
            pending_->Add(*damage_);
            // pending_ may hold damage from an earlier Draw even when this frame changed nothing.
            if (pending_->empty())
                ++framesSkipped_;
            else
                PresentPending();
        }
    }
    // With a null buffer SDL just counts the waiting events. Past the limit all of them are
    // dropped, including input not yet read.
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > kMaxQueuedEvents)
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Reads the current target, top row first, so it is meaningful right after Draw; a 720x1280 frame
// takes 720 * 1280 * 4 = 3686400 bytes. Without a renderer the image is empty.
FrameImage RenderSystem::ReadBack() {
    FrameImage img;
    if (!renderer_)
        return img;
    img.width = width_;
    img.height = height_;
    img.rgba.resize(static_cast<size_t>(width_) * height_ * 4);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(),
                             width_ * 4) != 0)
        throw SystemException(std::string("cannot read the frame back: ") + SDL_GetError());
    return img;
}

FrameImage RenderSystem::Capture() {
    if (!renderer_)
        return {};
    Draw();
    return ReadBack();
}

void RenderSystem::SaveScreenshot(const std::filesystem::path& path) {
    FrameImage img = Capture();
    if (img.rgba.empty())
        throw SystemException(path.string() + ": no frame to save");
    // The surface borrows img's pixels instead of copying them, so img must outlive it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.rgba.data(), img.width, img.height, 32,
                                                        img.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s)
        throw SystemException(path.string() + ": " + SDL_GetError());
    std::error_code ec;
    // A directory that cannot be created shows up as a failed save below.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0)
        throw SystemException(path.string() + ": cannot write the screenshot: " + IMG_GetError());
}

namespace testing {
// Opens a headless system at the current screen size when none is open, and leaves it open for
// later calls.
void SaveScreenshot(Runtime& rt, const std::filesystem::path& path) {
    RenderSystem* rs = RenderSystem::Of(rt);
    if (!rs)
        rs = &RenderSystem::Open(
            rt, {.headless = true, .width = rt.screen().width, .height = rt.screen().height});
    rs->SaveScreenshot(path);
}
}  // namespace testing

}  // namespace ge
