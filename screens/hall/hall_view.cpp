/*
 * Drives the scrolling level map: level items, gift boxes, pointer, star bar and background
 * pictures. BindWidget has to run first, since it finds the nodes, builds the pools and measures
 * the picture groups the rest relies on. Placing or scrolling the map moves m_content; from that
 * position UpdateLevelItems works out which levels need an item and asks for them through
 * OnLevelItemInit, while SetLevelInfo fills the slot. Pictures take their own path: InitBgs loads
 * around the placed map, then OnScroll swaps neighbouring groups through UpdateBgs. Clicks leave
 * through action members, so their meaning is decided outside the view.
 */
#include "screens/hall/hall_view.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "gameengine/assets/resources.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/graphic_raycaster.h"
#include "gameengine/core/api.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "gameengine/core/instantiate.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/render/texture.h"
#include "gameengine/tween/shortcuts.h"

namespace RareDaros::Quillory::Hall {

namespace {

constexpr const char* kLevels = "Scroll View/Viewport/Content/Levels";
constexpr const char* kBgs = "Scroll View/Viewport/Content/Bgs";
constexpr const char* kMapTextures = "Textures/Hall/Map/";
constexpr const char* kKeyX = "contentPosition.x";
constexpr const char* kKeyY = "contentPosition.y";
constexpr const char* kKeyZ = "contentPosition.z";
constexpr float kPointerMoveTime = 0.5f;
constexpr float kEffectLift = 20.0f;
constexpr float kCurtainFade = 0.2f;
constexpr float kCurtainHold = 0.5f;

using Ui = PirnEngine::IHotFixedUIBehavior;

// An empty handle is skipped, so the flag setters below do nothing when their node is not there.
void SetActive(const ge::Handle<ge::GameObject>& obj, bool on) {
    if (obj)
        obj->SetActive(on);
}

}  // namespace

// ---- LevelItem

LevelItem::LevelItem(ge::Transform* root)
    : root_(root),
      button_(Ui::NeedComponent<ge::Button>(root, "")),
      m_textMeshLevel(Ui::NeedComponent<ge::Text>(root, "MeshLevel")),
      m_passSign(Ui::NeedChild(root, "PassSign")) {
    Ui::NeedChild(root, "Level")->gameObject()->SetActive(false);
    for (int i = 0; i < 3; ++i)
        m_levelStars.emplace_back(Ui::NeedChild(root, "LevelStar" + std::to_string(i)));
    // The level and the action are read at click time. A pooled item that moves to another level
    // therefore reports the new number without being wired again.
    button_->onClick().AddListener(ge::Action<>([this] {
        if (m_levelClickEvent)
            m_levelClickEvent(m_level);
    }));
}

void LevelItem::SetLevelInfo(int level, bool isUnLock, bool isPass, int starCount) {
    m_level = level;
    m_textMeshLevel->SetText(std::to_string(level));
    // The PassSign child to show: 0 locked, 1 unlocked but not passed, 2 passed. Locked wins, so
    // isPass has no effect while isUnLock is false.
    const int tab = !isUnLock ? 0 : isPass ? 2 : 1;
    for (int i = 0; i < 3; ++i)
        Ui::NeedChild(m_passSign.get(), std::to_string(i))->gameObject()->SetActive(i == tab);
    for (int i = 0; i < 3; ++i) {
        ge::Transform* star = m_levelStars[static_cast<size_t>(i)].get();
        star->gameObject()->SetActive(isUnLock);
        // The stars fill from the left: with starCount 2 on an unlocked level, stars 0 and 1 show
        // "On" and star 2 stays empty. A locked level shows no stars whatever its count.
        Ui::NeedChild(star, "On")->gameObject()->SetActive(isUnLock && i < starCount);
    }
}

// ---- HallView

HallView::~HallView() {
    // The pointer and effect tweens call back into this object, so they have to end before its
    // members go.
    pointerTween_.Kill();
    effectTween_.Kill();
    settingTween_.Kill();
    evaluateTween_.Kill();
    StopCloud();
}

void HallView::StopCloud() {
    // The controller exists only after BindWidget; the test lets a view that was never bound be
    // destroyed.
    if (m_cloudController)
        m_cloudController->Stop();
}

void HallView::RestartClouds() {
    // The clouds work from the middle of the visible stretch in content coordinates, the same
    // point OnScroll passes them, so this has to run after the content has been moved.
    const ge::Vector3 c = m_content->transform()->localPosition();
    m_cloudController->Start({c.x, ViewCentre(), c.z}, ViewHeight());
}

std::unique_ptr<HallView::ItemPool> HallView::MakePool(const char* templatePath) {
    ge::Transform* source = Ui::NeedChild(transform(), std::string(kLevels) + "/" + templatePath);
    // The template stays in the scene as the source of the copies and is hidden, so it never shows
    // as a level of its own.
    source->gameObject()->SetActive(false);
    ge::Handle<ge::Transform> src(source);
    return std::make_unique<ItemPool>(
        [src] {
            // Copies go under the template's parent, where the level markers also live, so a
            // marker's local position can be given to an item unchanged.
            ge::GameObject* copy = ge::Instantiate(src->gameObject(), src->parent());
            copy->transform()->SetLocalScale({1, 1, 1});
            return std::make_shared<LevelItem>(copy->transform());
        },
        [](const ItemPool::Item& item) { item->transform()->gameObject()->SetActive(false); });
}

HallView::ItemPool& HallView::PoolOf(int passType) {
    // 1 is the clear pool, 2 the boss pool and any other value the dragon pool. An item has to go
    // back through the same choice it came from, which is why the pass type is kept on the item.
    return passType == 2   ? *m_bossLevelItemPool
           : passType == 1 ? *m_clearLevelItemPool
                           : *m_dragonLevelItemPool;
}

void HallView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    ge::Transform* root = transform();
    m_viewport = Ui::NeedComponent<ge::RectTransform>(root, "Scroll View/Viewport");
    m_content = Ui::NeedComponent<ge::RectTransform>(root, "Scroll View/Viewport/Content");
    m_scrollRect = Ui::NeedComponent<ge::ScrollRect>(root, "Scroll View");
    // The scroll value is ignored because OnScroll reads the position from the content itself.
    m_scrollRect->onValueChanged().AddListener(
        ge::Action<ge::Vector2>([this](ge::Vector2) { OnScroll(); }));
    m_pointer = Ui::NeedChild(root, std::string(kLevels) + "/Pointer");
    m_pointerBowen = Ui::NeedChild(root, std::string(kLevels) + "/bowen");
    m_nextLevelEffect = Ui::NeedChild(root, std::string(kLevels) + "/NextLevelEffect");
    m_objGiftFlag = Ui::NeedChild(root, "Content/BtnGift/Sign")->gameObject();
    m_objGiftTime = Ui::NeedChild(root, "Content/BtnGift/Time")->gameObject();
    m_objShopVideoFlag = Ui::NeedChild(root, "Content/BtnCoinShop/Sign")->gameObject();
    m_objSignFlag = Ui::NeedChild(root, "Content/BtnSign/Sign")->gameObject();
    m_objStarFlag = Ui::NeedChild(root, "Content/BtnStar/Sign")->gameObject();
    m_btnTimeLimitedProduct = Ui::NeedChild(root, "Content/BtnTimeLimitedProduct")->gameObject();
    m_btnClear = Ui::NeedChild(root, "Content/BtnClear")->gameObject();
    m_btnOpen = Ui::NeedChild(root, "Content/BtnOpen")->gameObject();
    m_btnStar = Ui::NeedChild(root, "Content/BtnStar");
    m_btnSetting = Ui::NeedChild(root, "Content/BtnSetting");
    m_btnEvaluate = Ui::NeedChild(root, "Content/BtnEvaluate");
    m_starSlider = Ui::NeedComponent<ge::Slider>(root, "Content/BtnStar/Time");
    m_textStarCount = Ui::NeedComponent<ge::Text>(root, "Content/BtnStar/Time/Text");
    m_loadingUp = Ui::NeedComponent<ge::CanvasGroup>(root, "Scroll View/LoadingUp");
    m_loadingDown = Ui::NeedComponent<ge::CanvasGroup>(root, "Scroll View/LoadingDown");

