#include "game/level/win_effect_view.h"

#include <utility>

namespace RareDaros::Quillory::Game {

WinEffectView::~WinEffectView() = default;
void WinEffectView::BindWidget(PirnEngine::BaseWidget* widget) {
    HotFixedView::BindWidget(widget);
}
void WinEffectView::Show(ge::Action<> onEndCallback) {
    m_endCallback = std::move(onEndCallback);
}
void WinEffectView::OnDisable() {}
ge::Routine WinEffectView::DoPlay() {
    co_return;
}
void WinEffectView::End() {}

}  // namespace RareDaros::Quillory::Game
