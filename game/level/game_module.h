#pragma once
// GameModule: the module "Game", the level controller. It owns the level
// screen (the group view over "GameView" and its panels), the board, the
// factories, the launcher and the shot handlers, builds them once per load,
// and plays one level per wake-up: set-up and intro, the turns (drag to aim,
// release to fire), and the end of the level (win, continue offer, loss).
// It leaves a level through the loading curtain "Loading", then sleeps and
// wakes the map "Hall".
//
// Phases of an awake level (phase()): waking, intro, hints, aiming, shot,
// won, no shots (the continue offer), lost (the loss popup), leaving. The
// player may aim only while aiming; the back key acts only while aiming.
//
// Safe forms beyond the plain rules:
// - The menu's quit button (OnBack, and the quit question's confirm) acts
//   only while the level is being played (intro, hints, aiming, shot): at a
//   win, at the continue offer and at the loss popup it does nothing, so no
//   second life is taken and none after a win; those panels lead out.
// - The three goal panels (win, goal banner, continue offer) are chosen
//   again at every wake-up by the level played, so a level of another goal
//   after a sleep shows its own panels.
// - The hint module "Guide" is put to sleep before the level wakes it with
//   its callback, since a wake-up of an awake module is dropped with its
//   payload and the level would never become controllable. The callback of
//   a level start runs once, and one left from an earlier start is ignored.
// - The shared "gift" video rewards the level only when the level asked for
//   it (m_videoPlayCallback is its own pending flag), and once per showing.
// - The win panel's buttons end the win once per showing.
// - A release after a refused aim fires nothing: a refused aim forgets the
//   path computed before it.
//
// Ownership: the module system owns the module; the module owns its views,
// board, launcher and handlers. Callbacks handed to the bus, to tweens, to
// other modules and to adverts hold the module weakly (an unloaded module
// is not called). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "framework/modules/module.h"
#include "game/board/bubble.h"
#include "game/board/map_event.h"
#include "game/common/level_data.h"
#include "gameengine/canvas/event_data.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/math.h"
#include "gameengine/core/object.h"
#include "gameengine/core/routine.h"
#include "gameengine/tween/tween.h"
#include "net/plugin/net_hotfixed_object.h"

namespace PirnEngine::Native {
class UMengAppPlugin;
}

