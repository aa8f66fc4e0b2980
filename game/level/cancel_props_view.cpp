/*
 * Keeps handles to three texts under one strip and shows the one that matches the bubble code
 * passed to Show. BindWidget has to run first, since it fills the handles that Show compares. The
 * cancel click reads OnCancel at click time, so the owner may set it after binding.
 */
#include "game/level/cancel_props_view.h"

#include "game/common/game_types.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/transform.h"

namespace RareDaros::Quillory::Game {

namespace {

ge::GameObject* NodeAt(ge::Transform* root, const char* path) {
    ge::Transform* t = root ? root->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
}

}  // namespace

void CancelPropsView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    SetButtonListener("Content/BtnCancel", [this] {
        if (OnCancel)
            OnCancel();
    });
    m_rainbow = NodeAt(transform(), "Content/Text0");
    m_fire = NodeAt(transform(), "Content/Text1");
    m_lightning = NodeAt(transform(), "Content/Text2");
}

void CancelPropsView::Show(int bubbleType) {
    HotFixedBaseView::Show();
    ge::GameObject* chosen = nullptr;
    switch (bubbleType) {
        case BubbleType::BUBBLE_RAINBOW:
            chosen = m_rainbow.get();
            break;
        case BubbleType::BUBBLE_FIRE:
            chosen = m_fire.get();
            break;
        case BubbleType::BUBBLE_LIGHTNING:
            chosen = m_lightning.get();
            break;
        default:
            // The strip is already visible by now; only the choice of text is skipped.
            return;
    }
    // Texts are compared by pointer, so code 25 turns m_fire on and the other two off in one pass.
    for (ge::GameObject* text : {m_rainbow.get(), m_fire.get(), m_lightning.get()}) {
        if (text)
            text->SetActive(text == chosen);
    }
}

}  // namespace RareDaros::Quillory::Game
