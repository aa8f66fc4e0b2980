// The life cycle of the level module: load, wake-up, sleep, unload, sounds,
// background, adverts, back key, quitting and leaving.
#include "game/level/game_module.h"

#include <array>
#include <utility>

#include "framework/modules/module.h"
#include "game/board/bubble_factory.h"
#include "game/board/bubble_map.h"
#include "game/board/chain_factory.h"
#include "game/common/ad_merger.h"
#include "game/common/user_info.h"
#include "game/level/buy_to_continue_view.h"
#include "game/level/cancel_props_view.h"
#include "game/level/game_info.h"
#include "game/level/game_view.h"
#include "game/level/guide_manager.h"
#include "game/level/guide_sign_view.h"
#include "game/level/mask_view.h"
#include "game/level/menu_view.h"
#include "game/level/pass_condition_view.h"
#include "game/level/quit_confirm_view.h"
#include "game/level/win_effect_view.h"
#include "game/level/win_view.h"
#include "game/shooting/bubble_effect_controller.h"
#include "game/shooting/bubble_emit_handler_manager.h"
#include "game/shooting/bubble_score_controller.h"
#include "game/shooting/dot_poly_line.h"
#include "game/shooting/emit_controller.h"
#include "game/shooting/fire_bubble_emit_handler.h"
#include "game/shooting/lightning_bubble_emit_handler.h"
#include "game/shooting/normal_bubble_emit_handler.h"
#include "game/shooting/rainbow_bubble_emit_handler.h"
#include "gameengine/assets/resources.h"
#include "gameengine/audio/audio_clip.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/format.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/instantiate.h"
#include "gameengine/core/log.h"
#include "gameengine/render/texture.h"
#include "platform/native/umeng_app_plugin.h"
#include "ui/components/pointer_bridges.h"
#include "ui/widgets/base_widget.h"

