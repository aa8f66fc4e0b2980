#pragma once
// MaskView: the full-screen input mask of the level screen, a child view
// "MaskView" of the level's main view. The level shows it while the board
// animates (its start and every shot's turn); a tap anywhere on it runs
// OnClick, which the level uses to speed the board's scroll-in up.
//
// The mask's root node carries the ge::Button (required when bound).
// Main thread only.

#include "gameengine/core/delegate.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Game {

class MaskView : public PirnEngine::HotFixedView {
public:
    MaskView() = default;

    // Run by a tap on the mask (when set).
    ge::Action<> OnClick;

    void BindWidget(PirnEngine::BaseWidget* widget) override;
};

}  // namespace RareDaros::Quillory::Game
