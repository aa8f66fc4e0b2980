/*
 * Reports a click on a life item by its index through OnPurchaseLifeClick, and keeps the buttons
 * so that the owner can switch them and ask for their state later.
 */
#include "screens/shop/life_shop_view.h"

#include "gameengine/core/format.h"

namespace RareDaros::Quillory::Shop {

void LifeShopView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    for (int i = 0; i < kItemCount; ++i) {
        m_btnPurchases[i] = SetButtonListener(ge::Format("Content/ItemGroup/Item{0}/Button", i),
                                              ge::Action<>([this, i] {
                                                  if (OnPurchaseLifeClick)
                                                      OnPurchaseLifeClick(i);
                                              }));
        m_lifeItems[i].emplace(transform()->Find("Content/ItemGroup/Item" + std::to_string(i)));
    }
    SetButtonListener("Content/Close", ge::Action<>([] { Post(CreateModuleSleepEvent("Shop")); }));
}

// An index outside 0 to 2, or a slot without a button, is ignored.
void LifeShopView::SetItemEnable(int index, bool enable) {
    if (index >= 0 && index < kItemCount && m_btnPurchases[index])
        m_btnPurchases[index]->SetInteractable(enable);
}

// Reads the state from the button itself, so there is no second copy to keep in step. An index
// such as 3 or a slot without a button counts as disabled.
bool LifeShopView::itemEnabled(int index) const {
    return index >= 0 && index < kItemCount && m_btnPurchases[index] &&
           m_btnPurchases[index]->interactable();
}

}  // namespace RareDaros::Quillory::Shop