    m_clearLevelItemPool = MakePool("LevelClear");
    m_bossLevelItemPool = MakePool("LevelBoss");
    m_dragonLevelItemPool = MakePool("LevelDragon");
    {
        ge::Handle<ge::Transform> gift(Ui::NeedChild(root, std::string(kLevels) + "/LevelGift"));
        gift->gameObject()->SetActive(false);
        m_levelGiftItemPool = std::make_unique<GiftPool>(
            [gift] {
                ge::GameObject* copy = ge::Instantiate(gift->gameObject(), gift->parent());
                copy->transform()->SetLocalScale({1, 1, 1});
                auto box = std::make_shared<LevelGiftItem>();
                box->root = copy->transform();
                box->sprite = Ui::NeedComponent<ge::Image>(copy->transform(), "Sprite");
                box->giftButton = Ui::NeedComponent<ge::Button>(copy->transform(), "");
                return box;
            },
            [](const GiftPool::Item& box) {
                // A released box is only hidden; its click listener stays until InitLevelGiftInfo
                // replaces it.
                if (box->root)
                    box->root->gameObject()->SetActive(false);
            });
    }
    m_levelGiftItems.assign(kLevelCount, nullptr);

    // The markers are named from zero: "Level (0)" is the place of level 1. The item and gift
    // lists use the same index, level - 1.
    for (int i = 0; i < kLevelCount; ++i)
        m_levelPositions.emplace_back(
            Ui::NeedChild(root, ge::Format("{0}/Level ({1})", kLevels, std::to_string(i))));
    m_levelItems.assign(kLevelCount, nullptr);