namespace RareDaros::Quillory::Game {

class BubbleEffectController;
class BubbleEmitHandlerManager;
class BubbleFactory;
class BubbleMap;
class BubbleScoreController;
class BuyToContinueView;
class CancelPropsView;
class ChainFactory;
class DotPolyLine;
class EmitController;
class GameView;
class GuideManager;
class GuideSignView;
class MaskView;
class MenuView;
class PassConditionView;
class QuitConfirmView;
class WinEffectView;
class WinView;
struct GameInfo;

class GameModule : public ge::Object,
                   public PirnEngine::NetHotfixedObject,
                   public PirnEngine::IModule {
public:
    static constexpr const char* KEY_INTERSTITIAL_AD_TIME = "KEY_INTERSTITIAL_AD_TIME";
    static constexpr const char* KEY_AD_SCORE = "KEY_AD_SCORE";
    static constexpr const char* KEY_FIRST_CONTINUE_SHOW = "KEY_FIRST_CONTINUE_SHOW";

    enum class Phase { Asleep, Waking, Intro, Hints, Aiming, Shot, Won, NoShots, Lost, Leaving };

    GameModule();
    ~GameModule() override;

    // ---- IModule
    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

    // ---- life cycle
    void WakeUpHall(const PirnEngine::EventMessagePtr& wakeHallEvt);
    void ExcuteTask(float delay, ge::Action<> action);
    ge::Routine DoTask(float delay, ge::Action<> action);
    ge::Routine InitMap(int mapIndex);
    // The background number (1 to 6) of a level, 0 already replaced by 3.
    static int BackgroundOf(int level);
    void LoadAudios();
    void UnLoadAudios() {}
    void OnKeyBackClick();
    void OnBack();
    void OnConfirmBack();

    // ---- adverts
    void OnAdLoaded();
    void OnAdFailedToLoad();
    void OnAdClosedWithReward();
    void OnAdClosedWithoutReward();
    void OnAdInterstitialLoaded();
    void OnAdInterstitialFailedToLoad();
    ge::Routine WaitToLoadAdVideo();
    ge::Routine WaitToLoadAdInterstitial();

    // ---- level start and turns
    void InitGame(int level);
    void RestartGame();
    void PlayStartAnim();
    void ShowPassCondition();
    void OnPassConditionShowComplete();
    void ShowPropsEffect();
    ge::Routine DoShowPropsEffect();
    void OnGameStart();
    void OnMaskViewClick();
    void OnBeginDrag(ge::PointerEventData& eventData);
    void OnDrag(ge::PointerEventData& eventData);
    void OnEndDrag(ge::PointerEventData& eventData);
    void CalculateEmitResult(const BubblePtr& emitBubble);
    void OnHandleDataCallback();
    void OnHandleCallback();
    void OnEmitEnd();
    void OnEmitBubbleChange(const Bubble& bubble);
    void OnBubbleAddEvent(const std::shared_ptr<MapEvent>& mapEvent);
    void OnBubbleDelEvent(const std::shared_ptr<MapEvent>& mapEvent);
    void OnScoreAddEvent(const std::shared_ptr<MapEvent>& mapEvent);
    void OnDragonSaveEvent(const std::shared_ptr<MapEvent>& mapEvent);
    void OnActiveBubbleClearEvent(const std::shared_ptr<MapEvent>& mapEvent);
    void OnBossBubbleKillEvent(const std::shared_ptr<MapEvent>& mapEvent);
    // The row scroll's seconds from the lowest row `from` to `to`; 0: none.
    static float ScrollDuration(int from, int to);

    // ---- level end
    void OnGamePass();
    // Writes the won level's record (passed, a better score with its stars);
    // true when the score beat the old one.
    bool SaveWinRecord();
    void OnWinClose(bool isPassCurrentLast);
    void OnNextLevel(bool isPassCurrentLast);
    void OnNoEmitBubbles();
    void OnBuyContinueCallback(bool free);
    void OnAdContinueCallback(bool success);
    void PlayOnWith(int shots);
    void ReturnLoadedBooster();
    void OnCloseCallback();
    void OnGameOver();
    void OnRetry(bool isChooseAdd5, bool isChooseSuperEmit);
    void OnFailClose();
    void CheckPlayInterstial(bool isPassCurrentLast, ge::Action<> callback);

    // ---- boosters
    void InitItems();
    void OnRainbowBubbleChoose();
    void OnFireBubbleChoose();
    void OnLightningBubbleChoose();
    void OnRainbowBubbleCountChange(int value);
    void OnFireBubbleCountChange(int value);
    void OnLightningBubbleCountChange(int value);
    void OnRainbowBubbleBuySuccess();
    void OnFireBubbleBuySuccess();
    void OnLightningBubbleBuySuccess();
    void OnCancelProps();

    // ---- state, for the program's own checks and tests
    Phase phase() const { return phase_; }
    bool isControllable() const { return m_isControllable; }
    const GameInfo& gameInfo() const { return *m_gameInfo; }
    const std::shared_ptr<BubbleMap>& bubbleMap() const { return m_bubbleMap; }
    const std::shared_ptr<EmitController>& emitController() const { return m_emitController; }
    GameView* gameView() const { return m_gameView.get(); }
    // The pass type whose three panels are bound now (-1: none).
    int panelPassType() const { return panelPassType_; }
    int loadAdVideoCount() const { return m_loadAdVideoCount; }

    // One row of the booster table (game_module_items.cpp).
    struct Booster;

private:
    ge::Routine DoWakeUp(PirnEngine::EventMessagePtr evt);
    // Binds the win, goal-banner and continue panels of the pass type.
    ge::Routine LoadPassPanels(int passType);
    void UnloadPassPanels();
    void SetupLevel();
    void ChooseBooster(const Booster& booster);
    void StartAction(int generation);
    void OnHintClosed(int generation);
    void RefreshAimColour();
    ge::Vector3 ToContainer(const ge::PointerEventData& eventData) const;
    bool AimRefused(ge::Vector3 touch) const;
    bool Playing() const;
    std::string LevelText() const;
    int level() const;
    // A callback that runs `fn` only while this module exists.
    template <class... Args, class F>
    ge::Action<Args...> Guard(F fn) {
        std::weak_ptr<bool> alive = alive_;
        return ge::Action<Args...>([alive, fn = std::move(fn)](Args... args) {
            if (alive.lock())
                fn(args...);
        });
    }

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    int m_currentMaxRow = 0;
    bool m_isControllable = false;
    std::unique_ptr<GameInfo> m_gameInfo;
    std::unique_ptr<GameView> m_gameView;
    MenuView* m_menuView = nullptr;
    std::unique_ptr<BuyToContinueView> m_buyToContineView;
    std::unique_ptr<PassConditionView> m_passConditionView;
    QuitConfirmView* m_quitConfirmView = nullptr;
    WinEffectView* m_winEffectView = nullptr;
    CancelPropsView* m_cancelPropsView = nullptr;
    GuideSignView* m_guideSignView = nullptr;
    MaskView* m_maskView = nullptr;
    std::unique_ptr<WinView> m_winView;
    ge::Handle<ge::Transform> m_bubbleContent;
    ge::Handle<ge::Transform> m_bubbleContainer;
    ge::Handle<ge::Transform> m_dropContainer;
    ge::Handle<ge::Transform> m_effectContainer;
    std::shared_ptr<EmitController> m_emitController;
    std::shared_ptr<BubbleMap> m_bubbleMap;
    std::unique_ptr<BubbleEmitHandlerManager> m_fireBubbleHandlerManager;
    std::unique_ptr<GuideManager> m_guideManager;
    bool m_isEditorModel = false;
    std::shared_ptr<BubbleFactory> m_bubbleFactory;
    std::shared_ptr<ChainFactory> m_chainFactory;
    std::shared_ptr<PirnEngine::Native::UMengAppPlugin> m_umengAppPlugin;
    ge::Action<bool> m_videoPlayCallback;
    ge::RoutineHandle m_waitToLoadAdVideoRoutine;
    ge::RoutineHandle m_waitToLoadAdInterstitialRoutine;
    int m_loadAdVideoCount = 0;
    int m_loadAdInterstitialCount = 0;
    ge::Tween m_bubbleShowProcess;
    bool m_isDraging = false;

    std::shared_ptr<BubbleEffectController> effectController_;
    std::shared_ptr<BubbleScoreController> scoreController_;
    std::shared_ptr<DotPolyLine> aimLine_;
    // The advert and profile handlers as added, to take them off again.
    std::vector<ge::Connection> adConnections_;
    ge::Action<> backKey_;
    ge::Action<int> fireCountChange_, lightningCountChange_, rainbowCountChange_;
    Phase phase_ = Phase::Asleep;
    int panelPassType_ = -1;
    // Counts level starts; a hint callback of an older start is ignored.
    int startGeneration_ = 0;
    bool hintClosed_ = false;
    // The win panel's buttons end one win.
    bool winClosing_ = false;
    int leftDragonAtOffer_ = 0;
};

}  // namespace RareDaros::Quillory::Game
