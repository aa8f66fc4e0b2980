/*
 * Plays toasts on pooled items and counts those still running. ToastText takes an item and starts
 * its animation; the animation's last step returns to OnItemCompleted, which gives the item back
 * and, at a count of zero, asks the module to sleep. OnBindWidget must have built the pool before
 * the first toast.
 */
#include "screens/toast/toast_view.h"

#include "framework/events/event_message.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/instantiate.h"
#include "gameengine/core/transform.h"
#include "gameengine/tween/ease.h"
#include "gameengine/tween/shortcuts.h"
#include "gameengine/tween/tween.h"

namespace RareDaros::Quillory::Toast {

void ToastView::ItemView::OnBindWidget() {
    m_canvasGroup = gameObject()->GetComponent<ge::CanvasGroup>();
    CheckComponent(m_canvasGroup.get(), "CanvasGroup");
    m_txt = FindText("Text");
}

// The sequence holds self, which keeps the item alive until it is handed back. The view is only a
// raw pointer, so a handle on its widget is captured too, and the last step does nothing once that
// widget is gone.
void ToastView::ItemView::DoShow(const std::string& content, ToastView* view,
                                 const std::shared_ptr<ItemView>& self) {
    ge::RectTransform* rect = ui()->GetRectTransform();
    ge::CanvasGroup* group = m_canvasGroup.get();
    // Starts 300 units below the resting place at y = 0, to which the first tween raises it.
    rect->SetAnchoredPosition(ge::Vector2{0.0f, -kRise});
    ge::Handle<PirnEngine::BaseWidget> owner(view->ui());
    // The fade-in is joined to the rise, so both take the same 0.5 s; with the 2 s hold and the
    // 0.3 s fade-out a toast lasts 2.8 s.
    ge::Sequence::Create()
        .AppendCallback([group] { group->SetAlpha(0.0f); })
        .Append(ge::DOAnchorPosY(rect, 0.0f, 0.5f).SetEase(ge::Ease::OutBack))
        .Join(ge::DOFade(group, 1.0f, 0.5f))
        .AppendInterval(2.0f)
        .Append(ge::DOFade(group, 0.0f, 0.3f))
        .AppendCallback([view, owner, self] {
            if (owner.get())
                view->OnItemCompleted(self);
        });
    Show();
    m_txt->SetText(content);
}

void ToastView::OnBindWidget() {
    m_template = FindChild<PirnEngine::BaseWidget>(kItemWidget);
    if (!m_template)
        throw ge::SystemException(ge::Format("Widget name: {0} is not found!", kItemWidget));
    m_template->Init();
    auto first = std::make_shared<ItemView>();
    first->BindWidget(m_template);
    pool = std::make_unique<PirnEngine::ObjectPool<ItemView>>(
        [this] {
            // Copies get the template's parent, so they rise in the same coordinates.
            ge::GameObject* copy =
                ge::Instantiate(m_template->GetGameObject(), m_template->GetTransform()->parent());
            auto* widget = copy->GetComponent<PirnEngine::BaseWidget>();
            widget->Init();
            copy->transform()->SetLocalScale(ge::Vector3{1.0f, 1.0f, 1.0f});
            auto item = std::make_shared<ItemView>();
            item->BindWidget(widget);
            return item;
        },
        [](const std::shared_ptr<ItemView>& item) { item->Close(); });
    pool->Release(first);
    // The template counts as made: it is the pool's first item.
    pool->SetCountAll(1);
}

void ToastView::ToastText(const std::string& text) {
    // Sleep closes the view, so the first toast afterwards has to show it again.
    if (!gameObject()->activeSelf())
        Show();
    ++m_itemCount;
    std::shared_ptr<ItemView> item = pool->Get();
    item->DoShow(text, this, item);
}

void ToastView::OnItemCompleted(const std::shared_ptr<ItemView>& child) {
    --m_itemCount;
    pool->Release(child);
    // With two toasts overlapping, the first to end lowers the count to 1 and nothing is posted;
    // the second brings it to 0 and sends the sleep, with its item already released.
    if (m_itemCount == 0)
        Post(CreateModuleSleepEvent("Toast"));
}

}  // namespace RareDaros::Quillory::Toast