    // Pictures "1".."n" stacked from the foot; an odd last one joins the last group.
    // Their names become resource names: anything but those numbers is refused
    // here, by name, before a path could climb out of the map's textures.
    ge::Transform* bgs = Ui::NeedChild(root, kBgs);
    const int n = bgs->childCount();
    for (int j = 0; j < n; ++j) {
        const std::string& name = bgs->GetChild(j)->gameObject()->name();
        // The length and digit tests come before std::stoi, so it gets one to four digits and can
        // neither throw nor overflow. With 30 pictures "12" passes, while "07", "31" and "1a" are
        // refused.
        const bool numbered =
            !name.empty() && name.size() <= 4 &&
            std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            name[0] != '0' && std::stoi(name) <= n;
        if (!numbered)
            throw ge::ArgumentException(ge::Format(
                "HallView: the background picture \"{0}\" under {1} is not one of 1..{2}", name,
                kBgs, std::to_string(n)));
    }
    // Rounded down, but at least one group, so the lists are never empty after binding. If a group
    // held 2 pictures, 5 pictures would make 2 groups.
    const int groups = std::max(1, n / kGroupImageCount);
    m_bgImageGroups.assign(static_cast<size_t>(groups), {});
    m_bgGroupHeights.assign(static_cast<size_t>(groups), 0.0f);
    m_bgGroupPositionHeights.assign(static_cast<size_t>(groups), 0.0f);
    for (int j = 0; j < n; ++j) {
        // Found by number and not by child order, so rearranging the children in the scene does
        // not change the stacking.
        ge::Image* picture = Ui::NeedComponent<ge::Image>(bgs, std::to_string(j + 1));
        picture->gameObject()->SetActive(false);
        // The cap sends the leftover pictures to the last group: with 2 per group and 5 pictures,
        // indices 0 and 1 go to group 0 and indices 2, 3 and 4 to group 1.
        const size_t g = static_cast<size_t>(std::min(j / kGroupImageCount, groups - 1));
        m_bgImageGroups[g].emplace_back(picture);
        m_bgGroupHeights[g] += picture->rectTransform()->rect().height;
        // The height of the group's top edge above the foot. It is rewritten for each picture and
        // is right after the group's last one; the group below is complete by then because j
        // rises. Group heights of 300 and 400 give tops of 300 and 700.
        m_bgGroupPositionHeights[g] =
            (g == 0 ? 0.0f : m_bgGroupPositionHeights[g - 1]) + m_bgGroupHeights[g];
    }

    // Later siblings are drawn over earlier ones, so the pointer and then m_pointerBowen end up in
    // front of the nodes already there.
    m_pointer->SetAsLastSibling();
    m_pointerBowen->SetAsLastSibling();

    // The lambda keeps the address of the action member, not its present value. The owner can
    // assign or replace an action after binding, and a button whose action is empty does nothing.
    auto wire = [this](const char* path, ge::Action<>* action) {
        SetButtonListener(path, ge::Action<>([action] {
                              if (*action)
                                  (*action)();
                          }));
    };
    wire("Content/BtnSetting", &OnOpenSetting);
    wire("Content/BtnEvaluate", &OnOpenEvaluate);
    wire("Content/BtnSign", &OnOpenSign);
    wire("Content/BtnCoinShop", &OnOpenCoinShop);
    wire("Content/BtnStar", &OnOpenStarReward);
    wire("Content/BtnGift", &OnReceiveGift);
    wire("Content/BtnTimeLimitedProduct", &OnOpenTimeLimitedProduct);
    // The aids stay hidden and unwired unless ShowDevelopmentAids is called.
    m_btnClear->SetActive(false);
    m_btnOpen->SetActive(false);
    m_cloudController = std::make_unique<CloudController>(
        Ui::NeedChild(root, "Scroll View/Viewport/Content/Front/Cloud"));
}

