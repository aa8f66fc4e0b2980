#include "game/level/guide_module.h"

#include <any>
#include <string>
#include <utility>

#include "gameengine/core/class_registry.h"
#include "gameengine/core/log.h"

namespace RareDaros::Quillory::Guide {

GE_REGISTER(GuideModule, "RareDaros.Quillory.Guide.GuideModule").Implements("PirnEngine.IModule");

namespace {

// Level to page: at each of these levels a page introduces what the level
// lifts above the overlay.
constexpr std::pair<int, int> kLevelPages[] = {
    {1, 0},   {3, 1},    {4, 3},    {6, 4},    {11, 5},   {15, 14}, {16, 10},
    {17, 15}, {19, 16},  {21, 9},   {31, 8},   {41, 13},  {56, 6},  {66, 7},
    {81, 11}, {101, 12}, {121, 17}, {151, 18}, {221, 19},
};

ge::Vector3 PositionOf(const PirnEngine::EventMessagePtr& evt, const char* key) {
    if (evt->Check(key)) {
        if (const auto* v = std::any_cast<ge::Vector3>(&evt->current()))
            return *v;
    }
    return ge::Vector3(0, 0, 0);
}

}  // namespace

ge::Routine GuideModule::Onload(const PirnEngine::EventMessagePtr&) {
    m_levelGuideDict.clear();
    for (const auto& [level, page] : kLevelPages)
        m_levelGuideDict[level] = page;
    co_await LoadWidgetAsync(kWidget);
    m_guideView = PirnEngine::HotFixedBaseView::Create<GuideView>(LoadWidget(kWidget));
    for (int i = 0; i < kNumberedPages; ++i) {
        const std::string tag = std::to_string(i);
        m_guideChildViews[static_cast<size_t>(i)] =
            m_guideView->GetChildView<GuideChildView>("GuideView" + tag, tag);
    }
    m_guideAdd5ChildView = m_guideView->GetChildView<GuideChildView>("GuideChooseAdd5View", "add5");
    m_guideSuperEmitChildView =
        m_guideView->GetChildView<GuideChildView>("GuideChooseSuperEmitView", "superEmit");
    m_guideLevelGiftChildView = m_guideView->GetChildView<GiftGuideChildView>("GuideLevelGiftView");
    co_await ge::NextFrame{};
}

void GuideModule::OnUnload(const PirnEngine::EventMessagePtr&) {
    m_currentGuideView = nullptr;
    m_guideChildViews.fill(nullptr);
    m_guideAdd5ChildView = m_guideSuperEmitChildView = nullptr;
    m_guideLevelGiftChildView = nullptr;
    m_guideView.reset();
    UnloadWidget(kWidget);
}

void GuideModule::OnAwake(const PirnEngine::EventMessagePtr&) {}

int GuideModule::PageOfLevel(int level) const {
    auto it = m_levelGuideDict.find(level);
    return it == m_levelGuideDict.end() ? -1 : it->second;
}

void GuideModule::KeepCallback(const PirnEngine::EventMessagePtr& evt) {
    // Another type counts as no callback.
    if (evt->Check(kCallback)) {
        if (const auto* action = std::any_cast<ge::Action<>>(&evt->current()))
            m_guideCallback = *action;
    }
}

void GuideModule::ShowPage(GuideChildView* page) {
    m_currentGuideView = page;
    if (page)
        page->Show();
}

void GuideModule::OnWakeUp(const PirnEngine::EventMessagePtr& evt) {
    m_guideView->Show();
    const std::string& page = evt->stringValue;
    if (page == "start.add5") {
        ShowPage(m_guideAdd5ChildView);
    } else if (page == "start.superEmit") {
        ShowPage(m_guideSuperEmitChildView);
    } else if (page == "level1") {
        ShowPage(m_guideChildViews[2]);
    } else if (page == "levelGift" || page == "star") {
        const ge::Vector3 at = PositionOf(evt, page == "levelGift" ? "giftPosition" : "position");
        KeepCallback(evt);
        m_guideLevelGiftChildView->SetGiftPosition(at);
        ShowPage(m_guideLevelGiftChildView);
    } else {
        KeepCallback(evt);
        const int index = evt->intValue == 0 ? -1 : PageOfLevel(evt->intValue);
        if (index < 0) {
            // Nothing to teach here: the sleep that follows runs the callback.
            Post(CreateModuleSleepEvent(kModule));
            return;
        }
        ShowPage(m_guideChildViews[static_cast<size_t>(index)]);
    }
}

void GuideModule::OnWakeUpWhileAwake(const PirnEngine::EventMessagePtr& evt) {
    ge::Log::Info("Guide: a page is up; \"" + evt->stringValue + "\" (" +
                  std::to_string(evt->intValue) + ") waits for it");
    waiting_.push_back(evt);
}

void GuideModule::OnSleep(const PirnEngine::EventMessagePtr&) {
    if (m_guideView)
        m_guideView->Close();
    if (GuideChildView* page = std::exchange(m_currentGuideView, nullptr))
        page->Close();
    if (ge::Action<> callback = std::exchange(m_guideCallback, nullptr))
        callback();
    // The next waiting page, at the bus's next update (the sleep that runs
    // now is still being handled).
    if (!waiting_.empty()) {
        PirnEngine::EventMessagePtr next = waiting_.front();
        waiting_.pop_front();
        auto wake = CreateModuleWakeUpEvent(kModule, next->stringValue);
        wake->intValue = next->intValue;
        for (const auto& [key, value] : *next)
            wake->emplace(key, value);
        Post(wake);
    }
}

}  // namespace RareDaros::Quillory::Guide
