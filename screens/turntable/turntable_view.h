#pragma once
// The prize wheel (widget "TurntableView"): the wheel at "Content/Table"
// with eight 45-degree slots (slot i under the pointer at 22.5 + 45 i
// degrees), the video, count and reconnect controls, the four fly markers,
// the growing gift box and the booster popup "Content/GiftReceive".

#include <string>

#include "gameengine/canvas/button.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/game_object.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Turntable {

enum class GiftType { Box = 0, Coin = 1, Lift = 2 };
enum class ItemType { Lightning = 0, Rainbow = 1, Fire = 2 };

class TurntableView : public PirnEngine::HotFixedView {
public:
    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;

    ge::Action<> OnClose;
    ge::Action<int> OnTurnEnd;
    ge::Action<> OnTurnConfirm;
    ge::Action<> OnReconnect;
    // The booster popup is up and needs input.
    ge::Action<> OnGiftShown;

    void ResetTable();
    void StartTurn(int index);
    void SetCountEnable(bool enable);
    void SetReceiveEnable(bool enable);
    void SetReconnectEnable(bool enable);
    void SetCountTime(const std::string& text);
    void ShowCoinEffect(ge::Action<> callback);
    void ShowLifeEffect(ge::Action<> callback);
    void ShowGift(ItemType itemType, ge::Action<> callback);
    void OnGiftReceiveClose();

    int currentIndex() const { return m_currentIndex; }

private:
    void PostFly(const char* eventName, ge::Transform* start, ge::Transform* end,
                 ge::Action<> callback);

    ge::Handle<ge::Button> m_btnReceive;
    ge::Handle<ge::Text> m_textCountTime;
    ge::Handle<ge::GameObject> m_btnReceiveGray;
    ge::Handle<ge::Button> m_btnReconnect;
    ge::Handle<ge::Transform> m_coinStartPosition;
    ge::Handle<ge::Transform> m_coinEndPosition;
    ge::Handle<ge::Transform> m_lifeStartPosition;
    ge::Handle<ge::Transform> m_lifeEndPosition;
    ge::Handle<ge::Transform> m_table;
    ge::Handle<ge::Transform> m_gift;
    ge::Handle<ge::GameObject> m_giftReceiveRoot;
    ge::Handle<ge::GameObject> m_giftLightning;
    ge::Handle<ge::GameObject> m_giftRainbow;
    ge::Handle<ge::GameObject> m_giftFire;
    int m_currentIndex = -1;
    ge::Action<> m_itemTypeCallback;
};

}  // namespace RareDaros::Quillory::Turntable