void HallView::ShowDevelopmentAids(ge::Action<> onClear, ge::Action<> onOpen) {
    SetButtonListener("Content/BtnClear", std::move(onClear));
    SetButtonListener("Content/BtnOpen", std::move(onOpen));
    m_btnClear->SetActive(true);
    m_btnOpen->SetActive(true);
}

// ---- placement

float HallView::ViewHeight() const {
    return m_viewport->rect().height;
}

float HallView::ViewCentre() const {
    // Content coordinates start at 0 at the top edge and fall towards the foot. A viewport 1000
    // high with the content moved up by 300 has its centre at -500 - 300 = -800.
    return -ViewHeight() / 2 - m_content->anchoredPosition().y;
}

float HallView::PositionFromFoot() const {
    // The same centre measured upwards from the foot, as the picture groups are. With content 5000
    // high, a viewport of 1000 and an offset of 300 it is 5000 - 500 - 300 = 4200.
    return m_content->rect().height - ViewHeight() / 2 - m_content->anchoredPosition().y;
}

ge::Vector3 HallView::AnchorOf(int level) const {
    // A level outside the map takes the nearest end: 0 gives the place of level 1, anything above
    // kLevelCount that of the last level.
    const int i = std::clamp(level, 1, kLevelCount) - 1;
    return m_levelPositions[static_cast<size_t>(i)]->localPosition();
}

void HallView::SetPosition(int level) {
    const float vh = ViewHeight();
    const float ch = m_content->rect().height;
    // ViewCentre solved for the offset that puts the level in the middle. With a viewport of 1000,
    // a level at -800 gives -500 + 800 = 300. Near the ends the result would leave the content: a
    // level at -200 gives -300, which becomes 0.1.
    float y = -vh / 2 - AnchorOf(level).y;
    if (y > ch - vh)
        y = ch - vh - 0.1f;
    // Tested after the upper limit, so content shorter than the viewport, whose upper limit is
    // negative, also ends at 0.1.
    if (y < 0)
        y = 0.1f;
    // Speed left from a swipe would otherwise carry the map away from the place set next.
    m_scrollRect->StopMovement();
    m_content->SetAnchoredPosition({0, y});
    // Items and clouds are worked out from the content's position, so both follow the move. The
    // pictures are not loaded here; that is left to InitBgs.
    UpdateLevelItems();
    RestartClouds();
}

void HallView::SetLastPosition() {
    // A stored position outside the content (another layout) is clamped back
    // into it, so the map never opens on an empty stretch.
    const float ch = m_content->rect().height;
    const float vh = ViewHeight();
    float y = ge::PlayerPrefs::GetFloat(kKeyY, 0);
    // A NaN has to be caught before the clamp, which would let it through because comparisons with
    // NaN are false.
    if (!std::isfinite(y))
        y = 0;
    // The inner max keeps the upper bound from falling below the lower one when the content is
    // shorter than the viewport; std::clamp is undefined for such bounds.
    y = std::clamp(y, 0.0f, std::max(0.0f, ch - vh));
    m_scrollRect->StopMovement();
    m_content->SetAnchoredPosition({ge::PlayerPrefs::GetFloat(kKeyX, 0), y});
    UpdateLevelItems();
    RestartClouds();
}

void HallView::SaveContentPosition() {
    const ge::Vector2 p = m_content->anchoredPosition();
    ge::PlayerPrefs::SetFloat(kKeyX, p.x);
    ge::PlayerPrefs::SetFloat(kKeyY, p.y);
    ge::PlayerPrefs::SetFloat(kKeyZ, m_content->transform()->localPosition().z);
}

void HallView::SetPointerPosition(int level, bool hasGift) {
    const ge::Vector3 a = AnchorOf(level);
    // The pointer is raised to stand clear of a gift box, while m_pointerBowen stays on the level
    // itself and keeps its own depth.
    m_pointer->SetLocalPosition({a.x, a.y + (hasGift ? kPointerGiftLift : 0.0f), a.z});
    const ge::Vector3 r = m_pointerBowen->localPosition();
    m_pointerBowen->SetLocalPosition({a.x, a.y, r.z});
}

// ---- items

