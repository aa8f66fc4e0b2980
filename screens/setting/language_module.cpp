/*
 * Shows the language panel and applies the choice made in it. The view reports through two actions
 * set in Onload: closing posts a sleep message, and a chosen code goes straight to I18n. OnWakeUp
 * reads the current language back from there, so the module keeps no copy that could fall out of
 * step.
 */
#include "screens/setting/language_module.h"

#include "gameengine/core/class_registry.h"
#include "gameengine/core/routine.h"
#include "ui/i18n/i18n.h"
#include "ui/manager/widget_animation.h"

namespace RareDaros::Quillory::Language {

GE_REGISTER(LanguageModule, "RareDaros.Quillory.Language.LanguageModule")
    .Implements("PirnEngine.IModule");

using PirnEngine::WidgetAnimationType;

ge::Routine LanguageModule::Onload(const PirnEngine::EventMessagePtr&) {
    m_languageView = PirnEngine::HotFixedBaseView::Create<LanguageView>(LoadWidget(kWidgetName));
    // Closing goes through a sleep message, so the button and a sleep posted from elsewhere both
    // end in OnSleep, where the closing animation is chosen.
    m_languageView->OnClose = ge::Action<>([] { Post(CreateModuleSleepEvent(kModuleName)); });
    m_languageView->OnLanguageChange =
        ge::Action<int>([](int code) { RareDaros::I18n::I18n::SetCurrentLanguage(code); });
    co_await ge::NextFrame{};
}

void LanguageModule::OnUnload(const PirnEngine::EventMessagePtr&) {
    // The view is released before the widget it was created on.
    m_languageView.reset();
    UnloadWidget(kWidgetName);
}

void LanguageModule::OnAwake(const PirnEngine::EventMessagePtr&) {}

void LanguageModule::OnWakeUp(const PirnEngine::EventMessagePtr&) {
    m_languageView->Show(WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_RIGHT, 0.4f, 27, 0.0f);
    // Read afresh at each wake-up, so the panel also reflects a language set since it was last
    // shown.
    m_languageView->SetLanguage(RareDaros::I18n::I18n::CurrentLanguage());
}

void LanguageModule::OnSleep(const PirnEngine::EventMessagePtr&) {
    m_languageView->Close(WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER, 0.4f, nullptr, 26,
                          0.0f);
}

}  // namespace RareDaros::Quillory::Language
