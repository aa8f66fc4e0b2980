/*
 * Turns a player's tap on a tutorial page into a queued module sleep and the page's closing, and
 * places the pointing hand of the gift page. The gift page extends the base binding, so its root
 * and its close button share CloseByPlayer. SetGiftPosition moves the nodes that BindWidget found.
 */
#include "game/level/guide_view.h"

#include "gameengine/canvas/button.h"
#include "gameengine/core/transform.h"

namespace RareDaros::Quillory::Guide {

namespace {
constexpr const char* kModule = "Guide";
}

void GuideChildView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    if (ge::Button* button = gameObject() ? gameObject()->GetComponent<ge::Button>() : nullptr)
        button->onClick().AddListener(ge::Action<>([this] { CloseByPlayer(); }));
}

void GuideChildView::CloseByPlayer() {
    Post(CreateModuleSleepEvent(kModule));
    Close();
}

void GiftGuideChildView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    GuideChildView::BindWidget(baseWidget);
    if (ge::Transform* t = transform()) {
        m_tfHand = t->Find("Hand");
        if (ge::Transform* close = t->Find("BtnClose"))
            m_btnClose = close->GetComponent<ge::Button>();
    }
    if (ge::Button* close = m_btnClose.get())
        close->onClick().AddListener(ge::Action<>([this] { CloseByPlayer(); }));
}

void GiftGuideChildView::SetGiftPosition(ge::Vector3 position) {
    ge::Transform* hand = m_tfHand.get();
    if (!hand)
        return;
    if (ge::Button* close = m_btnClose.get())
        close->transform()->SetPosition(position);
    // For a gift at (2, 3, 0) the button goes to (2, 3, 0) and the hand to (2, 2, 0).
    hand->SetPosition(position - ge::Vector3(0, 1, 0));
}

}  // namespace RareDaros::Quillory::Guide
