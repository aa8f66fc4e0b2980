#include "game/level/win_view.h"

#include <utility>

namespace RareDaros::Quillory::Game {

WinView::Star::~Star() = default;
void WinView::Star::Init(ge::Transform* transform) {
    TfObject::Init(transform);
}
void WinView::Star::PlayParticle() {}
void WinView::Star::StopParticle() {}
ge::Routine WinView::Star::PlayParticleForOnce(ge::ParticleSystem*) {
    co_return;
}
WinView::WinView() = default;
WinView::~WinView() = default;
void WinView::BindWidget(PirnEngine::BaseWidget* widget) {
    HotFixedView::BindWidget(widget);
}
void WinView::Show(bool, int, int, bool, ge::Action<> nextCallback, ge::Action<> closeCallback) {
    m_nextLevelCallback = std::move(nextCallback);
    m_closeCallback = std::move(closeCallback);
    buttonsArmed_ = true;
}
void WinView::Close() {}
ge::Routine WinView::DoScore(int) {
    co_return;
}
ge::Routine WinView::DoShowStar(int, bool) {
    co_return;
}
int WinView::ScoreAtStep(int, int) {
    return 0;
}
void WinView::OnNext() {}
void WinView::OnClose() {}
void WinView::RevealStar(Star&) {}
void WinView::StopReveals() {}

}  // namespace RareDaros::Quillory::Game
