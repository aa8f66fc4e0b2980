/*
 * Connects the panel's controls to the outside in two ways. The close and language buttons and the
 * three switches raise actions that the owner sets, while the rating, contact, policy and terms
 * buttons post events or call the browser helper directly. BindWidget must run before InitView,
 * because it finds the tabs and the toggle that InitView changes. Taps on the version label take a
 * path of their own, which counts them and flips the profile's level.
 */
#include "screens/setting/setting_view.h"

#include "game/common/development_switch.h"

#include "game/common/user_info.h"
#include "gameengine/canvas/button.h"
#include "gameengine/core/datetime.h"
#include "gameengine/core/format.h"
#include "screens/setting/browser.h"
#include "screens/setting/continuous_click_checker.h"
#include "screens/setting/native_plugin.h"

namespace RareDaros::Quillory::Setting {

void SettingView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    // May be null; the contact button passes the pointer on to OpenMail either way.
    m_emailPlugin = NativePlugin<PirnEngine::Native::EmailPlugin>(
        "EmailPlugin", "the contact address goes to the system opener");
    // The action is tested when the click arrives, not when the listener is set, so the owner can
    // assign it after binding, as the module does on wake-up. A click with no action set does
    // nothing. The language button and the three switches follow the same pattern.
    SetButtonListener("Content/Close", ge::Action<>([this] {
                          if (OnClose)
                              OnClose();
                      }));
    SetButtonListener("Content/Language", ge::Action<>([this] {
                          if (OnLanguage)
                              OnLanguage();
                      }));
    // Needs no action from the owner: the events for both modules are posted here, the sleep
    // first.
    SetButtonListener("Content/Evaluate", ge::Action<>([] {
                          Post(CreateModuleSleepEvent("Setting"));
                          Post(CreateModuleWakeUpEvent("Evaluate"));
                      }));
    SetButtonListener("Content/ContactUs", ge::Action<>([this] {
                          Browser::OpenMail(m_emailPlugin.get(), GetMetaValue("email_uri"));
                      }));
    SetButtonListener("Content/Policy",
                      ge::Action<>([] { Browser::Open(GetMetaValue("privacy_url")); }));
    SetButtonListener("Content/Clause",
                      ge::Action<>([] { Browser::Open(GetMetaValue("service_url")); }));
    m_txtVersion = FindText("Content/txtVersion");
    m_txtVersion->SetText(ge::Format("v.{0}", appVersion()));
    // The tap listener is added only if the label's object carries a button, so a widget with a
    // plain text label still binds.
    if (m_txtVersion->gameObject()->GetComponent<ge::Button>())
        AddButtonListener("Content/txtVersion", ge::Action<>([this] { OnVersionTap(); }));
    m_toggleNotice = NeedComponent<ge::Toggle>("Content/Notice");
    m_toggleNotice->onValueChanged().AddListener(ge::Action<bool>([this](bool isOn) {
        if (OnNoticeValueChanged)
            OnNoticeValueChanged(isOn);
    }));
    m_tabMusic = NeedComponent<PirnEngine::TabWidget>("Content/Music");
    m_tabMusic->OnValueChanged = ge::Action<bool>([this](bool isOn) {
        if (OnMusicValueChanged)
            OnMusicValueChanged(isOn);
    });
    m_tabSound = NeedComponent<PirnEngine::TabWidget>("Content/Sound");
    m_tabSound->OnValueChanged = ge::Action<bool>([this](bool isOn) {
        if (OnSoundValueChanged)
            OnSoundValueChanged(isOn);
    });
}

void SettingView::InitView(bool isMusic, bool isSound, bool isNotice) {
    m_tabMusic->DoChanged(isMusic);
    m_tabSound->DoChanged(isSound);
    m_toggleNotice->SetIsOn(isNotice);
}

void SettingView::OnVersionTap() {
    // An aid that unlocks or wipes progress: only with the development switch.
    if (!Common::DevelopmentAidsOn())
        return;
    ContinuousClickChecker& checker = ContinuousClickChecker::instance();
    checker.Check(ge::DateTime::Now());
    // With kAidTaps at 5, a count of 4 returns here and a count of 5 goes on.
    if (checker.GetClickCount() < kAidTaps)
        return;
    // Clearing the count makes the next flip need a whole new series; otherwise one more quick tap
    // could flip the level straight back.
    checker.ClearClickCount();
    auto user = Common::UserInfo::GetInstance();
    // Read before the level is changed, since it picks both the new level and the message. Level
    // 37 goes to 260, and 260 goes to 1.
    const bool reset = user->currentLevel() == 260;
    user->SetCurrentLevel(reset ? 1 : 260);
    Post(CreateModuleWakeUpEvent("Toast", reset ? "重置关卡" : "开启关卡"));
}

}  // namespace RareDaros::Quillory::Setting
