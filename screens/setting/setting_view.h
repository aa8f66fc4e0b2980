#pragma once
// The settings panel (widget "SettingView"): the music and sound tabs, the
// notice toggle, the buttons to the language and rating panels, the
// contact e-mail, the privacy policy and the terms, and the version label,
// whose quick taps drive the development aid.

#include <memory>

#include "gameengine/canvas/text.h"
#include "gameengine/canvas/toggle.h"
#include "gameengine/core/delegate.h"
#include "platform/native/email_plugin.h"
#include "ui/tabs/tabs.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Setting {

class SettingView : public PirnEngine::HotFixedView {
public:
    // Taps in one quick series after which the development aid acts.
    static constexpr int kAidTaps = 5;

    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;
    // Switches the tabs through their own change (their handlers run) and
    // the toggle, whose handler runs when its state changes.
    void InitView(bool isMusic, bool isSound, bool isNotice);

    ge::Action<> OnClose;
    ge::Action<> OnLanguage;
    ge::Action<bool> OnMusicValueChanged;
    ge::Action<bool> OnSoundValueChanged;
    ge::Action<bool> OnNoticeValueChanged;

private:
    void OnVersionTap();

    ge::Handle<PirnEngine::TabWidget> m_tabMusic;
    ge::Handle<PirnEngine::TabWidget> m_tabSound;
    ge::Handle<ge::Toggle> m_toggleNotice;
    ge::Handle<ge::Text> m_txtVersion;
    std::shared_ptr<PirnEngine::Native::EmailPlugin> m_emailPlugin;
};

}  // namespace RareDaros::Quillory::Setting
