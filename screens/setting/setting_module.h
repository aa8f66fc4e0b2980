#pragma once
// The module "Setting": the settings panel. Its wake-up loads the music,
// sound and notice values from the preference store (both switches on,
// notices off on a first run; a stored volume other than 100 shows as off)
// and applies them at once; the switches change the volumes and the push
// state at once; every delivered sleep stores the three values. Only the
// close and language buttons close the panel.

#include <memory>

#include "framework/modules/module.h"
#include "gameengine/core/object.h"
#include "net/plugin/net_hotfixed_object.h"
#include "platform/native/umeng_app_plugin.h"
#include "platform/native/umeng_push_plugin.h"
#include "screens/setting/setting_view.h"

namespace RareDaros::Quillory::Setting {

class SettingModule : public ge::Object,
                      public PirnEngine::NetHotfixedObject,
                      public PirnEngine::IModule {
public:
    static constexpr const char* KEY_MUSIC_FLAG = "audiomanager_volome_bgm";
    static constexpr const char* KEY_SFX_FLAG = "audiomanager_volome_sfx";
    static constexpr const char* KEY_NOTICE = "key_notice";
    static constexpr const char* kModuleName = "Setting";
    static constexpr const char* kWidgetName = "SettingView";

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

private:
    void InitData();
    void OnNoticeValueChanged(bool isOn);
    // Writes the three values; each write commits before it returns.
    void OnPreservationData();

    std::unique_ptr<SettingView> m_settingView;
    float m_musicValue = 1;
    float m_sfxValue = 1;
    bool m_isNotice = false;
    std::shared_ptr<PirnEngine::Native::UMengPushPlugin> m_umengPushPlugin;
    std::shared_ptr<PirnEngine::Native::UMengAppPlugin> m_umengAppPlugin;
};

}  // namespace RareDaros::Quillory::Setting
