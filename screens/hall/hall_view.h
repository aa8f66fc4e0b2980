#pragma once
// The level map's view (widget "HallView"): a vertical scroll over a tall
// landscape with the 260 level anchors "Level (0)".."Level (259)" of the
// template. Level discs exist only for the anchors inside a band of half the
// viewport's height plus 200 units around the view centre; they come from one
// pool per level goal and go back to it when they leave the band. A pointer
// and its ripple mark the current level, an effect plays over a level that
// unlocks, a star bar shows the player's stars, clouds drift over it, and
// buttons lead to the other screens (the module wires what they do through the actions below).
//
// The background pictures "1".."n" under "Bgs" are loaded two at a time as
// the map scrolls: the group under the view centre and the one the travel
// approaches; the group left behind is unloaded, and a group the scroll
// reaches before its pictures are in holds the map behind a curtain.
//
// Coordinates: the anchors live in the space of "Levels", which sits at the
// content's top centre, so anchors have y <= 0 and the view centre lies at
// y = -vh/2 - cy (vh the viewport's height, cy the content's anchored y).
//
// Main thread only. The module owns the view; it lives from the module's
// load to its unload.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "framework/data/object_pool.h"
#include "gameengine/canvas/canvas_group.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/canvas/scroll_rect.h"
#include "gameengine/canvas/slider.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/routine.h"
#include "gameengine/tween/tween.h"
#include "screens/hall/cloud_controller.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Hall {

// One level disc of the map: its number, its pass sign (child "0" locked,
// "1" open, "2" passed) and three stars ("LevelStar0..2", each with "On").
class LevelItem {
public:
    explicit LevelItem(ge::Transform* root);

    // Shows the level: locked discs show the lock and no stars; open ones
    // their stars, star i lit when i < starCount.
    void SetLevelInfo(int level, bool isUnLock, bool isPass, int starCount);
    void SetClickAction(ge::Action<int> action) { m_levelClickEvent = std::move(action); }

    ge::Transform* transform() const { return root_.get(); }
    int level() const { return m_level; }
    int passType = 0;

private:
    ge::Handle<ge::Transform> root_;
    ge::Handle<ge::Button> button_;
    ge::Handle<ge::Text> m_textMeshLevel;
    ge::Handle<ge::Transform> m_passSign;
    std::vector<ge::Handle<ge::Transform>> m_levelStars;
    int m_level = 0;
    ge::Action<int> m_levelClickEvent;
};

// The gift box over every tenth level: its sprite tinted white when the gift
// is unlocked, grey while it is locked; hidden once received.
struct LevelGiftItem {
    ge::Handle<ge::Transform> root;
    ge::Handle<ge::Image> sprite;
    ge::Handle<ge::Button> giftButton;
};

class HallView : public PirnEngine::HotFixedView {
public:
    static constexpr int kLevelCount = 260;
    static constexpr int kGroupImageCount = 2;
    static constexpr float kBandMargin = 200.0f;
    static constexpr float kLoadAhead = 300.0f;
    static constexpr float kPointerGiftLift = 100.0f;
    static constexpr float kSettingLift = 180.0f;
    // Drawn and tapped above the tutorial overlay while a guide points at it.
    static constexpr int kGuideSortingOrder = 24;

    // Set by the module.
    ge::Action<int> OnLevelChoose;
    ge::Action<int> OnLevelItemInit;
    ge::Action<int> OnLevelGiftChoose;
    ge::Action<> OnOpenSign, OnOpenCoinShop, OnOpenStarReward, OnReceiveGift,
        OnOpenTimeLimitedProduct, OnOpenSetting, OnOpenEvaluate;

    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;
    ~HallView() override;

    // Shows the development aids (delete every setting, jump to level 120).
    void ShowDevelopmentAids(ge::Action<> onClear, ge::Action<> onOpen);

    // Placement.
    void SetPosition(int level);
    void SetLastPosition();
    void SaveContentPosition();
    void SetPointerPosition(int level, bool hasGift);

    // Items.
    void UpdateLevelItems();
    void SetLevelInfo(int level, int passType, bool isUnLock, bool isPass, int starCount);
    LevelItem* ItemOf(int level) const;
    // Gift boxes: placed 100 units above the level's anchor with its item.
    void InitLevelGiftInfo(int level, bool isUnlock, bool hasReceive);
    void UpdateLevelGiftInfo(int level, bool isUnlock, bool hasReceive);
    LevelGiftItem* GiftOf(int level) const;

    // Effects: the unlock effect over a level (callback when it ends) and the
    // pointer's move between two levels in 0.5 s.
    void DoLevelOpen(int level, ge::Action<> callback);
    void DoPointerMove(int fromLevel, int toLevel, bool hasGift, ge::Action<> onMoveEnd);

