#pragma once
// BubbleScoreController: the floating scores of the board. One pooled popup
// player per bubble colour (1 blue, 2 purple, 3 red, 4 green, 5 yellow) over
// the templates "BlueScore", "PurpleScore", "RedScore", "GreenScore" and
// "YellowScore" under the level's effect container; a popup pops up, rests,
// rises 100 units while growing, fades, and goes back to its pool (0.95 s).
//
// Each template carries a ScoreDigits row drawing the number with the digit
// sprites of its colour (Textures/Score/<colour>/0..9).
//
// A colour of 0 or less (stones and other colourless bubbles) picks one of
// the five at random; a colour above 5, or one whose template is missing,
// is logged and skipped. The world position is turned into the container's
// space when the call is made.
//
// Main thread only.

#include <array>
#include <map>
#include <memory>
#include <string>

#include "framework/modules/hotfixed_object.h"
#include "game/board/board_views.h"
#include "game/board/object_pool.h"
#include "game/common/tf_object.h"
#include "gameengine/core/component.h"
#include "gameengine/core/object.h"

namespace ge {
class Sprite;
}

namespace RareDaros::Quillory::Game {

// A number drawn as a row of digit sprites centred on its node, one child
// sprite a digit, each `advance` local units after the one before. The
// sprites are "<glyphs><digit>"; their own colour is the art's, so the row's
// tint is white and only its alpha moves (a fading popup). Children are made
// when a longer number first needs them and kept, hidden, when a shorter one
// follows, so a pooled popup stops making nodes once it has shown its
// longest number. Characters without a glyph are skipped with a warning.
class ScoreDigits : public ge::Behaviour {
public:
    // Sprite path prefix, e.g. "Textures/Score/red/".
    std::string glyphs;
    // Distance between digit centres, in local units.
    float advance = 0.5f;
    int sortingOrder = 60;

    const std::string& text() const { return text_; }
    void SetText(const std::string& digits);
    float alpha() const { return alpha_; }
    void SetAlpha(float a);
    // The digits shown now (active children), left to right.
    int shownCount() const { return shown_; }

private:
    std::string text_;
    std::array<std::shared_ptr<ge::Sprite>, 10> sprites_;
    float alpha_ = 1;
    int shown_ = 0;
};

class BubbleScore : public Common::TfObject {
public:
    // Binds the node and its digit row.
    void Init(ge::Transform* transform) override;
    void SetScore(int score);
    ScoreDigits* digits() const { return digits_.get(); }

private:
    ge::Handle<ScoreDigits> digits_;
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
