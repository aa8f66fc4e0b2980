/*
 * Binds the sign-in screen's widgets once and then lets its owner drive them through plain
 * setters. BindWidget has to run first, since the other methods work on the handles it stores. Day
 * numbers coming in run from 1 to 7 and are shifted by one to index the cells. The Show methods
 * for receive, countdown, reconnect and connecting switch the same few controls between modes, so
 * the latest call decides what is seen. Taps leave through the two public actions, and fly effects
 * leave as events.
 */
#include "screens/sign/sign_view.h"

#include "framework/events/event_message.h"
#include "gameengine/core/format.h"
#include "ui/i18n/i18n.h"

namespace RareDaros::Quillory::Sign {

namespace {

ge::GameObject* Object(ge::Transform* root, const std::string& path) {
    return PirnEngine::IHotFixedUIBehavior::NeedChild(root, path)->gameObject();
}

// An empty handle is skipped, so a cell without a given part needs no special case at the call.
void SetActive(const ge::Handle<ge::GameObject>& object, bool active) {
    if (ge::GameObject* o = object.get())
        o->SetActive(active);
}

}  // namespace

void SignView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    for (int i = 0; i < kDays; ++i) {
        DayItem& d = m_days[static_cast<size_t>(i)];
        ge::Transform* t = NeedChild(transform(), "Content/Daily" + std::to_string(i));
        d.transform = t;
        for (int b = 0; b < 2; ++b)
            d.m_bgs[static_cast<size_t>(b)] = Object(t, "Bg/Bg" + std::to_string(b));
        d.m_receive = Object(t, "Receive");
        d.m_textRewardCount = NeedChild(t, "Text")->GetComponent<ge::Text>();
        // Only the first six cells have title objects and a day text. For the seventh those
        // handles stay empty, which is why SetDayInfo and SetDayStau test day < kDays before using
        // them.
        if (i < kDays - 1) {
            for (int k = 0; k < 3; ++k)
                d.m_titles[static_cast<size_t>(k)] = Object(t, "Title/title" + std::to_string(k));
            d.m_textDayCount = NeedChild(t, "Title/Text")->GetComponent<ge::Text>();
            d.m_receiveSign = Object(t, "1-6Day");
        } else {
            d.m_receiveSign = Object(t, "7Day");
        }
    }
    m_textCountDown = FindText("Content/ReceiveReward/Text");
    m_textReceive = Object(transform(), "Content/ReceiveReward/TextImage");
    // The action is looked up at the tap and not at binding, so the owner may assign it later;
    // while it is empty a tap does nothing.
    m_btnReceiveReward = SetButtonListener("Content/ReceiveReward", ge::Action<>([this] {
                                               if (OnReceiveReward)
                                                   OnReceiveReward();
                                           }));
    m_btnReconnect = SetButtonListener("Content/BtnReconnect", ge::Action<>([this] {
                                           if (OnReConnect)
                                               OnReConnect();
                                       }));
    m_connecting = Object(transform(), "Content/Connecting");
    m_coinEndPosition = NeedChild(transform(), "Content/CoinEndPosition");
    m_lifeEndPosition = NeedChild(transform(), "Content/LifeEndPosition");
    SetButtonListener("Content/Close", ge::Action<>([] { Post(CreateModuleSleepEvent("Sign")); }));
}

void SignView::SetDayInfo(int day, int reward) {
    if (day < 1 || day > kDays)
        return;
    DayItem& d = m_days[static_cast<size_t>(day - 1)];
    if (day < kDays)
        d.m_textDayCount->SetText(I18n::I18n::GetValue(ge::Format("第  {0}  天", day)));
    d.m_textRewardCount->SetText(ge::Format("x{0}", reward));
}

// Day is 1-based, and a day outside 1 to 7 changes nothing. The state picks the title and
// background, while isLastDay alone decides whether the cell's sign marker shows.
void SignView::SetDayStau(int day, bool isToday, bool isLastDay, DayStau stau) {
    if (day < 1 || day > kDays)
        return;
    DayItem& d = m_days[static_cast<size_t>(day - 1)];
    const bool received = stau == DayStau::Received;
    if (day < kDays) {
        // Index into m_titles: 0 past, 1 today, 2 future. A day received today keeps title 1, a
        // day received earlier gets 0, and NotYet stays at 2.
        int title = 2;
        if (stau == DayStau::ToReceive || (received && isToday))
            title = 1;
        else if (received)
            title = 0;
        for (int k = 0; k < 3; ++k)
            SetActive(d.m_titles[static_cast<size_t>(k)], k == title);
    }
    SetActive(d.m_receive, received);
    SetActive(d.m_bgs[0], !received);
    SetActive(d.m_bgs[1], received);
    SetActive(d.m_receiveSign, isLastDay);
}

void SignView::ShowReceive() {
    m_btnReceiveReward->gameObject()->SetActive(true);
    m_btnReceiveReward->SetInteractable(true);
    m_btnReconnect->gameObject()->SetActive(false);
    SetActive(m_connecting, false);
    // The countdown text and the receive image share the button, so one is blanked whenever the
    // other is shown.
    m_textCountDown->SetText("");
    SetActive(m_textReceive, true);
}

void SignView::ShowNextReceiveTime(const std::string& time) {
    m_btnReceiveReward->gameObject()->SetActive(true);
    m_btnReceiveReward->SetInteractable(false);
    m_btnReconnect->gameObject()->SetActive(false);
    SetActive(m_connecting, false);
    m_textCountDown->SetText(time);
    SetActive(m_textReceive, false);
}

// Leaves the receive button's text and interactable flag as they were; ShowReceive and
// ShowNextReceiveTime both set them again when the button returns.
void SignView::ShowNoConnect() {
    m_btnReceiveReward->gameObject()->SetActive(false);
    m_btnReconnect->gameObject()->SetActive(true);
    SetActive(m_connecting, false);
}

// Does not touch the receive button, which keeps the visibility the previous Show call gave it.
void SignView::ShowConnecting() {
    m_btnReconnect->gameObject()->SetActive(false);
    SetActive(m_connecting, true);
}

// Day must be 1 to 7 here, because unlike in the setters it is not checked before indexing. The
// callback travels inside the event and is not run here, so its timing is up to the event's
// handler.
void SignView::PostFly(const char* eventName, int day, ge::Transform* end,
                       ge::Action<> endCallback) {
    auto evt = PirnEngine::EventMessage::Get(eventName);
    (*evt)["callback"] = std::move(endCallback);
    // Day cells and end points are all children of "Content", so their local positions can be
    // compared directly. A missing transform gives the zero vector.
    ge::Transform* start = m_days[static_cast<size_t>(day - 1)].transform.get();
    (*evt)["startPosition"] = start ? start->localPosition() : ge::Vector3{};
    (*evt)["endPosition"] = end ? end->localPosition() : ge::Vector3{};
    Post(evt);
}

void SignView::ShowCoinEffect(int day, ge::Action<> endCallback) {
    PostFly("uieffect.coin", day, m_coinEndPosition.get(), std::move(endCallback));
}

void SignView::ShowLifeEffect(int day, ge::Action<> endCallback) {
    PostFly("uieffect.life", day, m_lifeEndPosition.get(), std::move(endCallback));
}

}  // namespace RareDaros::Quillory::Sign
