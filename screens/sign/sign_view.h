#pragma once
// The seven-day sign-in screen (widget "SignView"): seven day cells at
// "Content/Daily0".."Content/Daily6" (the seventh without titles), the
// receive button with its countdown, the reconnect button, the connecting
// sign and the fly effects' end points.

#include <array>
#include <string>

#include "gameengine/canvas/button.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/game_object.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Sign {

// The state a day cell shows.
enum class DayStau { NotYet = 0, ToReceive = 1, Received = 2 };

class SignView : public PirnEngine::HotFixedView {
public:
    static constexpr int kDays = 7;

    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;

    ge::Action<> OnReceiveReward;
    ge::Action<> OnReConnect;

    void SetDayInfo(int day, int reward);
    void SetDayStau(int day, bool isToday, bool isLastDay, DayStau stau);
    void ShowReceive();
    void ShowNextReceiveTime(const std::string& time);
    void ShowNoConnect();
    void ShowConnecting();
    void ShowCoinEffect(int day, ge::Action<> endCallback);
    void ShowLifeEffect(int day, ge::Action<> endCallback);

private:
    struct DayItem {
        ge::Handle<ge::Transform> transform;
        std::array<ge::Handle<ge::GameObject>, 2> m_bgs;
        std::array<ge::Handle<ge::GameObject>, 3> m_titles;  // past, today, future
        ge::Handle<ge::GameObject> m_receive;
        ge::Handle<ge::Text> m_textDayCount;
        ge::Handle<ge::Text> m_textRewardCount;
        ge::Handle<ge::GameObject> m_receiveSign;
    };

    void PostFly(const char* eventName, int day, ge::Transform* end, ge::Action<> endCallback);

    std::array<DayItem, kDays> m_days;
    ge::Handle<ge::Text> m_textCountDown;
    ge::Handle<ge::GameObject> m_textReceive;
    ge::Handle<ge::Button> m_btnReceiveReward;
    ge::Handle<ge::Button> m_btnReconnect;
    ge::Handle<ge::GameObject> m_connecting;
    ge::Handle<ge::Transform> m_coinEndPosition;
    ge::Handle<ge::Transform> m_lifeEndPosition;
};

}  // namespace RareDaros::Quillory::Sign