    // Star bar: shown count min(starCount, 99), fill shown / max (at most 1),
    // the flag when full.
    void SetStarCount(int starCount, int maxStarCount);
    ge::Vector3 GetStarWorldPosition() const;

    // Button flags.
    void SetReceiveSign(bool isOn);
    void SetReceiveGiftReady(bool isReady);
    void SetReceiveShopVideoReady(bool isReady);
    void SetGiftCountDown(bool active);
    // The settings and rating buttons make room for the banner: 180 units
    // up (down) in 1.5 s, a running move finished first. They are either up
    // or down: a second move the same way does nothing, so no sequence of
    // banner showings, hidings and sleeps walks them off the screen.
    void MoveSettingUp();
    void MoveSettingDown();
    bool isSettingUp() const { return settingUp_; }
    // Guide raises: the star button (and back), the gift box of a level. A
    // raised box keeps its order; nothing in the map's flow lowers it again.
    void ShowStarToGuide();
    void RevertStarFromGuide();
    void ShowLevelGiftToGuide(int level);
    ge::Vector3 GetLevelGiftWorldPosition(int level) const;
    void ShowTimeLimitedProduct();
    void HideTimeLimitedProduct();

    // Backgrounds: the first load around the present position (no curtain,
    // nothing unloaded), and the per-scroll update.
    ge::Routine InitBgs();
    void UpdateBgs();
    // The background group of the view centre, and which groups are loaded.
    int GroupOfPosition() const;
    const std::vector<int>& loadedGroups() const { return m_loadImageGroupIndexs; }
    int groupCount() const { return static_cast<int>(m_bgImageGroups.size()); }

    // Clouds: stopped at the module's unload.
    void StopCloud();
    CloudController* cloudController() const { return m_cloudController.get(); }

    ge::Vector3 AnchorOf(int level) const;
    ge::RectTransform* content() const { return m_content.get(); }
    ge::ScrollRect* scrollRect() const { return m_scrollRect.get(); }

private:
    using ItemPool = PirnEngine::ObjectPool<LevelItem>;
    std::unique_ptr<ItemPool> MakePool(const char* templatePath);
    ItemPool& PoolOf(int passType);
    float ViewHeight() const;
    float ViewCentre() const;  // in the space of "Levels"
    float PositionFromFoot() const;
    void RestartClouds();
    void OnScroll();
    void MarkLoaded(int group);
    bool IsLoaded(int group) const;
    ge::Routine LoadMaps(std::vector<ge::Handle<ge::Image>> maps);
    ge::Routine StartLoading(ge::Handle<ge::CanvasGroup> loading,
                             std::vector<ge::Handle<ge::Image>> maps);
    void UnloadMaps(int group);

    std::vector<ge::Handle<ge::Transform>> m_levelPositions;
    std::vector<std::shared_ptr<LevelItem>> m_levelItems;
    std::vector<int> m_loadImageGroupIndexs;
    std::vector<std::vector<ge::Handle<ge::Image>>> m_bgImageGroups;
    std::vector<float> m_bgGroupHeights;
    std::vector<float> m_bgGroupPositionHeights;

    ge::Handle<ge::GameObject> m_objGiftFlag, m_objShopVideoFlag, m_objGiftTime, m_objSignFlag,
        m_objStarFlag, m_btnTimeLimitedProduct, m_btnClear, m_btnOpen;
    ge::Handle<ge::Transform> m_pointer, m_pointerBowen, m_nextLevelEffect, m_btnStar;
    ge::Handle<ge::RectTransform> m_viewport, m_content;
    ge::Handle<ge::ScrollRect> m_scrollRect;
    ge::Handle<ge::Slider> m_starSlider;
    ge::Handle<ge::Text> m_textStarCount;
    ge::Handle<ge::CanvasGroup> m_loadingUp, m_loadingDown;
    std::unique_ptr<ItemPool> m_dragonLevelItemPool, m_clearLevelItemPool, m_bossLevelItemPool;
    using GiftPool = PirnEngine::ObjectPool<LevelGiftItem>;
    std::unique_ptr<GiftPool> m_levelGiftItemPool;
    std::vector<std::shared_ptr<LevelGiftItem>> m_levelGiftItems;  // by level - 1, every tenth
    void ShowGift(LevelGiftItem& box, int level, bool isUnlock, bool hasReceive);
    ge::Tween pointerTween_, effectTween_, settingTween_, evaluateTween_;
    ge::Handle<ge::Transform> m_btnSetting, m_btnEvaluate;
    void MoveSettings(float dy);
    bool settingUp_ = false;
    ge::Action<> effectEnd_;
    std::unique_ptr<CloudController> m_cloudController;
};

}  // namespace RareDaros::Quillory::Hall
