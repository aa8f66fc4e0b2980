/*
 * Plays a user's part in a test by queueing input events and stepping the world so that the engine
 * handles them. Each basic pointer or key action runs one frame, and the gestures are chains of
 * these, so a press and its release fall in different frames. The last pointer position is
 * remembered and is where DragBy and Release carry on. Nodes are named by slash-separated paths,
 * which Find resolves afresh on each call.
 */
#include "gameengine/testing/ui_driver.h"

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/runtime.h"
#include "gameengine/core/scene.h"
#include "gameengine/input/input.h"
#include "gameengine/render/camera.h"
#include "gameengine/render/render_system.h"
#include "gameengine/render/text_mesh.h"
#include "gameengine/testing/testing.h"

namespace ge::testing {
namespace {

InputEvent Pointer(InputEvent::Type type, Vector2 p) {
    InputEvent e;
    e.type = type;
    e.position = p;
    return e;
}

InputEvent KeyEvent(InputEvent::Type type, KeyCode k) {
    InputEvent e;
    e.type = type;
    e.key = k;
    return e;
}

}  // namespace

UiDriver::UiDriver(World& world) : world_(world) {
    InputState::Of(world_.runtime());
}

// Splits off the root name: "Menu/Panel/Ok" looks for a root "Menu" and then "Panel/Ok" below it.
// The active scene is searched before the persistent one, and a root of the right name without the
// rest does not end the search. Never returns null; a miss throws.
GameObject* UiDriver::Find(std::string_view path) const {
    std::string_view first = path.substr(0, path.find('/'));
    std::string_view rest = first.size() < path.size() ? path.substr(first.size() + 1) : "";
    Runtime& rt = world_.runtime();
    for (Scene* scene : {&rt.activeScene(), &rt.dontDestroyScene()}) {
        for (GameObject* root : scene->GetRootGameObjects()) {
            if (root->name() != first)
                continue;
            if (rest.empty())
                return root;
            if (Transform* t = root->transform()->Find(rest))
                return t->gameObject();
        }
    }
    throw ArgumentException("no node at '" + std::string(path) + "'");
}

bool UiDriver::IsActive(std::string_view path) const {
    return Find(path)->activeInHierarchy();
}

// A Text component takes precedence over a TextMesh on the same node.
std::string UiDriver::TextOf(std::string_view path) const {
    GameObject* go = Find(path);
    if (auto* text = go->GetComponent<Text>())
        return text->text();
    if (auto* mesh = go->GetComponent<TextMesh>())
        return mesh->text();
    throw InvalidOperationException("node '" + std::string(path) + "' has no text");
}

// Canvas nodes give their real rectangle. Other nodes give a rectangle of zero size at their
// projected position, or at their plain world x and y when there is no main camera.
Rect UiDriver::ScreenRect(std::string_view path) const {
    GameObject* go = Find(path);
    if (auto* rt = dynamic_cast<RectTransform*>(go->transform())) {
        Canvas* canvas = go->GetComponentInParent<Canvas>();
        const Camera* cam = canvas ? canvas->renderCamera() : nullptr;
        return RectTransformUtility::ScreenRect(rt, cam);
    }
    Camera* cam = Camera::main();
    Vector3 p = go->transform()->position();
    Vector2 s = cam ? Vector2(cam->WorldToScreenPoint(p)) : Vector2(p.x, p.y);
    return {s.x, s.y, 0, 0};
}

void UiDriver::MoveTo(Vector2 point) {
    pointer_ = point;
    InputState::Of(world_.runtime()).Queue(Pointer(InputEvent::Type::MouseMove, point));
    world_.Step();
}

void UiDriver::Down(Vector2 point) {
    pointer_ = point;
    InputState::Of(world_.runtime()).Queue(Pointer(InputEvent::Type::MouseDown, point));
    world_.Step();
}

void UiDriver::Up(Vector2 point) {
    pointer_ = point;
    InputState::Of(world_.runtime()).Queue(Pointer(InputEvent::Type::MouseUp, point));
    world_.Step();
}

// Takes three frames, with the pointer arriving before the button goes down.
void UiDriver::TapAt(Vector2 point) {
    MoveTo(point);
    Down(point);
    Up(point);
}

// The centre is looked up once, before the pointer moves, so a node that shifts during the move is
// not followed. The button stays down until Release or Up.
void UiDriver::Press(std::string_view path) {
    Vector2 at = CenterOf(path);
    MoveTo(at);
    Down(at);
}

void UiDriver::DragBy(Vector2 delta, int steps) {
    if (steps < 1)
        steps = 1;
    // Saved because MoveTo overwrites pointer_. Each stop is computed from this start, so rounding
    // does not build up: a delta of 100 in 4 steps stops at 25, 50, 75 and 100.
    Vector2 from = pointer_;
    for (int i = 1; i <= steps; ++i)
        MoveTo(from + delta * (static_cast<float>(i) / static_cast<float>(steps)));
}

void UiDriver::Release() {
    Up(pointer_);
}

// Runs two frames for the press, one for each step and one for the release: 4 steps take 7 frames.
void UiDriver::Swipe(std::string_view path, Vector2 delta, int steps) {
    Press(path);
    DragBy(delta, steps);
    Release();
}

// The move and the wheel event share one frame, the move queued first so that the pointer is
// already at the point when the wheel turns.
void UiDriver::Scroll(Vector2 point, Vector2 wheel) {
    pointer_ = point;
    InputEvent e = Pointer(InputEvent::Type::MouseMove, point);
    auto& in = InputState::Of(world_.runtime());
    in.Queue(e);
    e.type = InputEvent::Type::Wheel;
    e.wheel = wheel;
    in.Queue(e);
    world_.Step();
}

// Sends a single press; the matching KeyUp is left to the caller, which lets a test hold a key
// over several frames.
void UiDriver::KeyDown(KeyCode key) {
    InputState::Of(world_.runtime()).Queue(KeyEvent(InputEvent::Type::KeyDown, key));
    world_.Step();
}

void UiDriver::KeyUp(KeyCode key) {
    InputState::Of(world_.runtime()).Queue(KeyEvent(InputEvent::Type::KeyUp, key));
    world_.Step();
}

void UiDriver::TapKey(KeyCode key) {
    KeyDown(key);
    KeyUp(key);
}

void UiDriver::SaveScreenshot(const std::filesystem::path& file) const {
    // The qualified name is required: inside the class, the bare name would find this member and
    // hide the free function.
    ge::testing::SaveScreenshot(world_.runtime(), file);
}

}  // namespace ge::testing