void HallView::UpdateLevelItems() {
    const float centre = ViewCentre();
    // Half a viewport plus a margin to either side of the centre, so items appear and vanish
    // outside the visible stretch.
    const float m = ViewHeight() / 2 + kBandMargin;
    for (int level = 1; level <= kLevelCount; ++level) {
        const float y = AnchorOf(level).y;
        const bool inBand = y > centre - m && y < centre + m;
        std::shared_ptr<LevelItem>& slot = m_levelItems[static_cast<size_t>(level - 1)];
        if (inBand && !slot) {
            // The slot stays empty until SetLevelInfo is called for this level. If the handler
            // does not call it, the same request comes again at the next update.
            if (OnLevelItemInit)
                OnLevelItemInit(level);
        } else if (!inBand && slot) {
            PoolOf(slot->passType).Release(slot);
            slot = nullptr;
            // The gift box leaves together with its level's item, and clearing both slots lets
            // them be filled afresh when the level comes back into the band.
            std::shared_ptr<LevelGiftItem>& box = m_levelGiftItems[static_cast<size_t>(level - 1)];
            if (box) {
                m_levelGiftItemPool->Release(box);
                box = nullptr;
            }
        }
    }
}

void HallView::SetLevelInfo(int level, int passType, bool isUnLock, bool isPass, int starCount) {
    if (level < 1 || level > kLevelCount)
        return;
    std::shared_ptr<LevelItem>& slot = m_levelItems[static_cast<size_t>(level - 1)];
    // An empty slot takes an item from the pool; a filled one is only refreshed below, so calling
    // this again for a visible level does not create a second item.
    if (!slot) {
        slot = PoolOf(passType).Get();
        slot->transform()->gameObject()->SetActive(true);
        slot->SetClickAction(ge::Action<int>([this](int lv) {
            if (OnLevelChoose)
                OnLevelChoose(lv);
        }));
        // Put at the back, so a newly shown item does not cover the pointer and effect nodes under
        // the same parent.
        slot->transform()->SetAsFirstSibling();
        slot->transform()->SetLocalPosition(AnchorOf(level));
    }
    slot->SetLevelInfo(level, isUnLock, isPass, starCount);
    slot->passType = passType;
}

LevelItem* HallView::ItemOf(int level) const {
    if (level < 1 || level > kLevelCount)
        return nullptr;
    // Null also for a level within range that has no item at the moment, so callers have to test
    // the result.
    return m_levelItems[static_cast<size_t>(level - 1)].get();
}

LevelGiftItem* HallView::GiftOf(int level) const {
    if (level < 1 || level > kLevelCount)
        return nullptr;
    return m_levelGiftItems[static_cast<size_t>(level - 1)].get();
}

void HallView::ShowGift(LevelGiftItem& box, int level, bool isUnlock, bool hasReceive) {
    // A received gift is hidden but its box stays in the slot, to be released with the level's
    // item.
    if (hasReceive) {
        box.root->gameObject()->SetActive(false);
        return;
    }
    const ge::Vector3 a = AnchorOf(level);
    box.root->SetLocalPosition({a.x, a.y + kPointerGiftLift, a.z});
    box.root->gameObject()->SetActive(true);
    // A locked gift is drawn at half brightness. Its button still reports clicks, so the handler
    // has to tell locked from open.
    box.sprite->SetColor(isUnlock ? ge::Color{1, 1, 1, 1} : ge::Color{0.5f, 0.5f, 0.5f, 1});
}

void HallView::InitLevelGiftInfo(int level, bool isUnlock, bool hasReceive) {
    // Gifts stand on multiples of ten only: level 20 can get a box, level 25 returns here.
    if (level < 1 || level > kLevelCount || level % 10 != 0)
        return;
    std::shared_ptr<LevelGiftItem>& box = m_levelGiftItems[static_cast<size_t>(level - 1)];
    if (!box)
        box = m_levelGiftItemPool->Get();
    ShowGift(*box, level, isUnlock, hasReceive);
    if (hasReceive)
        return;
    // A pooled box may still carry the listener of an earlier level. Left in place, a box moved
    // from level 10 to level 20 would report both on one click.
    box->giftButton->onClick().RemoveAllListeners();
    box->giftButton->onClick().AddListener(ge::Action<>([this, level] {
        if (OnLevelGiftChoose)
            OnLevelGiftChoose(level);
    }));
}

void HallView::UpdateLevelGiftInfo(int level, bool isUnlock, bool hasReceive) {
    // Changes a box that already exists and creates none; for a level without one this does
    // nothing.
    if (LevelGiftItem* box = GiftOf(level))
        ShowGift(*box, level, isUnlock, hasReceive);
}

