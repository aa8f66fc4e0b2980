#pragma once
// The module "Language": the language panel. Choosing a tab sets the
// localisation service's language at once (every text, font and picture
// follows); the panel stays open until its close button sleeps the module.

#include <memory>

#include "framework/modules/module.h"
#include "gameengine/core/object.h"
#include "net/plugin/net_hotfixed_object.h"
#include "screens/setting/language_view.h"

namespace RareDaros::Quillory::Language {

class LanguageModule : public ge::Object,
                       public PirnEngine::NetHotfixedObject,
                       public PirnEngine::IModule {
public:
    static constexpr const char* kModuleName = "Language";
    static constexpr const char* kWidgetName = "LanguageView";

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

private:
    std::unique_ptr<LanguageView> m_languageView;
};

}  // namespace RareDaros::Quillory::Language
