#pragma once
// BubbleScoreController: the floating scores of the board. One pooled popup
// player per bubble colour (1 blue, 2 purple, 3 red, 4 green, 5 yellow) over
// the templates "BlueScore", "PurpleScore", "RedScore", "GreenScore" and
// "YellowScore" under the level's effect container; a popup pops up, rests,
// rises 100 units while growing, fades, and goes back to its pool (0.95 s).
//
// A colour of 0 or less (stones and other colourless bubbles) picks one of
// the five at random; a colour above 5, or one whose template is missing,
// is logged and skipped. The world position is turned into the container's
// space when the call is made.
//
// Main thread only.

#include <map>
#include <memory>

#include "framework/modules/hotfixed_object.h"
#include "game/board/board_views.h"
#include "game/board/object_pool.h"
#include "game/common/tf_object.h"
#include "gameengine/core/object.h"

namespace ge {
class TextMesh;
}

namespace RareDaros::Quillory::Game {

class BubbleScore : public Common::TfObject {
public:
    // Binds the node and its world text label.
    void Init(ge::Transform* transform) override;
    void SetScore(int score);
    ge::TextMesh* text() const { return text_.get(); }

private:
    ge::Handle<ge::TextMesh> text_;
};

class BubbleScoreHandler {
public:
    explicit BubbleScoreHandler(ge::Transform* source, int initCount = 0);
    ~BubbleScoreHandler();
    // One popup of `score` at `localPosition` (the handler is its colour's;
    // `color` is not used).
    void PlayScore(int score, int color, ge::Vector3 localPosition);

    const ObjectPool<std::shared_ptr<BubbleScore>>& pool() const { return scorePool_; }

private:
    ge::Handle<ge::Transform> source_;
    ObjectPool<std::shared_ptr<BubbleScore>> scorePool_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class BubbleScoreController : public PirnEngine::HotfixedObject, public IBubbleScoreController {
public:
    explicit BubbleScoreController(ge::Transform* transform);
    ~BubbleScoreController() override;

    void PlayScore(int score, int color, ge::Vector3 position) override;

    // The player of a colour, or null.
    BubbleScoreHandler* handler(int color) const;

private:
    ge::Handle<ge::Transform> transform_;
    std::map<int, std::unique_ptr<BubbleScoreHandler>> effectHandlers_;
};

}  // namespace RareDaros::Quillory::Game