// ---- effects

void HallView::DoLevelOpen(int level, ge::Action<> callback) {
    const ge::Vector3 a = AnchorOf(level);
    m_nextLevelEffect->SetLocalPosition({a.x, a.y + kEffectLift, a.z});
    // A second call before the effect ends replaces the stored callback, so the first one no
    // longer runs.
    effectEnd_ = std::move(callback);
    m_nextLevelEffect->SetLocalScale({0.3f, 0.3f, 1});
    m_nextLevelEffect->gameObject()->SetActive(true);
    effectTween_.Kill();
    effectTween_ = ge::DOScale(m_nextLevelEffect.get(), 1.4f, 0.6f).OnComplete([this] {
        m_nextLevelEffect->gameObject()->SetActive(false);
        // Taken out and cleared before it runs, so a callback that starts another effect does not
        // have its new callback wiped afterwards.
        ge::Action<> end = std::move(effectEnd_);
        effectEnd_ = nullptr;
        if (end)
            end();
    });
}

void HallView::DoPointerMove(int fromLevel, int toLevel, bool hasGift, ge::Action<> onMoveEnd) {
    // The move starts on the level itself without the gift lift; only the target is raised when
    // the new level has a gift.
    m_pointer->SetLocalPosition(AnchorOf(fromLevel));
    ge::Vector3 to = AnchorOf(toLevel);
    to.y += hasGift ? kPointerGiftLift : 0.0f;
    pointerTween_.Kill();
    pointerTween_ = ge::DOLocalMove(m_pointer.get(), to, kPointerMoveTime)
                        .OnComplete([this, toLevel, onMoveEnd = std::move(onMoveEnd)] {
                            // m_pointerBowen stays at its old place during the flight and jumps to
                            // the new level once the pointer has arrived, before the caller's
                            // action runs.
                            const ge::Vector3 a = AnchorOf(toLevel);
                            const ge::Vector3 r = m_pointerBowen->localPosition();
                            m_pointerBowen->SetLocalPosition({a.x, a.y, r.z});
                            if (onMoveEnd)
                                onMoveEnd();
                        });
}

// ---- star bar and flags

void HallView::SetStarCount(int starCount, int maxStarCount) {
    const int shown = std::clamp(starCount, 0, 99);
    // 15 stars of 20 fill the bar to 0.75; 25 of 20 are capped at 1, though the text still reads
    // "25/20". A goal of zero or less counts as reached, which also avoids the division. The flag
    // lights exactly when the bar is full.
    const float fill =
        maxStarCount > 0 ? std::min(static_cast<float>(shown) / maxStarCount, 1.0f) : 1.0f;
    m_starSlider->SetValue(fill);
    m_textStarCount->SetText(
        ge::Format("{0}/{1}", std::to_string(shown), std::to_string(maxStarCount)));
    SetActive(m_objStarFlag, fill >= 1.0f);
}

ge::Vector3 HallView::GetStarWorldPosition() const {
    return m_btnStar->position();
}

void HallView::SetReceiveSign(bool isOn) {
    SetActive(m_objSignFlag, isOn);
}
void HallView::SetReceiveGiftReady(bool isReady) {
    SetActive(m_objGiftFlag, isReady);
}
void HallView::SetReceiveShopVideoReady(bool isReady) {
    SetActive(m_objShopVideoFlag, isReady);
}
void HallView::SetGiftCountDown(bool active) {
    SetActive(m_objGiftTime, active);
}
void HallView::MoveSettings(float dy) {
    for (auto [node, tween] : {std::pair{m_btnSetting.get(), &settingTween_},
                               std::pair{m_btnEvaluate.get(), &evaluateTween_}}) {
        // Finishes a move still under way, so the next one starts from its end point. Otherwise a
        // lift of 100 stopped at 40 and then lowered by 100 would leave the button 60 below its
        // place.
        tween->Kill(true);
        const ge::Vector3 p = node->localPosition();
        *tween = ge::DOLocalMove(node, {p.x, p.y + dy, p.z}, 1.5f);
    }
}
void HallView::MoveSettingUp() {
    // The flag makes repeated calls harmless to the position: a second lift without a lowering
    // between them returns here and is not added on top.
    if (std::exchange(settingUp_, true))
        return;
    MoveSettings(kSettingLift);
}
void HallView::MoveSettingDown() {
    if (!std::exchange(settingUp_, false))
        return;
    MoveSettings(-kSettingLift);
}

