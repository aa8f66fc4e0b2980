// The key-input manager: registration, the per-frame poll of key-downs, and
// handlers that change the key map while it is polled.

#include <gtest/gtest.h>

#include "gameengine/core/game_object.h"
#include "gameengine/input/input.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"
#include "ui/input/input_manager.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using namespace PirnEngine;
using ge::KeyCode;

// Handlers write to a shared journal, and the tests compare its entries to see which ran and in
// what order.
class KeyInput : public ::testing::Test {
protected:
    KeyInput() {
        ResetUiStatics();
        input = ge::GameObject::Create("Engine")->AddComponent<InputManager>();
        // One frame passes before a test registers anything, so the manager is already running
        // when the first key arrives.
        world.Step();
    }
    ~KeyInput() override { ResetUiStatics(); }
    // The driver's KeyDown runs the frame itself, so the handlers have been called by the time it
    // returns.
    void Press(KeyCode key) {
        keys.KeyDown(key);
        keys.KeyUp(key);
    }
    // The text is captured by value, as the action outlives the argument. Copies of one returned
    // action count as the same handler when registering and removing, while a separate call to
    // Note gives a different one.
    ge::Action<> Note(const std::string& what) {
        return ge::Action<>([what] { Journal().push_back(what); });
    }

    ge::testing::World world;
    ge::testing::UiDriver keys{world};
    InputManager* input = nullptr;
};

TEST_F(KeyInput, TheBackKeyReachesItsHandlersInRegistrationOrder) {
    ge::Action<> first = Note("first"), second = Note("second");
    input->RegisterKeyDownEvent(KeyCode::Escape, first);
    input->RegisterKeyDownEvent(KeyCode::Escape, second);
    // Registering the same action again for a key is refused with a log entry, so the count stays
    // 2 and "first" runs once per press.
    input->RegisterKeyDownEvent(KeyCode::Escape, first);
    EXPECT_EQ(input->ActionCount(KeyCode::Escape), 2);
    EXPECT_TRUE(world.log().Contains("keydown :Escape has registered"));

    keys.KeyDown(KeyCode::Escape);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"first", "second"}));
    world.Step(3);  // held: no new key-down
    keys.KeyUp(KeyCode::Escape);
    keys.KeyDown(KeyCode::Space);
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(KeyInput, RemovingTheLastActionRemovesTheKey) {
    ge::Action<> a = Note("a");
    // Removing from a key that has no entry does nothing, and so does removing an action the key
    // does not hold, as the call with "other" shows.
    input->UnRegisterKeyDownEvent(KeyCode::Escape, a);  // never registered
    input->RegisterKeyDownEvent(KeyCode::Escape, a);
    input->UnRegisterKeyDownEvent(KeyCode::Escape, Note("other"));
    EXPECT_EQ(input->ActionCount(KeyCode::Escape), 1);
    input->UnRegisterKeyDownEvent(KeyCode::Escape, a);
    EXPECT_TRUE(input->keys().empty());
    input->RegisterKeyDownEvent(KeyCode::Escape, a);
    Press(KeyCode::Escape);
    EXPECT_EQ(TakeJournal(), std::vector<std::string>{"a"});
}

// Handlers that change the map during the poll: what runs in that frame and
// in the next one. Escape and Space go down together each time.
TEST_F(KeyInput, HandlersMayChangeTheMapWhileItIsPolled) {
    enum class Change { AppendToOwnKey, RemoveItself, RemoveItsKey, AddAnotherKey };
    struct Case {
        Change change;
        std::vector<std::string> firstFrame;
        std::vector<std::string> secondFrame;
    } cases[] = {
        // Appended during the poll: runs in the same frame.
        {Change::AppendToOwnKey, {"h", "added"}, {"h", "added"}},
        // The action after a self-removal waits for the next frame.
        {Change::RemoveItself, {"h"}, {"next"}},
        // The key leaves the map while its list runs.
        {Change::RemoveItsKey, {"h"}, {}},
        // A key added during the poll is polled from the next frame.
        {Change::AddAnotherKey, {"h"}, {"h", "space"}},
    };
    auto& state = ge::InputState::Of(world.runtime());
    // Both events are queued before a single step, so the two keys change state in the same frame.
    // The second pass releases them, without which the next call would produce no new key-down.
    auto bothKeys = [&] {
        for (auto type : {ge::InputEvent::Type::KeyDown, ge::InputEvent::Type::KeyUp}) {
            state.Queue({.type = type, .key = KeyCode::Escape});
            state.Queue({.type = type, .key = KeyCode::Space});
            world.Step();
        }
        return TakeJournal();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.change));
        // Every case changes the key map, so each starts with a new manager, and the old one is
        // destroyed first so that it cannot answer the same keys.
        ge::DestroyImmediate(input->gameObject());
        input = ge::GameObject::Create("Engine")->AddComponent<InputManager>();
        world.Step();
        TakeJournal();
        InputManager* manager = input;
        ge::Action<> added = Note("added"), next = Note("next"), space = Note("space");
        // The handler must pass itself to UnRegisterKeyDownEvent, so h is declared first and
        // captured by reference; at the time of the capture it is still empty. It stays in scope
        // for both frames.
        ge::Action<> h;
        h = ge::Action<>([&, manager, change = c.change] {
            Journal().push_back("h");
            switch (change) {
                case Change::AppendToOwnKey:
                    // In the second frame this registers an action the key already holds, which is
                    // refused, so "added" appears once and not twice.
                    manager->RegisterKeyDownEvent(KeyCode::Escape, added);
                    break;
                case Change::RemoveItself:
                    manager->UnRegisterKeyDownEvent(KeyCode::Escape, h);
                    break;
                case Change::RemoveItsKey:
                    manager->UnRegisterKeyDownEvent(KeyCode::Escape, h);
                    manager->UnRegisterKeyDownEvent(KeyCode::Escape, next);
                    break;
                case Change::AddAnotherKey:
                    manager->RegisterKeyDownEvent(KeyCode::Space, space);
                    break;
            }
        });
        input->RegisterKeyDownEvent(KeyCode::Escape, h);
        // Only the removal cases need a neighbour after h, to show what happens to the rest of the
        // list. In the other cases it would add "next" to both frames.
        if (c.change == Change::RemoveItself || c.change == Change::RemoveItsKey)
            input->RegisterKeyDownEvent(KeyCode::Escape, next);
        EXPECT_EQ(bothKeys(), c.firstFrame);
        EXPECT_EQ(bothKeys(), c.secondFrame);
    }
}

// The exception does not leave the frame's step: it ends up as an error in the log, and the later
// action of the same key is not reached.
TEST_F(KeyInput, AThrowingHandlerEndsThePollForThatFrame) {
    input->RegisterKeyDownEvent(KeyCode::Escape,
                                ge::Action<>([] { throw std::runtime_error("x"); }));
    input->RegisterKeyDownEvent(KeyCode::Escape, Note("after"));
    Press(KeyCode::Escape);
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_GE(world.log().Count(ge::LogLevel::Error), 1u);
}

}  // namespace
}  // namespace uitest
