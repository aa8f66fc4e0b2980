/*
 * Carries the music, sound and notice values between the preference store, the audio volumes, the
 * push plugin and the panel. A wake-up shows the panel, attaches the handlers, loads and applies
 * the values, then sets the switches from them. A switch event updates its own field, takes effect
 * and has all three values written. The view lives from Onload to OnUnload, so a wake-up needs an
 * Onload that has already created it.
 */
#include "screens/setting/setting_module.h"

#include "framework/events/event_message.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/routine.h"
#include "gameengine/prefs/player_prefs.h"
#include "screens/setting/native_plugin.h"
#include "ui/manager/widget_animation.h"

namespace RareDaros::Quillory::Setting {

GE_REGISTER(SettingModule, "RareDaros.Quillory.Setting.SettingModule")
    .Implements("PirnEngine.IModule");

using PirnEngine::WidgetAnimationType;

ge::Routine SettingModule::Onload(const PirnEngine::EventMessagePtr&) {
    // Either plugin may come back null, so every later use tests its pointer first.
    m_umengAppPlugin = NativePlugin<PirnEngine::Native::UMengAppPlugin>(
        "UMengAppPlugin", "the panel's opening is not counted");
    m_umengPushPlugin = NativePlugin<PirnEngine::Native::UMengPushPlugin>(
        "UMengPushPlugin", "the notice switch only stores its state");
    m_settingView = PirnEngine::HotFixedBaseView::Create<SettingView>(LoadWidget(kWidgetName));
    co_await ge::NextFrame{};
}

void SettingModule::OnUnload(const PirnEngine::EventMessagePtr&) {
    m_settingView.reset();
    UnloadWidget(kWidgetName);
}

void SettingModule::OnAwake(const PirnEngine::EventMessagePtr&) {}

void SettingModule::OnWakeUp(const PirnEngine::EventMessagePtr&) {
    if (m_umengAppPlugin)
        m_umengAppPlugin->OnEvent("openview_setting");
    m_settingView->Show();
    // The handlers are assigned before InitView because its tab changes run them. Assigning again
    // at the next wake-up replaces the previous handler.
    m_settingView->OnMusicValueChanged = ge::Action<bool>([this](bool value) {
        m_musicValue = value ? 1.0f : 0.0f;
        SetMusicVolume(m_musicValue);
        OnPreservationData();
    });
    m_settingView->OnSoundValueChanged = ge::Action<bool>([this](bool value) {
        m_sfxValue = value ? 1.0f : 0.0f;
        SetSfxVolume(m_sfxValue);
        OnPreservationData();
    });
    m_settingView->OnNoticeValueChanged =
        ge::Action<bool>([this](bool isOn) { OnNoticeValueChanged(isOn); });
    m_settingView->OnClose = ge::Action<>([this] {
        m_settingView->Close(WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER, 0.4f, nullptr, 26,
                             0.0f);
        Post(CreateModuleSleepEvent(kModuleName));
    });
    // The sleep of this module is posted ahead of the wake-up of the language panel.
    m_settingView->OnLanguage = ge::Action<>([this] {
        m_settingView->Close(WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_LEFT, 0.4f, nullptr, 9,
                             0.0f);
        Post(CreateModuleSleepEvent(kModuleName));
        Post(CreateModuleWakeUpEvent("Language"));
    });
    // Loading comes before InitView: the handlers it sets off store all three fields, so fields
    // not yet loaded would overwrite the stored values. A stored 50 loads as 0.5, shows as off,
    // and the music handler then makes it 0.
    InitData();
    m_settingView->InitView(m_musicValue == 1.0f, m_sfxValue == 1.0f, m_isNotice);
}

void SettingModule::InitData() {
    // Both volume keys must exist. If one is missing, all three values take their defaults, even
    // when a notice value is stored.
    if (ge::PlayerPrefs::HasKey(KEY_MUSIC_FLAG) && ge::PlayerPrefs::HasKey(KEY_SFX_FLAG)) {
        m_musicValue = static_cast<float>(ge::PlayerPrefs::GetInt(KEY_MUSIC_FLAG)) / 100.0f;
        m_sfxValue = static_cast<float>(ge::PlayerPrefs::GetInt(KEY_SFX_FLAG)) / 100.0f;
        m_isNotice = ge::PlayerPrefs::GetInt(KEY_NOTICE, 0) == 1;
    } else {
        m_musicValue = 1;
        m_sfxValue = 1;
        m_isNotice = false;
    }
    SetMusicVolume(m_musicValue);
    SetSfxVolume(m_sfxValue);
}

void SettingModule::OnNoticeValueChanged(bool isOn) {
    // The state is stored before the plugin is looked at, so the choice is kept even when there is
    // no plugin.
    m_isNotice = isOn;
    OnPreservationData();
    if (!m_umengPushPlugin)
        return;
    if (isOn)
        m_umengPushPlugin->Enable();
    else
        m_umengPushPlugin->Disable();
}

void SettingModule::OnSleep(const PirnEngine::EventMessagePtr&) {
    OnPreservationData();
}

void SettingModule::OnPreservationData() {
    // Volumes are stored as whole percentages, the inverse of the division by 100 in InitData: 1.0
    // becomes 100. The cast drops any fraction.
    ge::PlayerPrefs::SetInt(KEY_MUSIC_FLAG, static_cast<int>(m_musicValue * 100.0f));
    ge::PlayerPrefs::SetInt(KEY_SFX_FLAG, static_cast<int>(m_sfxValue * 100.0f));
    ge::PlayerPrefs::SetInt(KEY_NOTICE, m_isNotice ? 1 : 0);
}

}  // namespace RareDaros::Quillory::Setting
