/*
 * Drives the chest panel and the reveal panel. The reveal is a coroutine started by Show: it swaps
 * the closed chest for the open one, pops the rewards out one by one and only then offers the
 * receive button. Hide shrinks the panel and afterwards calls StopShow, which clears the routine,
 * the items and their tweens for the next round. The item handles and the running routine are the
 * state these methods share.
 */
#include "screens/starreward/star_reward_view.h"

#include "gameengine/core/format.h"
#include "gameengine/tween/ease.h"
#include "gameengine/tween/shortcuts.h"
#include "gameengine/tween/tween.h"

namespace RareDaros::Quillory::StarReward {

namespace {

void SetActive(const ge::Handle<ge::GameObject>& object, bool active) {
    if (ge::GameObject* o = object.get())
        o->SetActive(active);
}

// The order must match RewardData::giftIndex, which indexes the items bound from these paths.
constexpr const char* kItemPaths[4] = {"Content/Root/Coin", "Content/Root/Lightning",
                                       "Content/Root/Fire", "Content/Root/Rainbow"};

}  // namespace

void StarRewardView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    SetButtonListener("Content/BtnConfirm", ge::Action<>([this] {
                          if (OnConfirm)
                              OnConfirm();
                      }));
    SetButtonListener("Content/Close", ge::Action<>([this] {
                          if (OnClose)
                              OnClose();
                      }));
    m_hasReward = NeedChild("Content/BtnConfirm/Has")->gameObject();
    m_hasNoReward = NeedChild("Content/BtnConfirm/HasNo")->gameObject();
    m_boxAnimator = NeedChild("Content/Coin")->GetComponent<ge::Animator>();
}

void StarRewardView::SetReward(bool hasReward) {
    SetActive(m_hasReward, hasReward);
    SetActive(m_hasNoReward, !hasReward);
    if (ge::Animator* animator = m_boxAnimator.get())
        animator->Play(hasReward ? "WantOpen" : "Idle");
}

void StarRewardGetView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    m_btnReceive = SetButtonListener("Content/BtnConfirm", ge::Action<>([this] {
                                         if (OnReceiveGet)
                                             OnReceiveGet();
                                     }));
    for (size_t i = 0; i < m_rewardItems.size(); ++i) {
        ge::Transform* item = NeedChild(kItemPaths[i]);
        m_rewardItems[i].transform = item;
        m_rewardItems[i].textCount = item->Find("Text")->GetComponent<ge::Text>();
        // Items start hidden; the reveal activates just those that were won.
        item->gameObject()->SetActive(false);
    }
    m_closeRoot = NeedChild("Content/Root/CloseRoot")->gameObject();
    m_openRoot = NeedChild("Content/Root/OpenRoot");
    m_root = NeedChild("Content/Root");
    m_openParticle = NeedChild("Content/Root/Particle")->gameObject();
}

void StarRewardGetView::Show(std::vector<RewardData> rewardDatas) {
    HotFixedView::Show();
    m_btnReceive->gameObject()->SetActive(false);
    // Hide leaves the root at scale 0, so without this reset a second reveal would be invisible.
    m_root->SetLocalScale(ge::Vector3{1.725f, 1.725f, 1.725f});
    // A reveal still running would go on animating the same items next to the new one.
    if (m_showRoutine)
        StopCoroutine(m_showRoutine);
    SetActive(m_closeRoot, true);
    m_openRoot->gameObject()->SetActive(false);
    SetActive(m_openParticle, false);
    m_showRoutine = StartCoroutine(DoShowReward(std::move(rewardDatas)));
}

