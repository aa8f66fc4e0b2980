/*
 * Runs the prize wheel from the rewarded video to the shown prize. OnWakeUp connects the video and
 * countdown signals, and SetMode picks which control the view offers. A rewarded close enters
 * OnGiftAdCallback, which draws the slot, credits the profile and starts the spin; the view hands
 * the same index back to OnTurnEnd, which plays the matching effect and then posts the sleep. The
 * two tables filled in Onload share one index, and m_itemType carries the drawn booster from the
 * credit to the popup.
 */
#include "screens/turntable/turntable_module.h"

#include "framework/events/event_message.h"
#include "game/common/reward_gates.h"
#include "game/common/user_info.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/datetime.h"
#include "gameengine/core/format.h"
#include "gameengine/core/routine.h"
#include "screens/turntable/hundred_random.h"
#include "ui/manager/widget_animation.h"

namespace RareDaros::Quillory::Turntable {

GE_REGISTER(TurntableModule, "RareDaros.Quillory.Turntable.TurntableModule")
    .Implements("PirnEngine.IModule");

using Common::UserInfo;
using Common::VideoGiftChecker;
using PirnEngine::WidgetAnimationType;

ge::Random& TurntableModule::random() {
    static ge::Random r;
    return r;
}

ge::Routine TurntableModule::Onload(const PirnEngine::EventMessagePtr&) {
    co_await LoadWidgetAsync(kWidgetName);
    m_turntableView = PirnEngine::HotFixedBaseView::Create<TurntableView>(LoadWidget(kWidgetName));
    m_turntableView->OnTurnConfirm = ge::Action<>([this] { OnVideoConfirm(); });
    m_turntableView->OnReconnect = ge::Action<>([this] { OnReconnect(); });
    m_turntableView->OnTurnEnd = ge::Action<int>([this](int index) { OnTurnEnd(index); });
    // Closing goes through a posted sleep event, so the close button and a finished prize take the
    // same way out.
    m_turntableView->OnClose = ge::Action<>([] { Post(CreateModuleSleepEvent(kModuleName)); });
    m_turntableView->OnGiftShown = ge::Action<>([this] { ReleaseInput(); });
    m_tableDatas = {{GiftType::Lift, 3}, {GiftType::Box, 1},  {GiftType::Lift, 1},
                    {GiftType::Coin, 5}, {GiftType::Lift, 2}, {GiftType::Coin, 15},
                    {GiftType::Lift, 1}, {GiftType::Coin, 10}};
    // Parallel to m_tableDatas and summing to 100: entry i is the chance of slot i. The running
    // sums are 5, 10, 30, 35, 45, 65, 80, 100, so a draw of 32 lands on index 3, five coins. A
    // change to one table needs the matching change in the other.
    m_probabilitys = {5, 5, 20, 5, 10, 20, 15, 20};
}

void TurntableModule::OnUnload(const PirnEngine::EventMessagePtr&) {
    // The handlers use m_turntableView without a null check, so the connections go before the
    // view.
    m_connections.clear();
    m_turntableView.reset();
    UnloadWidget(kWidgetName);
}

void TurntableModule::OnAwake(const PirnEngine::EventMessagePtr&) {}

void TurntableModule::OnWakeUp(const PirnEngine::EventMessagePtr&) {
    m_turntableView->ResetTable();
    m_turntableView->Show(WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_UPPER, 0.4f, 27, 0.0f);
    m_video = Common::AdMerger::Instance().GetAdsVideo(kVideoSlot);
    // Cleared before connecting, so the list holds this wake's handlers alone; a second reward
    // handler would draw and credit another prize for the same video.
    m_connections.clear();
    if (m_video) {
        m_connections.push_back(m_video->OnAdLoaded.Connect(ge::Action<>([this] { SetMode(); })));
        m_connections.push_back(m_video->OnAdClosedWithReward.Connect(
            ge::Action<>([this] { OnGiftAdCallback(true); })));
        m_connections.push_back(m_video->OnAdClosedWithoutReward.Connect(
            ge::Action<>([this] { OnGiftAdCallback(false); })));
    }
    m_connections.push_back(VideoGiftChecker::instance().OnVideoGiftCount.Connect(
        ge::Action<int64_t>([this](int64_t left) { OnVideoGiftCount(left); })));
    SetMode();
    Post(PirnEngine::EventMessage::Get("coinshop.show"));
}

void TurntableModule::OnSleep(const PirnEngine::EventMessagePtr&) {
    m_turntableView->Close(WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER, 0.4f, nullptr, 26,
                           0.0f);
    m_connections.clear();
    ReleaseInput();
    Post(PirnEngine::EventMessage::Get("coinshop.hide"));
}

// Turns on exactly one of the three controls: the countdown while the gate runs, else the video
// button when a video is loaded, else reconnect, which also covers a null m_video.
void TurntableModule::SetMode() {
    const bool counting = VideoGiftChecker::instance().NeedCount();
    const bool ready = !counting && m_video && m_video->IsLoad();
    m_turntableView->SetCountEnable(counting);
    m_turntableView->SetReceiveEnable(ready);
    m_turntableView->SetReconnectEnable(!counting && !ready);
}

void TurntableModule::OnVideoConfirm() {
    if (!m_video)
        return;
    if (m_video->IsLoad())
        m_video->Show();
    else
        m_video->Load();
}

// A load that succeeds reaches SetMode through OnAdLoaded. With a video already loaded, or none at
// all, there is nothing to wait for and the controls are refreshed here.
void TurntableModule::OnReconnect() {
    if (m_video && !m_video->IsLoad())
        m_video->Load();
    else
        SetMode();
}

void TurntableModule::OnVideoGiftCount(int64_t leftTime) {
    // A nonzero value is the time left in ticks and only changes the text; zero means the gate has
    // ended.
    if (leftTime != 0) {
        m_turntableView->SetCountTime(ge::Format("{0:mm:ss}", ge::DateTime(leftTime)));
        return;
    }
    m_turntableView->SetCountEnable(false);
    if (m_video && m_video->IsLoad())
        SetMode();
    else if (m_video)
        m_video->Load();
}

// The flag pairs each UnActiveInteractable with one ActiveInteractable. ReleaseInput is reached
// from the popup, the flight's end and the sleep, and whichever comes second finds the flag down
// and does nothing.
void TurntableModule::BlockInput() {
    if (m_inputBlocked)
        return;
    m_inputBlocked = true;
    UnActiveInteractable();
}

void TurntableModule::ReleaseInput() {
    if (!m_inputBlocked)
        return;
    m_inputBlocked = false;
    ActiveInteractable();
}

void TurntableModule::OnGiftAdCallback(bool isSuccess) {
    if (!isSuccess) {
        // No reward means no draw and no new gate, just a request for the next video.
        if (m_video)
            m_video->Load();
        return;
    }
    BlockInput();
    // The slot is drawn first and the booster, for the box alone, second from the same generator,
    // so a seeded run depends on this order.
    const int index = HundredRandom(m_probabilitys).GetRandomIndex(random());
    const TableData slot = m_tableDatas[static_cast<size_t>(index)];
    auto user = UserInfo::GetInstance();
    switch (slot.giftType) {
        case GiftType::Coin:
            user->SetCoin(user->coin() + slot.count);
            break;
        case GiftType::Lift:
            user->SetLife(user->life() + slot.count);
            break;
        case GiftType::Box: {
            // Splits the draw into near thirds: 0.7 gives Lightning, 0.5 Rainbow and 0.2 Fire. The
            // choice is kept in m_itemType because the popup needs it after the spin.
            const double b = random().value();
            if (b > 0.66) {
                m_itemType = ItemType::Lightning;
                user->SetLightningBubbleCount(user->lightningBubbleCount() + 1);
            } else if (b > 0.33) {
                m_itemType = ItemType::Rainbow;
                user->SetRainbowBubbleCount(user->rainbowBubbleCount() + 1);
            } else {
                m_itemType = ItemType::Fire;
                user->SetFireBubbleCount(user->fireBubbleCount() + 1);
            }
            break;
        }
    }
    user->SetGiftTime(ge::DateTime::Now().Ticks());
    VideoGiftChecker::instance().NotifyCountReset();
    VideoGiftChecker::instance().StartGiftCountDown();
    // The prize is already settled and credited; the view is told where to stop and returns this
    // index when it does.
    m_turntableView->StartTurn(index);
    m_turntableView->SetCountEnable(true);
}

void TurntableModule::OnTurnEnd(int index) {
    const TableData slot = m_tableDatas[static_cast<size_t>(index)];
    // Runs when the effect is over. The amount was credited at the draw, so for coins and lives
    // only the change notification is sent here, after the flight. A box sends neither, and its
    // ReleaseInput finds input already released by OnGiftShown.
    ge::Action<> callback([this, kind = slot.giftType] {
        if (kind == GiftType::Lift)
            UserInfo::GetInstance()->NotifyLifeChange();
        else if (kind == GiftType::Coin)
            UserInfo::GetInstance()->NotifyCoinChange();
        ReleaseInput();
        Post(CreateModuleSleepEvent(kModuleName));
    });
    switch (slot.giftType) {
        case GiftType::Coin:
            m_turntableView->ShowCoinEffect(callback);
            break;
        case GiftType::Lift:
            m_turntableView->ShowLifeEffect(callback);
            break;
        case GiftType::Box:
            // This callback waits for the player to close the popup, unlike the flights, which end
            // by themselves.
            m_turntableView->ShowGift(m_itemType, callback);
            break;
    }
}

}  // namespace RareDaros::Quillory::Turntable
