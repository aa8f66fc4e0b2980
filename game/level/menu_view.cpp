#include "game/level/menu_view.h"

#include <utility>

namespace RareDaros::Quillory::Game {

MenuView::PropsItem::PropsItem(ge::Transform* t) {
    transform = ge::Handle<ge::Transform>(t);
}
void MenuView::PropsItem::SetPropsCount(int) {}
void MenuView::PropsItem::SetLockLevel(int) {}
void MenuView::PropsItem::ShowLock() {}
void MenuView::PropsItem::ShowProps() {}
void MenuView::PropsItem::ShowLight() {}
void MenuView::PropsItem::RaiseToGuide() {}
void MenuView::PropsItem::RevertFromGuide() {}
MenuView::~MenuView() = default;
void MenuView::BindWidget(PirnEngine::BaseWidget* widget) {
    HotFixedView::BindWidget(widget);
}
void MenuView::InitAudio() {}
void MenuView::HideSecondMenu() {}
void MenuView::OnPauseClick() {}
void MenuView::SetRainbowConfig(int, int, bool) {}
void MenuView::SetFireConfig(int, int, bool) {}
void MenuView::SetLightningConfig(int, int, bool) {}
void MenuView::SetRainbowCount(int) {}
void MenuView::SetFireCount(int) {}
void MenuView::SetLightningCount(int) {}
void MenuView::ShowRainbowItemLight() {}
void MenuView::ShowFireItemLight() {}
void MenuView::ShowLightningItemLight() {}
void MenuView::ShowRainbowItemToGuide() {}
void MenuView::ShowFireItemToGuide() {}
void MenuView::ShowLightningItemToGuide() {}
void MenuView::RevertRainbowItemFromGuide() {}
void MenuView::RevertFireItemFromGuide() {}
void MenuView::RevertLightningItemFromGuide() {}
void MenuView::DoShowMenu(ge::Transform*) {}
void MenuView::DoHideMenu(ge::Transform*) {}
bool MenuView::secondMenuShown() const {
    return false;
}
void MenuView::ApplyConfig(PropsItem*, int, int, bool) {}
std::vector<ge::Transform*> MenuView::MenuEntries() const {
    return {};
}

}  // namespace RareDaros::Quillory::Game
