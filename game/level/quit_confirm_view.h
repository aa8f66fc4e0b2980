#pragma once
// QuitConfirmView: the dialog that asks before a level is left after its
// first shot (leaving then costs a life). A child view "QuitConfirmView" of
// the level's main view. Paths: "BtnConfirm", "BtnCancel", "Close" (each a
// ge::Button, required when bound).
//
// Confirm closes the dialog and runs the stored confirmation once; cancel
// and close only close it, leaving the confirmation stored until the next
// Show replaces it. Main thread only.

#include "gameengine/core/delegate.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Game {

class QuitConfirmView : public PirnEngine::HotFixedView {
public:
    QuitConfirmView() = default;

    void BindWidget(PirnEngine::BaseWidget* widget) override;

    using HotFixedView::Show;
    // Shows the dialog (plain show) and stores the confirmation.
    void Show(ge::Action<> confirmCallback);

private:
    void OnConfirm();

    ge::Action<> m_confirmCallback;
};

}  // namespace RareDaros::Quillory::Game
