/*
 * Wires the dialog's three buttons and holds one confirmation between Show and a tap on confirm,
 * which closes the dialog first, so a callback that shows it again is not closed straight
 * afterwards.
 */
#include "game/level/quit_confirm_view.h"

#include <utility>

namespace RareDaros::Quillory::Game {

void QuitConfirmView::BindWidget(PirnEngine::BaseWidget* widget) {
    HotFixedView::BindWidget(widget);
    SetButtonListener("BtnConfirm", [this] { OnConfirm(); });
    SetButtonListener("BtnCancel", [this] { Close(); });
    SetButtonListener("Close", [this] { Close(); });
}

void QuitConfirmView::Show(ge::Action<> confirmCallback) {
    HotFixedView::Show();
    m_confirmCallback = std::move(confirmCallback);
}

void QuitConfirmView::OnConfirm() {
    Close();
    // Cleared before it runs: the confirmation may show the dialog again.
    if (ge::Action<> confirm = std::exchange(m_confirmCallback, nullptr))
        confirm();
}

}  // namespace RareDaros::Quillory::Game
