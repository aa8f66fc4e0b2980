/*
 * Animates coins or a heart from a start to an end position on a tween timeline. Each node is
 * placed by Launch, grown to full size and moved by Land, which hides it on arrival. Both flights
 * finish in End, which closes the overlay before telling the caller.
 */
#include "screens/uieffect/ui_effect_view.h"

#include <string>

#include "gameengine/core/game_object.h"
#include "gameengine/tween/ease.h"
#include "gameengine/tween/shortcuts.h"
#include "gameengine/tween/tween.h"

namespace RareDaros::Quillory::UIEffect {

namespace {

// Starts at half size, so the scale tween that follows has something to grow.
void Launch(ge::Transform* node, ge::Vector3 at) {
    node->SetLocalScale(ge::Vector3{0.5f, 0.5f, 0.5f});
    node->gameObject()->SetActive(true);
    node->SetLocalPosition(at);
}

// Out to the counter: slow start, fast arrival, gone on landing.
ge::Tween Land(ge::Transform* node, ge::Vector3 end) {
    // The completion runs a second or more later, so it holds a handle and checks it rather than
    // trusting the raw pointer.
    ge::Handle<ge::Transform> handle(node);
    return ge::DOLocalMove(node, end, 1.0f).SetEase(ge::Ease::InQuart).OnComplete([handle] {
        if (ge::Transform* t = handle.get())
            t->gameObject()->SetActive(false);
    });
}

}  // namespace

void UIEffectView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    m_effectLife = NeedChild("Content/Life");
    for (int i = 0; i < kCoinCount; ++i)
        m_effectCoins[i] = NeedChild("Content/Coin" + std::to_string(i));
}

void UIEffectView::ShowCoinEffect(ge::Vector3 startLocalPosition, ge::Vector3 endLocalPosition,
                                  ge::Action<> endCallback) {
    ge::Sequence seq = ge::Sequence::Create();
    for (int i = 0; i < kCoinCount; ++i) {
        ge::Transform* coin = m_effectCoins[i].get();
        // Coins start 0.1 seconds apart, grow for 0.5 and fly for 1. Coin 4 starts at 0.4 and
        // lands at 1.9, which is when the sequence completes.
        const float at = 0.1f * static_cast<float>(i);
        seq.InsertCallback(at, [this, handle = m_effectCoins[i], startLocalPosition] {
            PlaySfx("coin_get");
            // Two separate statements fix the order of the draws, which a seeded run relies on.
            // Both are made even if the node is gone. With a = -1 and b = 0.5 the coin starts 50
            // left and 25 up.
            const float a = m_random.Range(-1.0f, 1.0f);
            const float b = m_random.Range(-1.0f, 1.0f);
            if (ge::Transform* t = handle.get())
                Launch(t, startLocalPosition + ge::Vector3{kScatter * a, kScatter * b, 0.0f});
        });
        seq.Insert(at, ge::DOScale(coin, 1.0f, 0.5f).SetEase(ge::Ease::OutBack));
        seq.Insert(at + 0.5f, Land(coin, endLocalPosition));
    }
    // The callback is copied into the completion, since the caller's parameter is gone by then.
    seq.OnComplete([this, endCallback] { End(endCallback); });
}

void UIEffectView::ShowLifeEffect(ge::Vector3 startLocalPosition, ge::Vector3 endLocalPosition,
                                  ge::Action<> endCallback) {
    ge::Transform* life = m_effectLife.get();
    PlaySfx("life_get");
    // One node needs no stagger, so it is placed at once; growth and flight follow in turn, 1.5
    // seconds in all.
    Launch(life, startLocalPosition);
    ge::Sequence::Create()
        .Append(ge::DOScale(life, 1.0f, 0.5f).SetEase(ge::Ease::OutBack))
        .Append(Land(life, endLocalPosition))
        .OnComplete([this, endCallback] { End(endCallback); });
}

void UIEffectView::End(const ge::Action<>& endCallback) {
    Close();
    if (endCallback)
        endCallback();
}

}  // namespace RareDaros::Quillory::UIEffect
