#pragma once
// The random bubble (19, active): a colour bubble that takes a colour of
// the level once the board is filled and a new one at the end of every
// shot; between shots it matches as a plain bubble of its colour. Its
// pictures are the template's "Body/Color1" to "Body/Color5", one shown.
//
// Made with a colour 1-5 (drawn from ColorRandom(), which a test seeds).
// The board's initialisation and every end of a shot draw from the level's
// colours with the board's ge::Random; a level that placed no plain colour
// keeps the bubble's own colour. At the end of a shot the colour the board
// matches with changes at once, and the picture changes at the middle of
// the WHYW effect on the bubble layer. Main thread only.

#include <map>

#include "game/board/bubble.h"
#include "gameengine/core/random.h"

namespace RareDaros::Quillory::Game {

class RandomBubble final : public ColorBubble, public IForcedColor {
public:
    // The draw of a new bubble's colour.
    static ge::Random& ColorRandom();

    RandomBubble();
    using ColorBubble::Init;
    void Init(ge::Transform* transform) override;
    void Init(BubbleMap& map) override;
    BubbleEventPtr OnFireEnd(BubbleMap& map) override;
    void InitColor(int color) override;

    // The colour whose picture is shown (0 before a node is bound).
    int GetShownColor() const { return shownColor_; }

private:
    void ShowColor(int color);

    std::map<int, ge::Handle<ge::Transform>> m_colors;
    ge::Handle<ge::Transform> m_currentColor;
    int shownColor_ = 0;
};

}  // namespace RareDaros::Quillory::Game
