#include "game/level/pass_condition_view.h"

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "gameengine/anim/animation_state.h"
#include "gameengine/anim/skeleton_graphic.h"
#include "gameengine/core/log.h"
#include "gameengine/core/scope_exit.h"

namespace RareDaros::Quillory::Game {

PassConditionView::~PassConditionView() = default;

void PassConditionView::BindWidget(PirnEngine::BaseWidget* widget) {
    HotFixedView::BindWidget(widget);
    m_animUI = FindChild<ge::SkeletonGraphic>("Content/SpineAnimUi");
    // The banner's own node (an empty path) carries the skip button.
    SetButtonListener("", [this] { OnSkip(); });
}

void PassConditionView::Show(ge::Action<> onEndCallback) {
    // A showing still under way ends first, so its callback runs once too.
    if (m_endCallback) {
        StopShowProcess();
        End();
    }
    HotFixedView::Show();
    if (!m_isInit) {
        if (ge::SkeletonGraphic* anim = m_animUI.get()) {
            m_isInit = true;
            std::weak_ptr<bool> alive = alive_;
            anim->animationState().onComplete() += [this, alive](ge::TrackEntry& entry) {
                if (alive.expired())
                    return;
                // Only the entry this showing started ends it.
                if (entry_.lock().get() != &entry)
                    return;
                entry_.reset();
                OnAnimEnd();
            };
        }
    }
    m_endCallback = std::move(onEndCallback);
    ++showing_;
    entry_.reset();
    // The figure waits for this showing's own start, also when an earlier
    // showing left it playing.
    if (ge::SkeletonGraphic* anim = m_animUI.get())
        anim->animationState().ClearTrack(0);
    m_showProcess = StartCoroutine(DoShow());
}

ge::Routine PassConditionView::DoShow() {
    const int showing = showing_;
    std::weak_ptr<bool> alive = alive_;
    // Stopped, failed or without a figure to play: the banner ends here
    // rather than leave the level waiting.
    ge::OnScopeExit unplayed("goal banner: ending the banner", [this, alive, showing] {
        if (alive.expired() || showing != showing_)
            return;
        m_showProcess = {};
        Close();
        End();
    });
    co_await ge::WaitForSeconds{kStartDelay};
    ge::SkeletonGraphic* anim = m_animUI.get();
    if (!anim)
        co_return;
    entry_ = anim->animationState().SetAnimation(0, kAnimationName, false);
    unplayed.Disarm();
    m_showProcess = {};
}

void PassConditionView::OnAnimEnd() {
    Close();
    End();
}

void PassConditionView::OnSkip() {
    StopShowProcess();
    entry_.reset();
    Close();
    End();
}

void PassConditionView::OnDisable() {
    // Closed from outside before the banner ended: the level still goes on,
    // once.
    if (!m_endCallback)
        return;
    StopShowProcess();
    entry_.reset();
    End();
}

void PassConditionView::StopShowProcess() {
    if (ge::RoutineHandle process = std::exchange(m_showProcess, {})) {
        // The routine's exit sees another showing and ends nothing itself.
        ++showing_;
        StopCoroutine(process);
    }
}

void PassConditionView::End() {
    if (ge::Action<> callback = std::exchange(m_endCallback, nullptr))
        callback();
}

}  // namespace RareDaros::Quillory::Game