namespace RareDaros::Quillory::Game {

GE_REGISTER(GameModule, "RareDaros.Quillory.Game.GameModule").Implements("PirnEngine.IModule");

using Common::AdMerger;
using Common::UserInfo;
using PirnEngine::EventMessagePtr;

namespace {

constexpr const char* kGift = "gift";
constexpr const char* kInterstitial = "interstitial";
constexpr int kBackKey = 27;
// Reloads allowed after failures in a row. The failure after the sixth reload resets the counter
// and requests nothing, so loading rests until something else asks for an advert.
constexpr int kAdRetries = 6;
constexpr float kAdRetryWait = 3;

struct Clip {
    const char* name;
    const char* path;
};
// The name is the key in the clip cache and the path is where the clip is loaded from; they may
// differ, as "good" and SE_Good do. The array size must match the rows, because spare entries
// would hold null names.
constexpr std::array<Clip, 28> kClips = {{
    {"bingBOB", "Audios/gameSound/bingBOB"},
    {"combe0", "Audios/gameSound/combe0"},
    {"combe1", "Audios/gameSound/combe1"},
    {"combe2", "Audios/gameSound/combe2"},
    {"combe3", "Audios/gameSound/combe3"},
    {"getXX", "Audios/gameSound/getXX"},
    {"nullXiaochu", "Audios/gameSound/nullXiaochu"},
    {"shandian", "Audios/gameSound/shandian"},
    {"shot", "Audios/gameSound/shot"},
    {"spurtBOB", "Audios/gameSound/spurtBOB"},
    {"switchBOB", "Audios/gameSound/switchBOB"},
    {"weixiaochu", "Audios/gameSound/weixiaochu"},
    {"win", "Audios/gameSound/win"},
    {"winGirl", "Audios/gameSound/winGirl"},
    {"bomb", "Audios/gameSound/bomb"},
    {"chain_unlock", "Audios/gameSound/chain_unlock"},
    {"item_game_active", "Audios/gameSound/item_game_active"},
    {"star_get", "Audios/gameSound/star_get"},
    {"star_one", "Audios/gameSound/star_one"},
    {"star_two", "Audios/gameSound/star_two"},
    {"star_three", "Audios/gameSound/star_three"},
    {"lose", "Audios/gameSound/lose"},
    {"ready go", "Audios/gameSound/ready go"},
    {"good", "Audios/gameSound/SE_Good"},
    {"great", "Audios/gameSound/SE_Great"},
    {"excellent", "Audios/gameSound/SE_Excellent"},
    {"ground_broken", "Audios/gameSound/ground_broken"},
    {"xiaochu", "Audios/gameSound/xiaochu"},
}};

// Win, goal banner, continue offer by pass type: 1 clear, 2 boss, else dragon.
const char* PanelSuffix(int passType) {
    return passType == 1 ? "Clear" : passType == 2 ? "Boss" : "Dragon";
}

// A null event, an absent key and a value of another type all read as false. The pointer form of
// any_cast returns null on a type mismatch instead of throwing, so an int 1 stored under the key
// is false too.
bool ReadBool(const EventMessagePtr& evt, const char* key) {
    if (!evt)
        return false;
    auto it = evt->find(key);
    if (it == evt->end())
        return false;
    const bool* value = std::any_cast<bool>(&it->second);
    return value && *value;
}

// The launcher as the shots' bonus flights see it.
class LauncherForShots final : public IEmitController {
public:
    // Holds the launcher weakly, so a flight still under way does not keep it alive. Once the
    // launcher is gone, the queries answer 0 or null and the commands do nothing.
    explicit LauncherForShots(std::weak_ptr<EmitController> launcher)
        : launcher_(std::move(launcher)) {}
    int GetLeftEmitCount() const override {
        auto l = launcher_.lock();
        return l ? l->GetLeftEmitCount() : 0;
    }
    BubblePtr GetCurrentEmitBubble() const override {
        auto l = launcher_.lock();
        return l ? l->GetCurrentEmitBubble() : nullptr;
    }
    void Fire() override {
        if (auto l = launcher_.lock())
            l->Fire();
    }
    void PrepareNextBubbleQuick() override {
        if (auto l = launcher_.lock())
            l->PrepareNextBubbleQuick();
    }

private:
    std::weak_ptr<EmitController> launcher_;
};

}  // namespace

GameModule::GameModule() = default;

// alive_ is dropped before the shots are cancelled, so whatever CancelAll sets off already finds
// it empty.
GameModule::~GameModule() {
    alive_.reset();
    if (m_fireBubbleHandlerManager)
        m_fireBubbleHandlerManager->CancelAll();
}

int GameModule::level() const {
    // Reads 0 until Onload has created the game state.
    return m_gameInfo ? m_gameInfo->currentLevel : 0;
}

std::string GameModule::LevelText() const {
    // Pads the number to three digits: level 7 gives "level-007". The failure reports to the
    // analytics plugin use this text.
    return ge::Format("level-{0:D3}", level());
}

// True only in the four phases of a running level. OnBack and OnConfirmBack rely on it to refuse
// leaving while the level is waking, asleep, already being left or in another phase outside these
// four.
bool GameModule::Playing() const {
    return phase_ == Phase::Intro || phase_ == Phase::Hints || phase_ == Phase::Aiming ||
           phase_ == Phase::Shot;
}

// ---- load

ge::Routine GameModule::Onload(const EventMessagePtr& evt) {
    // This level only decides which goal panels are loaded ahead. The level actually played is set
    // in DoWakeUp, which swaps the panels if its goal differs.
    const int loadLevel = evt ? evt->intValue : 0;
    m_isControllable = false;
    m_umengAppPlugin = std::dynamic_pointer_cast<PirnEngine::Native::UMengAppPlugin>(
        GetNativeComponent("UMengAppPlugin"));
    m_guideManager = std::make_unique<GuideManager>();
    m_gameInfo = std::make_unique<GameInfo>();
    m_fireBubbleHandlerManager = std::make_unique<BubbleEmitHandlerManager>();
    auto normal = std::make_shared<NormalBubbleEmitHandler>();
    // The five ordinary types share one handler object, so any state it holds is common to them.
    // The boosters 24, 25 and 13 each get their own handler.
    for (int type : {1, 3, 2, 4, 5})
        m_fireBubbleHandlerManager->AddFireBubbleAdapter(type, normal);
    m_fireBubbleHandlerManager->AddFireBubbleAdapter(24,
                                                     std::make_shared<RainbowBubbleEmitHandler>());
    m_fireBubbleHandlerManager->AddFireBubbleAdapter(25, std::make_shared<FireBubbleEmitHandler>());
    m_fireBubbleHandlerManager->AddFireBubbleAdapter(
        13, std::make_shared<LightningBubbleEmitHandler>());
    co_await LoadWidgetAsync("GameView");

    // The view is created only after the asynchronous load has finished, and its child views are
    // looked up a frame later.
    m_gameView = PirnEngine::HotFixedBaseView::Create<GameView>(LoadWidget("GameView"));
    co_await ge::NextFrame{};

    m_winEffectView = m_gameView->GetChildView<WinEffectView>("WinEffectView");
    m_quitConfirmView = m_gameView->GetChildView<QuitConfirmView>("QuitConfirmView");
    m_menuView = m_gameView->GetChildView<MenuView>("MenuView");
    m_maskView = m_gameView->GetChildView<MaskView>("MaskView");
    m_cancelPropsView = m_gameView->GetChildView<CancelPropsView>("CancelPropsView");
    m_guideSignView = m_gameView->GetChildView<GuideSignView>("GuideSignView");
    m_maskView->OnClick = Guard<>([this] { OnMaskViewClick(); });
    m_cancelPropsView->OnCancel = Guard<>([this] { OnCancelProps(); });
    co_await LoadPassPanels(Common::LevelData::GetPassType(loadLevel));
    co_await ge::NextFrame{};

    m_menuView->OnBack = Guard<>([this] { OnBack(); });
    m_menuView->OnItemFireChoose = Guard<>([this] { OnFireBubbleChoose(); });
    m_menuView->OnItemLightningChoose = Guard<>([this] { OnLightningBubbleChoose(); });
    m_menuView->OnItemRainbowChoose = Guard<>([this] { OnRainbowBubbleChoose(); });
    ge::Transform* root = m_gameView->transform();
    m_bubbleContent = root->Find("Content");
    m_bubbleContainer = root->Find("Content/BubbleContainer");
    m_dropContainer = root->Find("Content/DropContainer");
    m_effectContainer = root->Find("Content/EffectContainer");
    m_bubbleFactory = std::make_shared<BubbleFactory>();
    // The container is set before the factory is initialised, and the factory is filled before the
    // launcher and the map receive it. The chain factory below follows the same order.
    m_bubbleFactory->SetBubbleContainer(m_bubbleContainer.get());
    co_await m_bubbleFactory->InitFactoryBubbles();

    m_chainFactory = std::make_shared<ChainFactory>();
    m_chainFactory->SetChainContainer(m_bubbleContainer.get());
    co_await m_chainFactory->InitFactoryChains();

    m_emitController = std::make_shared<EmitController>(root->Find("Content/EmitContainer"));
    m_emitController->SetBubbleFactory(m_bubbleFactory);
    m_emitController->HideControllerView();
    m_emitController->OnEmitBubbleChange =
        Guard<const Bubble&>([this](const Bubble& b) { OnEmitBubbleChange(b); });
    m_emitController->OnCancelProps = Guard<>([this] { OnCancelProps(); });
    // The handler manager was created before the launcher existed, so the link is made here. The
    // handlers get the weak wrapper rather than the launcher itself.
    m_fireBubbleHandlerManager->SetEmitController(
        std::make_shared<LauncherForShots>(m_emitController));

    // The map is wired last among the board parts because it takes the containers, both factories
    // and the launcher built above. The effect and score controllers are shared with it, so this
    // module and the map use the same objects.
    m_bubbleMap = BubbleMap::Create(m_bubbleContainer.get());
    m_bubbleMap->SetDropContainer(m_dropContainer.get());
    m_bubbleMap->SetEffectContainer(m_effectContainer.get());
    m_bubbleMap->SetFlyEndPosition(m_bubbleContent->Find("DragonFlyEndPosition"));
    m_bubbleMap->SetStarEndPosition(m_bubbleContent->Find("StarFlyEndPosition"));
    m_bubbleMap->SetBubbleContent(m_bubbleContent.get());
    m_bubbleMap->bubbleFactory = m_bubbleFactory;
    m_bubbleMap->chainFactory = m_chainFactory;
    effectController_ = std::make_shared<BubbleEffectController>(m_effectContainer.get());
    effectController_->InitBubbleContainer(m_bubbleContainer.get());
    m_bubbleMap->bubbleEffectController = effectController_;
    scoreController_ = std::make_shared<BubbleScoreController>(m_effectContainer.get());
    m_bubbleMap->bubbleScoreController = scoreController_;
    m_bubbleMap->SetLauncherGlow(m_emitController);
    m_bubbleMap->SetEmitContianer(m_emitController->GetEmitContainer());
    // The aiming line hangs under the bubble container; its dot template
    // "LinePoint" comes with the screen or else from its own template.
    if (!m_bubbleContainer->Find("LinePoint")) {
        if (auto dot = ge::Resources::Load<ge::GameObject>("Prefabs/Game/LinePoint")) {
            ge::GameObject* copy = ge::Instantiate(dot.get(), m_bubbleContainer.get());
            // The copy has to carry this exact name, since the lookup that decides whether to
            // build the aiming line searches for it.
            copy->SetName("LinePoint");
            copy->SetActive(false);
        }
    }
    if (m_bubbleContainer->Find("LinePoint")) {
        aimLine_ = std::make_shared<DotPolyLine>(m_bubbleContainer.get());
        m_bubbleMap->SetAimLine(aimLine_);
    } else {
        ge::Log::Warning("Game: no \"LinePoint\" template, the aim shows no line");
    }

    ge::GameObject* content = m_bubbleContent->gameObject();
    // An existing bridge on the content node is reused and one is added only if missing, so a
    // press is not reported by two bridges. The same holds for release and drag.
    auto* down = content->GetComponent<PirnEngine::UIPointerDownBrige>();
    if (!down)
        down = content->AddComponent<PirnEngine::UIPointerDownBrige>();
    down->onPointerDown =
        Guard<ge::PointerEventData&>([this](ge::PointerEventData& e) { OnBeginDrag(e); });
    auto* up = content->GetComponent<PirnEngine::UIPointerUpBrige>();
    if (!up)
        up = content->AddComponent<PirnEngine::UIPointerUpBrige>();
    up->onPointerUp =
        Guard<ge::PointerEventData&>([this](ge::PointerEventData& e) { OnEndDrag(e); });
    auto* drag = content->GetComponent<PirnEngine::UIPointerDragBrige>();
    if (!drag)
        drag = content->AddComponent<PirnEngine::UIPointerDragBrige>();
    drag->onDrag = Guard<ge::PointerEventData&>([this](ge::PointerEventData& e) { OnDrag(e); });

    // Turns a member function into a map event callback. The function pointer is captured by
    // value, because the callbacks are called long after this local is gone.
    auto on = [this](void (GameModule::*fn)(const std::shared_ptr<MapEvent>&)) {
        return Guard<std::shared_ptr<MapEvent>>(
            [this, fn](std::shared_ptr<MapEvent> e) { (this->*fn)(e); });
    };
    m_bubbleMap->RegisterMapEvent(MapEventType::BUBBLE_ADD, on(&GameModule::OnBubbleAddEvent));
    m_bubbleMap->RegisterMapEvent(MapEventType::BUBBLE_DEL, on(&GameModule::OnBubbleDelEvent));
    m_bubbleMap->RegisterMapEvent(MapEventType::SCORE_ADD, on(&GameModule::OnScoreAddEvent));
    m_bubbleMap->RegisterMapEvent(MapEventType::DRAGON_SAVE, on(&GameModule::OnDragonSaveEvent));
    m_bubbleMap->RegisterMapEvent(MapEventType::ACTIVE_CLEAR,
                                  on(&GameModule::OnActiveBubbleClearEvent));
    m_bubbleMap->RegisterMapEvent(MapEventType::BOSS_KILL, on(&GameModule::OnBossBubbleKillEvent));

    auto user = UserInfo::GetInstance();
    // The three callbacks are kept in members because OnUnload has to hand the same ones back to
    // remove them.
    fireCountChange_ = Guard<int>([this](int v) { OnFireBubbleCountChange(v); });
    lightningCountChange_ = Guard<int>([this](int v) { OnLightningBubbleCountChange(v); });
    rainbowCountChange_ = Guard<int>([this](int v) { OnRainbowBubbleCountChange(v); });
    user->AddFireBubbleCountChangeCallback(fireCountChange_);
    user->AddLightningBubbleCountChangeCallback(lightningCountChange_);
    user->AddRainbowBubbleCountChangeCallback(rainbowCountChange_);

    auto video = AdMerger::Instance().GetAdsVideo(kGift);
    // Each connection is stored so that OnUnload can drop them all at once by clearing the list.
    adConnections_.push_back(video->OnAdLoaded.Connect(Guard<>([this] { OnAdLoaded(); })));
    adConnections_.push_back(
        video->OnAdFailedToLoad.Connect(Guard<>([this] { OnAdFailedToLoad(); })));
    adConnections_.push_back(
        video->OnAdClosedWithReward.Connect(Guard<>([this] { OnAdClosedWithReward(); })));
    adConnections_.push_back(
        video->OnAdClosedWithoutReward.Connect(Guard<>([this] { OnAdClosedWithoutReward(); })));
    auto interstitial = AdMerger::Instance().GetAdsInterstitial(kInterstitial);
    adConnections_.push_back(
        interstitial->OnAdLoaded.Connect(Guard<>([this] { OnAdInterstitialLoaded(); })));
    adConnections_.push_back(interstitial->OnAdFailedToLoad.Connect(
        Guard<>([this] { OnAdInterstitialFailedToLoad(); })));
}

// Makes the loaded trio of win, goal and continue panels match a pass type. Going from type 0 to
// type 2 unloads the three "Dragon" widgets and then loads the three "Boss" ones, one after
// another.
ge::Routine GameModule::LoadPassPanels(int passType) {
    // An unknown type falls back to 0, in line with PanelSuffix, so that the comparison below
    // treats it as the same set.
    if (passType != 0 && passType != 1 && passType != 2)
        passType = 0;
    if (passType == panelPassType_)
        co_return;
    // Must come before the first load, because it needs the old panelPassType_ to know which
    // widgets to unload.
    UnloadPassPanels();
    const std::string suffix = PanelSuffix(passType);
    co_await LoadWidgetAsync("Win" + suffix + "View");
    m_winView = PirnEngine::HotFixedBaseView::Create<WinView>(LoadWidget("Win" + suffix + "View"));
    co_await LoadWidgetAsync("PassCondition" + suffix + "View");
    m_passConditionView = PirnEngine::HotFixedBaseView::Create<PassConditionView>(
        LoadWidget("PassCondition" + suffix + "View"));
    co_await LoadWidgetAsync("BuyToContinue" + suffix + "View");
    m_buyToContineView = PirnEngine::HotFixedBaseView::Create<BuyToContinueView>(
        LoadWidget("BuyToContinue" + suffix + "View"));
    // Recorded only when all three panels exist.
    panelPassType_ = passType;
}

void GameModule::UnloadPassPanels() {
    // A negative type means that no set is recorded as loaded, which makes a repeated call
    // harmless.
    if (panelPassType_ < 0)
        return;
    const std::string suffix = PanelSuffix(panelPassType_);
    // The views are released before the widgets they are bound to are unloaded.
    m_winView.reset();
    m_passConditionView.reset();
    m_buyToContineView.reset();
    UnloadWidget("Win" + suffix + "View");
    UnloadWidget("PassCondition" + suffix + "View");
    UnloadWidget("BuyToContinue" + suffix + "View");
    panelPassType_ = -1;
}

void GameModule::OnUnload(const EventMessagePtr&) {
    // Shots and the bubble entrance are stopped first, while the views and the board are still
    // there.
    if (m_fireBubbleHandlerManager)
        m_fireBubbleHandlerManager->CancelAll();
    m_bubbleShowProcess.Kill();
    UnloadPassPanels();
    m_gameView.reset();
    UnloadWidget("GameView");
    auto user = UserInfo::GetInstance();
    // Removal uses the callbacks stored by Onload; a newly made wrapper would be a different
    // object from the registered one.
    user->RemoveFireBubbleCountChangeCallback(fireCountChange_);
    user->RemoveLightningBubbleCountChangeCallback(lightningCountChange_);
    user->RemoveRainbowBubbleCountChangeCallback(rainbowCountChange_);
    adConnections_.clear();
}

void GameModule::OnAwake(const EventMessagePtr&) {}

// ---- wake-up and sleep

void GameModule::OnWakeUp(const EventMessagePtr& evt) {
    // Only the presence of the key counts; its value is not read.
    m_isEditorModel = evt && evt->count("Editor") > 0;
    phase_ = Phase::Waking;
    ge::Application::SetTargetFrameRate(60);
    ActiveInteractable();
    // A player who has removed adverts gets no interstitial request. The video is requested in
    // either case, since the player chooses to watch it for a continue.
    if (!UserInfo::GetInstance()->isAdRemove())
        AdMerger::Instance().GetAdsInterstitial(kInterstitial)->Load();
    AdMerger::Instance().GetAdsVideo(kGift)->Load();
    StartCoroutine(DoWakeUp(evt));
}

// Takes the event by value, so the coroutine still holds it after OnWakeUp has returned and
// several frames have passed.
ge::Routine GameModule::DoWakeUp(EventMessagePtr evt) {
    m_menuView->InitAudio();
    m_menuView->HideSecondMenu();
    LoadAudios();
    co_await ge::NextFrame{};

    int lv = evt ? evt->intValue : 0;
    // An event without a level number, or no event at all, plays level 3.
    if (lv == 0)
        lv = 3;
    // The qualified call runs the base class's Show directly, whatever WinEffectView declares
    // under that name. The view stays up for two frames and is closed before the level is set up.
    m_winEffectView->PirnEngine::HotFixedBaseView::Show();
    co_await ge::NextFrame{};
    co_await ge::NextFrame{};

    m_winEffectView->Close();
    // The state is filled before InitItems and InitGame run, so they can read the level and the
    // two chosen extras from it.
    m_gameInfo->currentLevel = lv;
    m_gameInfo->isChooseAdd5 = ReadBool(evt, "isChooseAdd5");
    m_gameInfo->isChooseSuperEmit = ReadBool(evt, "isChooseSuperEmit");
    InitItems();
    // The goal panels follow the level played, not the level of the load.
    co_await LoadPassPanels(Common::LevelData::GetPassType(lv));
    // BackgroundOf counts from 1 and InitMap from 0, hence the subtraction. Level 45 gives
    // background 2, index 1, and InitMap loads "game_2".
    co_await InitMap(BackgroundOf(lv) - 1);

    if (lv == 19)
        m_menuView->ShowLightningItemLight();
    if (lv == 17)
        m_menuView->ShowFireItemLight();
    if (lv == 15)
        m_menuView->ShowRainbowItemLight();
    m_gameView->Show();
    InitGame(lv);
    // Posted after InitGame, so the loading module is told to sleep only once the panels, the
    // background and the level are in place.
    Post(CreateModuleSleepEvent("Loading"));
    co_await ge::NextFrame{};

    // Created once and reused on later wake-ups, because OnSleep must unregister the same callback
    // that was registered here.
    if (!backKey_)
        backKey_ = Guard<>([this] { OnKeyBackClick(); });
    RegisterKeyDownEvent(static_cast<ge::KeyCode>(kBackKey), backKey_);
}

int GameModule::BackgroundOf(int level) {
    // Thirty levels share a background up to level 190, and from 191 on it is background 4. Levels
    // 1 to 30 give 1 and 151 to 180 give 6; levels 181 to 190 would compute index 6, so the cap
    // keeps them on background 6.
    int index = level < 191 ? (level - 1) / 30 : 3;
    if (index > 5)
        index = 5;
    if (index < 0)
        index = 0;
    return index + 1;
}

ge::Routine GameModule::InitMap(int mapIndex) {
    if (mapIndex > 5)
        mapIndex = 5;
    if (mapIndex < 0)
        mapIndex = 0;
    auto request = ge::Resources::LoadAsync<ge::Sprite>("Textures/GameMap/game_" +
                                                        std::to_string(mapIndex + 1));
    co_await request;
    // Checked after the wait, because OnUnload may have released the view while the sprite was
    // loading.
    if (m_gameView)
        m_gameView->SetSpriteBg(request->asset);
}

void GameModule::LoadAudios() {
    // The cache is asked first, so a later wake-up with the clip still cached goes straight to
    // playing it.
    if (!FindAudioClip("musicNei")) {
        ge::Log::Info("Audios/bgMusic/musicNei");
        CacheAudioClip("musicNei", ge::Resources::Load<ge::AudioClip>("Audios/bgMusic/musicNei"));
    }
    PlayBgm("musicNei", true);
    std::vector<Clip> missing(kClips.begin(), kClips.end());
    // Walks backwards because erasing an entry shifts only those after it, which have been checked
    // already. What remains are the clips not yet cached.
    for (int i = static_cast<int>(missing.size()) - 1; i >= 0; --i) {
        if (FindAudioClip(missing[static_cast<size_t>(i)].name))
            missing.erase(missing.begin() + i);
    }
    // These loads are synchronous, so on a first wake-up the whole list is read before the
    // coroutine goes on.
    for (const Clip& clip : missing)
        CacheAudioClip(clip.name, ge::Resources::Load<ge::AudioClip>(clip.path));
}

void GameModule::OnSleep(const EventMessagePtr&) {
    // Done before the board is emptied and the phase changes, while the launcher still holds what
    // it was given.
    ReturnLoadedBooster();
    m_isControllable = false;
    m_isDraging = false;
    phase_ = Phase::Asleep;
    // A video that closes after this finds no callback, so it cannot reward a level that has been
    // left.
    m_videoPlayCallback = nullptr;
    if (m_fireBubbleHandlerManager)
        m_fireBubbleHandlerManager->CancelAll();
    m_bubbleShowProcess.Kill();
    if (m_gameView)
        m_gameView->Close();
    if (m_bubbleMap) {
        // The event count is cleared before the bubbles and chains are released, so nothing
        // counted for this level carries over to the next one.
        m_bubbleMap->SetBubbleEventCount(0);
        m_bubbleMap->ReleaseAllBubbles();
        m_bubbleMap->ReleaseAllChains();
    }
    if (backKey_)
        UnRegisterKeyDownEvent(static_cast<ge::KeyCode>(kBackKey), backKey_);
    if (m_waitToLoadAdVideoRoutine.running())
        StopCoroutine(m_waitToLoadAdVideoRoutine);
    // Cleared so that the next failure does not find a routine that was stopped here.
    m_waitToLoadAdVideoRoutine = {};
}

// ---- delayed tasks

void GameModule::ExcuteTask(float delay, ge::Action<> action) {
    StartCoroutine(DoTask(delay, std::move(action)));
}

ge::Routine GameModule::DoTask(float delay, ge::Action<> action) {
    // A delay of zero or less still waits one frame, so the caller finishes before the action
    // runs.
    if (delay <= 0)
        co_await ge::NextFrame{};
    else
        co_await ge::WaitForSeconds{delay};
    if (action)
        action();
}

// ---- adverts

void GameModule::OnAdLoaded() {
    // The panel is absent before the first load and while LoadPassPanels swaps sets, yet an advert
    // can finish loading at any time.
    if (m_buyToContineView)
        m_buyToContineView->SetAdButtonEnable(true);
    // Success restores the full number of retries for the next run of failures.
    m_loadAdVideoCount = 0;
}

void GameModule::OnAdFailedToLoad() {
    // A pending wait is replaced, so at most one retry is scheduled and its delay counts from the
    // latest failure.
    if (m_waitToLoadAdVideoRoutine.running())
        StopCoroutine(m_waitToLoadAdVideoRoutine);
    m_waitToLoadAdVideoRoutine = StartCoroutine(WaitToLoadAdVideo());
}

ge::Routine GameModule::WaitToLoadAdVideo() {
    co_await ge::WaitForSeconds{kAdRetryWait};
    // The counter goes up before each reload. Six failures in a row bring it from 0 to 6 with a
    // reload each; the seventh takes the other branch and ends the run.
    if (m_loadAdVideoCount < kAdRetries) {
        ++m_loadAdVideoCount;
        AdMerger::Instance().GetAdsVideo(kGift)->Load();
    } else {
        m_loadAdVideoCount = 0;
    }
    m_waitToLoadAdVideoRoutine = {};
}

void GameModule::OnAdClosedWithReward() {
    // Only a video this level asked for rewards it, and only once.
    if (ge::Action<bool> callback = std::exchange(m_videoPlayCallback, nullptr))
        callback(true);
    // The next video is requested shortly after this one closes, with or without a reward, so that
    // another offer can find one ready.
    ExcuteTask(0.1f, Guard<>([] { AdMerger::Instance().GetAdsVideo(kGift)->Load(); }));
}

void GameModule::OnAdClosedWithoutReward() {
    // The member is emptied before the call, so a callback that stores a new one does not lose it.
    if (ge::Action<bool> callback = std::exchange(m_videoPlayCallback, nullptr))
        callback(false);
    ExcuteTask(0.1f, Guard<>([] { AdMerger::Instance().GetAdsVideo(kGift)->Load(); }));
}

void GameModule::OnAdInterstitialLoaded() {
    m_loadAdInterstitialCount = 0;
}

// Works as the video retry does but with its own counter and routine, so failures of one kind do
// not use up the retries of the other.
void GameModule::OnAdInterstitialFailedToLoad() {
    if (m_waitToLoadAdInterstitialRoutine.running())
        StopCoroutine(m_waitToLoadAdInterstitialRoutine);
    m_waitToLoadAdInterstitialRoutine = StartCoroutine(WaitToLoadAdInterstitial());
}

ge::Routine GameModule::WaitToLoadAdInterstitial() {
    co_await ge::WaitForSeconds{kAdRetryWait};
    if (m_loadAdInterstitialCount < kAdRetries) {
        ++m_loadAdInterstitialCount;
        AdMerger::Instance().GetAdsInterstitial(kInterstitial)->Load();
    } else {
        m_loadAdInterstitialCount = 0;
    }
    m_waitToLoadAdInterstitialRoutine = {};
}

// ---- back key and quitting

void GameModule::OnKeyBackClick() {
    // Ignored while the level takes no input and while the guide is on screen, so the key cannot
    // interrupt either.
    if (!m_isControllable || IsWidgetActive("GuideView"))
        return;
    ge::Log::Info("key escape");
    // One press acts on one thing only. Panels of other modules are tried first, then the quit
    // question, and only with none of them open does the key reach the pause menu.
    if (IsWidgetActive("PropsDescriptionView"))
        Post(CreateModuleSleepEvent("Props"));
    else if (IsWidgetActive("CoinShopView"))
        Post(CreateModuleSleepEvent("Shop"));
    else if (IsWidgetActive("SignView"))
        Post(CreateModuleSleepEvent("Sign"));
    else if (IsWidgetActive("LifeShopView"))
        Post(CreateModuleSleepEvent("Shop"));
    else if (m_quitConfirmView->activeSelf())
        m_quitConfirmView->Close();
    else
        m_menuView->OnPauseClick();
}

void GameModule::OnBack() {
    // A level end on screen leads out by its own panel; leaving here would
    // take a second life after a loss, or one after a win.
    if (!Playing())
        return;
    // Once a shot has been fired, leaving costs a life, so the player is asked first. Before that
    // the level is left at once and no life is taken here.
    if (m_gameInfo->hasEmited) {
        m_quitConfirmView->Show(Guard<>([this] { OnConfirmBack(); }));
        return;
    }
    WakeUpHall(CreateModuleWakeUpEvent("Hall", "lose"));
    if (m_umengAppPlugin)
        m_umengAppPlugin->FailLevel(LevelText());
}

void GameModule::OnConfirmBack() {
    // Checked again because the level can end while the question is still open, and its own end
    // panel then leads out.
    if (!Playing())
        return;
    auto user = UserInfo::GetInstance();
    // With infinite lives the count is left alone and no change is announced. The borrowed-life
    // mark below is cleared in either case.
    if (!user->infiniteLife()) {
        user->SetLife(user->life() - 1);
        user->NotifyLifeChange();
    }
    user->SetHasBorrowLife(false);
    WakeUpHall(CreateModuleWakeUpEvent("Hall", "lose"));
    if (m_umengAppPlugin)
        m_umengAppPlugin->FailLevel(LevelText());
}

// ---- leaving

void GameModule::WakeUpHall(const EventMessagePtr& wakeHallEvt) {
    // A booster still waiting in the launcher is handed back before the phase changes and input
    // stops.
    ReturnLoadedBooster();
    phase_ = Phase::Leaving;
    m_isControllable = false;
    EventMessagePtr loading = CreateModuleWakeUpEvent("Loading");
    const bool editor = m_isEditorModel;
    const int lv = level();
    // Copies the level and builds a fresh event on each call, so the callback below needs nothing
    // from this module when it runs later.
    auto editEvent = [lv] {
        EventMessagePtr e = CreateModuleWakeUpEvent("GameEdit");
        (*e)["level"] = lv;
        return e;
    };
    // In a normal run the hall is only loaded here; it is woken from the callback below, after
    // this module has been told to sleep.
    if (!editor)
        Post(CreateModuleLoadEvent("Hall"));
    else
        Post(editEvent());
    (*loading)["showCompleteCallback"] = ge::Action<>([wakeHallEvt, editor, editEvent] {
        // Sleep is posted before the destination's wake-up, so the level begins to shut down
        // first. The callback captures only copies and not this module, so it can run whatever has
        // become of it.
        Post(CreateModuleSleepEvent("Game"));
        if (!editor)
            Post(wakeHallEvt);
        else
            Post(editEvent());
    });
    // Posted last, because the message must already carry the callback when the loading module
    // receives it.
    Post(loading);
}

}  // namespace RareDaros::Quillory::Game
