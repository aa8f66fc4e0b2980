#include "game/level/guide_module.h"

#include <any>
#include <string_view>
#include <utility>

#include "gameengine/core/class_registry.h"

namespace RareDaros::Quillory::Guide {

GE_REGISTER(GuideModule, "RareDaros.Quillory.Guide.GuideModule").Implements("PirnEngine.IModule");

ge::Routine GuideModule::Onload(const PirnEngine::EventMessagePtr&) {
    co_return;
}

void GuideModule::OnUnload(const PirnEngine::EventMessagePtr&) {}

void GuideModule::OnAwake(const PirnEngine::EventMessagePtr&) {}

void GuideModule::OnWakeUp(const PirnEngine::EventMessagePtr& evt) {
    const std::string_view page = evt ? std::string_view(evt->stringValue) : std::string_view();
    const bool carriesCallback =
        page != "start.add5" && page != "start.superEmit" && page != "level1";
    if (carriesCallback && evt && evt->Check(kCallback)) {
        // Another type counts as no callback.
        if (const auto* action = std::any_cast<ge::Action<>>(&evt->current()))
            guideCallback_ = *action;
    }
    // No page is shown: the module goes back to sleep at once, and the
    // sleep runs the callback as a closed page would.
    Post(CreateModuleSleepEvent(kModule));
}

void GuideModule::OnSleep(const PirnEngine::EventMessagePtr&) {
    if (ge::Action<> callback = std::exchange(guideCallback_, nullptr))
        callback();
}

}  // namespace RareDaros::Quillory::Guide
