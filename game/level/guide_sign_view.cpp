/*
 * Routes both close controls of the hint panel into one closing path that hands control back to
 * the caller of Show. The root button first queues a sleep of "Guide", while the confirm button
 * only closes. BindWidget wires the taps, and Show supplies the callback they consume.
 */
#include "game/level/guide_sign_view.h"

#include <utility>

#include "gameengine/canvas/button.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/transform.h"

namespace RareDaros::Quillory::Game {

void GuideSignView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    if (auto* root = gameObject()->GetComponent<ge::Button>()) {
        root->onClick().RemoveAllListeners();
        root->onClick().AddListener([this] {
            Post(CreateModuleSleepEvent("Guide"));
            CloseAndCallBack();
        });
    }
    // Probed first, so a template without this node or its button still binds with the root alone.
    ge::Transform* confirm = transform()->Find("Content/BtnConfirm");
    if (confirm && confirm->GetComponent<ge::Button>())
        SetButtonListener("Content/BtnConfirm", [this] { CloseAndCallBack(); });
}

void GuideSignView::Show(ge::Action<> guideCallback) {
    HotFixedBaseView::Show();
    // A callback still held from an earlier Show is dropped without running.
    m_guideCallback = std::move(guideCallback);
}

void GuideSignView::CloseAndCallBack() {
    Close();
    // Cleared before it runs, so a callback that shows the panel again keeps
    // the callback it gives.
    if (ge::Action<> callback = std::exchange(m_guideCallback, nullptr))
        callback();
}

}  // namespace RareDaros::Quillory::Game