namespace {
// Lifts a node above its surroundings with a canvas of its own. Graphics under a nested canvas get
// clicks only through a raycaster on that canvas, so one is added too. Components already present
// are reused, so raising twice adds nothing.
void RaiseToGuide(ge::GameObject* go) {
    ge::Canvas* canvas = go->GetComponent<ge::Canvas>();
    if (!canvas)
        canvas = go->AddComponent<ge::Canvas>();
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(HallView::kGuideSortingOrder);
    if (!go->GetComponent<ge::GraphicRaycaster>())
        go->AddComponent<ge::GraphicRaycaster>();
}
}  // namespace

void HallView::ShowStarToGuide() {
    RaiseToGuide(m_btnStar->gameObject());
}

void HallView::RevertStarFromGuide() {
    // At the end of the frame: it runs inside the star button's own click,
    // while the event system still walks the hit this raycaster reported.
    ge::GameObject* go = m_btnStar->gameObject();
    // The raycaster goes before the canvas because it depends on the canvas beside it.
    if (ge::GraphicRaycaster* raycaster = go->GetComponent<ge::GraphicRaycaster>())
        ge::Destroy(raycaster);
    if (ge::Canvas* canvas = go->GetComponent<ge::Canvas>())
        ge::Destroy(canvas);
}

void HallView::ShowLevelGiftToGuide(int level) {
    if (LevelGiftItem* box = GiftOf(level))
        RaiseToGuide(box->root->gameObject());
}

ge::Vector3 HallView::GetLevelGiftWorldPosition(int level) const {
    if (LevelGiftItem* box = GiftOf(level))
        return box->root->position();
    const ge::Vector3 a = AnchorOf(level);
    // Without a box, the place where it would stand is worked out from the level's marker. That
    // position is local to the markers' parent, which turns it into a world position.
    return m_levelPositions[0]->parent()->TransformPoint({a.x, a.y + kPointerGiftLift, a.z});
}

void HallView::ShowTimeLimitedProduct() {
    SetActive(m_btnTimeLimitedProduct, true);
}
void HallView::HideTimeLimitedProduct() {
    SetActive(m_btnTimeLimitedProduct, false);
}

// ---- backgrounds

void HallView::OnScroll() {
    UpdateLevelItems();
    UpdateBgs();
    const ge::Vector3 c = m_content->transform()->localPosition();
    m_cloudController->OnViewScroll({c.x, ViewCentre(), c.z});
}

int HallView::GroupOfPosition() const {
    const float p = PositionFromFoot();
    for (size_t k = 0; k < m_bgGroupPositionHeights.size(); ++k) {
        // The first group whose top lies above the centre of the view. With tops at 300 and 700, a
        // position of 250 is in group 0 and 300 itself already in group 1.
        if (p < m_bgGroupPositionHeights[k])
            return static_cast<int>(k);
    }
    return 0;
}

bool HallView::IsLoaded(int group) const {
    return std::find(m_loadImageGroupIndexs.begin(), m_loadImageGroupIndexs.end(), group) !=
           m_loadImageGroupIndexs.end();
}

void HallView::MarkLoaded(int group) {
    if (!IsLoaded(group))
        m_loadImageGroupIndexs.push_back(group);
}

ge::Routine HallView::InitBgs() {
    if (m_bgImageGroups.empty())
        co_return;
    const int g = GroupOfPosition();
    const int last = groupCount() - 1;
    const float p = PositionFromFoot();
    const float vh = ViewHeight();
    if (!IsLoaded(g)) {
        // Marked before the load starts, so the mark means loaded or loading and a scroll during
        // the wait does not start the same group again.
        MarkLoaded(g);
        co_await LoadMaps(m_bgImageGroups[static_cast<size_t>(g)]);
    }
    // The group below is wanted when its top reaches to within kLoadAhead of the view's lower
    // edge. With the centre at 1000, a viewport of 800 and a load-ahead of 200, that means a top
    // above 400; the group above is wanted when the current top is below 1600.
    if (g > 0 && !IsLoaded(g - 1) &&
        m_bgGroupPositionHeights[static_cast<size_t>(g - 1)] > p - vh / 2 - kLoadAhead) {
        MarkLoaded(g - 1);
        co_await LoadMaps(m_bgImageGroups[static_cast<size_t>(g - 1)]);
    }
    if (g < last && !IsLoaded(g + 1) &&
        m_bgGroupPositionHeights[static_cast<size_t>(g)] < p + vh / 2 + kLoadAhead) {
        MarkLoaded(g + 1);
        co_await LoadMaps(m_bgImageGroups[static_cast<size_t>(g + 1)]);
    }
}

