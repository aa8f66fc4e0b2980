#include "game/level/win_effect_view.h"

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "gameengine/anim/skeleton_animation.h"
#include "gameengine/anim/skeleton_graphic.h"
#include "gameengine/core/log.h"
#include "gameengine/core/scope_exit.h"
#include "gameengine/core/transform.h"
#include "gameengine/tween/shortcuts.h"
#include "gameengine/tween/tween.h"

namespace RareDaros::Quillory::Game {

WinEffectView::~WinEffectView() = default;

void WinEffectView::BindWidget(PirnEngine::BaseWidget* widget) {
    HotFixedView::BindWidget(widget);
    m_anim.Reset();
    if (ge::Transform* node = transform()->Find("SpineAnim")) {
        if (auto* graphic = node->GetComponent<ge::SkeletonGraphic>())
            m_anim = graphic;
        else if (auto* figure = node->GetComponent<ge::SkeletonAnimation>())
            m_anim = figure;
    }
}

void WinEffectView::Show(ge::Action<> onEndCallback) {
    // A showing still under way ends first, so its callback runs once too.
    if (m_endCallback) {
        if (ge::RoutineHandle running = std::exchange(routine_, {}))
            StopCoroutine(running);
        End();
    }
    if (ge::Transform* node = transform()) {
        ge::Tween::KillTweensOf(node);
        node->SetLocalScale({1, 1, 1});
    }
    m_endCallback = std::move(onEndCallback);
    HotFixedView::Show();
    routine_ = StartCoroutine(DoPlay(++showing_));
}

ge::Routine WinEffectView::DoPlay(int showing) {
    std::weak_ptr<bool> alive = alive_;
    // However the routine ends - played out, stopped, or its host gone - the
    // effect closes and the level hears of it once.
    ge::OnScopeExit done("win effect: ending the effect", [this, alive, showing] {
        if (alive.expired() || showing != showing_)
            return;
        routine_ = {};
        Close();
        End();
    });
    co_await ge::WaitForSeconds{kPlayTime};
    if (ge::Transform* node = transform()) {
        ge::Tween shrink = ge::DOScale(node, 0.0f, kShrinkTime);
        co_await shrink.WaitForCompletion();
    }
}

void WinEffectView::OnDisable() {
    // Closed from outside while the effect played: the level goes on, once.
    if (!m_endCallback)
        return;
    if (ge::RoutineHandle running = std::exchange(routine_, {})) {
        ++showing_;
        StopCoroutine(running);
    }
    End();
}

void WinEffectView::End() {
    if (ge::Action<> callback = std::exchange(m_endCallback, nullptr))
        callback();
}

}  // namespace RareDaros::Quillory::Game
