#pragma once
// Drives the UI of a running World the way a player does: pointer and key
// events go into the input queue and through the real event system, one
// frame per step, at the screen position of a node found by path.
//
//   ge::testing::UiDriver ui(world);
//   ui.Tap("Canvas/Shop/BtnBuy");
//   ui.Swipe("Canvas/Scroll View", {0, 600});
//   EXPECT_EQ(ui.TextOf("Canvas/Shop/Coins"), "120");
//
// Paths: the first step names a root object of the active scene (or of the
// DontDestroyOnLoad scene), the rest is Transform::Find below it; names may
// hold spaces and parentheses. A missing node throws ArgumentException
// naming the path. Positions are screen pixels, origin bottom-left.
// Every action runs at least one frame; none runs inside a frame.

#include <filesystem>
#include <string>
#include <string_view>

#include "gameengine/core/math.h"
#include "gameengine/input/key_code.h"

namespace ge {
class GameObject;
}

namespace ge::testing {

class World;

class UiDriver {
public:
    explicit UiDriver(World& world);

    // ---- reading the screen
    GameObject* Find(std::string_view path) const;
    // Whether the node is active in the hierarchy.
    bool IsActive(std::string_view path) const;
    // The node's Text (or text mesh) string; throws InvalidOperationException
    // when it has none.
    std::string TextOf(std::string_view path) const;
    // The bounding box of the node's rect on the screen; a node without a
    // rect gives the zero-size box at its position seen by the main camera.
    Rect ScreenRect(std::string_view path) const;
    Vector2 CenterOf(std::string_view path) const { return ScreenRect(path).center(); }

    // ---- pointer (the left button), one frame each
    void MoveTo(Vector2 point);
    void Down(Vector2 point);
    void Up(Vector2 point);
    // Move there, press, release: three frames.
    void TapAt(Vector2 point);
    void Tap(std::string_view path) { TapAt(CenterOf(path)); }
    // Move to the node's centre and press (two frames), leaving it held.
    void Press(std::string_view path);
    // Moves the held pointer by `delta` in `steps` equal frames.
    void DragBy(Vector2 delta, int steps = 10);
    // Lets go where the pointer is.
    void Release();
    // Press on the node, drag by delta, release.
    void Swipe(std::string_view path, Vector2 delta, int steps = 10);
    // The wheel at a point (y > 0 scrolls up), one frame.
    void Scroll(Vector2 point, Vector2 wheel);
    Vector2 pointer() const { return pointer_; }

    // ---- keys, one frame each
    void KeyDown(KeyCode key);
    void KeyUp(KeyCode key);
    // Down, then up: two frames.
    void TapKey(KeyCode key);

    // Renders the current frame and writes it as PNG (opening a headless
    // window first when none is open). Throws SystemException naming the
    // file when it cannot be written.
    void SaveScreenshot(const std::filesystem::path& file) const;

private:
    World& world_;
    Vector2 pointer_;
};

}  // namespace ge::testing
