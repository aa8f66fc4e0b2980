#include "game/level/quit_confirm_view.h"

#include <utility>

namespace RareDaros::Quillory::Game {

void QuitConfirmView::BindWidget(PirnEngine::BaseWidget* widget) {
    HotFixedView::BindWidget(widget);
}
void QuitConfirmView::Show(ge::Action<> confirmCallback) {
    m_confirmCallback = std::move(confirmCallback);
}
void QuitConfirmView::OnConfirm() {}

}  // namespace RareDaros::Quillory::Game