void HallView::UpdateBgs() {
    if (m_bgImageGroups.empty())
        return;
    const int g = GroupOfPosition();
    const int last = groupCount() - 1;
    const float p = PositionFromFoot();
    const float vh = ViewHeight();
    if (m_scrollRect->velocity().y > 0) {
        // Travelling towards the foot: the group below comes, the one above goes.
        if (g < 1 ||
            !(m_bgGroupPositionHeights[static_cast<size_t>(g - 1)] > p - vh / 2 - kLoadAhead))
            return;
        if (!IsLoaded(g - 1)) {
            MarkLoaded(g - 1);
            StartCoroutine(
                StartLoading(m_loadingDown, m_bgImageGroups[static_cast<size_t>(g - 1)]));
        }
        // The group on the far side is dropped only once the travel has brought the near one
        // within reach, so small movements in the middle of a group neither load nor unload.
        if (g < last && IsLoaded(g + 1))
            UnloadMaps(g + 1);
    } else {
        // Travel towards the top, and also a speed of zero, which counts as this direction.
        if (g >= last ||
            !(m_bgGroupPositionHeights[static_cast<size_t>(g)] < p + vh / 2 + kLoadAhead))
            return;
        if (!IsLoaded(g + 1)) {
            MarkLoaded(g + 1);
            StartCoroutine(StartLoading(m_loadingUp, m_bgImageGroups[static_cast<size_t>(g + 1)]));
        }
        if (g >= 1 && IsLoaded(g - 1))
            UnloadMaps(g - 1);
    }
}

ge::Routine HallView::StartLoading(ge::Handle<ge::CanvasGroup> loading,
                                   std::vector<ge::Handle<ge::Image>> maps) {
    m_scrollRect->StopMovement();
    // Scrolling is off while the curtain is up, so the player cannot move on into a stretch whose
    // pictures have not arrived.
    m_scrollRect->SetEnabled(false);
    loading->gameObject()->SetActive(true);
    loading->SetAlpha(0);
    ge::DOFade(loading.get(), 1, kCurtainFade);
    // Taken before the load, so loading time counts towards the hold: a load of 0.3 s waits 0.2 s
    // more, one of 0.8 s does not wait.
    const float started = ge::Time::time();
    co_await LoadMaps(std::move(maps));
    // The curtain stays at least this long so it never only flickers.
    co_await ge::WaitUntil{[started] { return ge::Time::time() - started >= kCurtainHold; }};
    // The nodes may have been destroyed during the waits above, so both handles are tested again
    // before use.
    if (!m_scrollRect || !loading)
        co_return;
    m_scrollRect->SetEnabled(true);
    // The callback holds the curtain's handle and not the view, and tests it because the fade can
    // outlast the curtain.
    ge::DOFade(loading.get(), 0, kCurtainFade).OnComplete([loading] {
        if (loading)
            loading->gameObject()->SetActive(false);
    });
}

ge::Routine HallView::LoadMaps(std::vector<ge::Handle<ge::Image>> maps) {
    for (ge::Handle<ge::Image>& picture : maps) {
        if (!picture)
            continue;
        picture->gameObject()->SetActive(true);
        // The node's name is the resource name, which is why BindWidget refuses names that are not
        // plain numbers.
        auto request = ge::Resources::LoadAsync<ge::Sprite>(std::string(kMapTextures) +
                                                            picture->gameObject()->name());
        co_await request;
        // Tested again because the picture may have been destroyed while its sprite was loading.
        if (picture)
            picture->SetSprite(request->asset);
    }
}

void HallView::UnloadMaps(int group) {
    // Without the mark the group counts as absent, so UpdateBgs can load it again when the map
    // returns.
    m_loadImageGroupIndexs.erase(
        std::remove(m_loadImageGroupIndexs.begin(), m_loadImageGroupIndexs.end(), group),
        m_loadImageGroupIndexs.end());
    for (ge::Handle<ge::Image>& picture : m_bgImageGroups[static_cast<size_t>(group)]) {
        picture->gameObject()->SetActive(false);
        // The sprite has to be let go before the call below, which frees only assets that nothing
        // refers to any more.
        picture->SetSprite(nullptr);
    }
    ge::Resources::UnloadUnusedAssets();
}

}  // namespace RareDaros::Quillory::Hall