// Takes the list by value, so the rewards live in the coroutine's own frame across the waits,
// after Show has returned.
ge::Routine StarRewardGetView::DoShowReward(std::vector<RewardData> rewardDatas) {
    co_await ge::WaitForSeconds{1.0f};
    SetActive(m_closeRoot, false);
    m_openRoot->gameObject()->SetActive(true);
    SetActive(m_openParticle, true);
    co_await ge::WaitForSeconds{0.2f};
    const int n = static_cast<int>(rewardDatas.size());
    for (int i = 0; i < n; ++i) {
        PlaySfx("reward_get");
        co_await ge::WaitForSeconds{0.1f};
        ge::Transform* open = m_openRoot.get();
        // The open chest stretches and hops up 30 units, then settles, each half taking 0.2 s, as
        // if throwing the reward out.
        ge::Sequence::Create()
            .Append(ge::DOScale(open, ge::Vector3{0.95f, 1.1f, 0.0f}, 0.2f))
            .Append(ge::DOScale(open, ge::Vector3{1, 1, 1}, 0.2f))
            .Insert(0.0f, ge::DOLocalMove(open, ge::Vector3{0, 30, 0}, 0.2f))
            .Insert(0.2f, ge::DOLocalMove(open, ge::Vector3{1, 1, 1}, 0.2f));
        const RewardData& reward = rewardDatas[static_cast<size_t>(i)];
        // giftIndex must be 0 to 3. Each kind has a single item, so a list should name a kind only
        // once.
        RewardItem& item = m_rewardItems[static_cast<size_t>(reward.giftIndex)];
        ge::Transform* t = item.transform.get();
        item.textCount->SetText(ge::Format("x {0}", reward.count));
        // Items are reused between reveals, so the scale and position left by the last one are
        // reset before the item is made visible.
        t->SetLocalScale(ge::Vector3{});
        t->SetLocalPosition(ge::Vector3{0, 60, 0});
        t->gameObject()->SetActive(true);
        // Spreads n items 200 apart around 0. One item gives x = 0; two give 200 * (-0.5 + 0) =
        // -100 and 200 * (-0.5 + 1) = 100. The division is done in float, as an integer one would
        // lose the half step.
        const float x = 200.0f * (static_cast<float>(1 - n) / 2.0f + static_cast<float>(i));
        ge::Sequence::Create()
            .Append(ge::DOScale(t, 1.0f, 0.5f).SetEase(ge::Ease::OutBack))
            .Append(ge::DOScale(t, 1.4f, 0.45f).SetDelay(0.2f))
            .Append(ge::DOScale(t, 1.0f, 0.2f).SetEase(ge::Ease::InBack))
            .Insert(0.5f, ge::DOLocalMove(t, ge::Vector3{x, 360, 0}, 0.65f)
                              .SetDelay(0.2f)
                              .SetEase(ge::Ease::OutQuart));
        // Matches the 0.5 s pop of the item, so the next reward appears while this one travels to
        // its place in the row.
        co_await ge::WaitForSeconds{0.5f};
    }
    co_await ge::WaitForSeconds{0.6f};
    m_btnReceive->gameObject()->SetActive(true);
    co_await ge::NextFrame{};
    // An empty handle marks the reveal as finished, leaving Show and StopShow nothing to stop.
    m_showRoutine = {};
}

// Stops the routine first, so it cannot start new tweens after the existing ones are killed.
// Calling it with no reveal running is harmless to the handle, which is simply empty.
void StarRewardGetView::StopShow() {
    if (m_showRoutine)
        StopCoroutine(m_showRoutine);
    m_showRoutine = {};
    for (RewardItem& item : m_rewardItems) {
        if (ge::Transform* t = item.transform.get()) {
            t->gameObject()->SetActive(false);
            ge::Tween::KillTweensOf(t);
        }
    }
    ge::Tween::KillTweensOf(m_root.get());
    ge::Tween::KillTweensOf(m_openRoot.get());
}

// The callback runs last, when the panel is closed and its items are hidden. The completion uses
// this view, so the view has to outlive the 0.5 s shrink.
void StarRewardGetView::Hide(ge::Action<> callback) {
    ge::DOScale(m_root.get(), 0.0f, 0.5f).SetEase(ge::Ease::InBack).OnComplete([this, callback] {
        Close();
        StopShow();
        if (callback)
            callback();
    });
}

}  // namespace RareDaros::Quillory::StarReward
