/*
 * Binds the widget parts common to the booster pages: a click on pack i reaches RaisePurchase(i),
 * which the derived page turns into its own purchase action.
 */
#include "screens/shop/bubble_shop_view.h"

#include "gameengine/core/format.h"

namespace RareDaros::Quillory::Shop {

void BubbleShopView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    for (int i = 0; i < kPackCount; ++i) {
        const std::string item = "Content/ItemGroup/Item" + std::to_string(i);
        // The index is captured by value, so each button keeps its own number from 0 to 2 after
        // the loop variable is gone.
        m_btnPurchases[i] =
            SetButtonListener(item + "/Button", ge::Action<>([this, i] { RaisePurchase(i); }));
        m_propItems[i].emplace(transform()->Find(item));
        m_textCosts[i] = FindText(item + "/Button/Text");
    }
    SetButtonListener("Content/Close", ge::Action<>([] { Post(CreateModuleSleepEvent("Shop")); }));
}

void BubbleShopView::SetCost(const std::array<int, kPackCount>& costs) {
    for (int i = 0; i < kPackCount; ++i)
        m_textCosts[i]->SetText(std::to_string(costs[i]));
}

}  // namespace RareDaros::Quillory::Shop
