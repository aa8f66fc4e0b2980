#pragma once
// The module "Guide": the tutorial overlay. Each wake-up shows one page
// (a taught bubble kind or booster by level, the two pre-level booster
// pages, or the pointing page of the level gift and the star chest); the
// page closes when the player taps it or a waker puts the module to sleep,
// and the sleep runs, once, the "callback" (a ge::Action<>) that the
// wake-up carried. The wake-ups "start.add5", "start.superEmit" and
// "level1" carry no callback and none is read.
//
// A waker never loses its callback: a wake-up that arrives while a page is
// up waits for that page and comes after it, its callback with it. A level
// without a page goes back to sleep at once, running its callback.
//
// Main thread only, like every module.

#include <array>
#include <deque>
#include <map>
#include <memory>

#include "framework/modules/module.h"
#include "game/level/guide_view.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/object.h"
#include "net/plugin/net_hotfixed_object.h"

namespace RareDaros::Quillory::Guide {

class GuideModule : public ge::Object,
                    public PirnEngine::NetHotfixedObject,
                    public PirnEngine::IModule,
                    public PirnEngine::IRewakeModule {
public:
    static constexpr const char* kModule = "Guide";
    static constexpr const char* kWidget = "GuideView";
    static constexpr const char* kCallback = "callback";
    static constexpr int kNumberedPages = 20;

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUpWhileAwake(const PirnEngine::EventMessagePtr& evt) override;

    // The page on screen, or null (tests).
    GuideChildView* currentPage() const { return m_currentGuideView; }
    // The page of a level, or -1 when the level has none.
    int PageOfLevel(int level) const;

private:
    void ShowPage(GuideChildView* page);
    void KeepCallback(const PirnEngine::EventMessagePtr& evt);

    ge::Action<> m_guideCallback;
    std::unique_ptr<GuideView> m_guideView;
    std::array<GuideChildView*, kNumberedPages> m_guideChildViews{};
    GuideChildView* m_guideAdd5ChildView = nullptr;
    GuideChildView* m_guideSuperEmitChildView = nullptr;
    GiftGuideChildView* m_guideLevelGiftChildView = nullptr;
    std::map<int, int> m_levelGuideDict;
    GuideChildView* m_currentGuideView = nullptr;
    // Wake-ups that came while a page was up, shown in turn after it.
    std::deque<PirnEngine::EventMessagePtr> waiting_;
};

}  // namespace RareDaros::Quillory::Guide
