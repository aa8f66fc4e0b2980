#include "game/level/pass_condition_view.h"

#include <utility>

namespace RareDaros::Quillory::Game {

PassConditionView::~PassConditionView() = default;
void PassConditionView::BindWidget(PirnEngine::BaseWidget* widget) {
    HotFixedView::BindWidget(widget);
}
void PassConditionView::Show(ge::Action<> onEndCallback) {
    m_endCallback = std::move(onEndCallback);
    m_isInit = true;
}
ge::Routine PassConditionView::DoShow() {
    co_return;
}
void PassConditionView::OnAnimEnd() {}
void PassConditionView::OnDisable() {}
void PassConditionView::OnSkip() {}
void PassConditionView::End() {}

}  // namespace RareDaros::Quillory::Game
