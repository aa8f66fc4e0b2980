// The level's set-up, intro and turn cycle: aiming, the shot, the row
// scroll and the end of a turn, and the board's map events.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/board/bubble_map.h"
#include "game/common/user_info.h"
#include "game/level/cancel_props_view.h"
#include "game/level/game_info.h"
#include "game/level/game_module.h"
#include "game/level/game_view.h"
#include "game/level/guide_manager.h"
#include "game/level/guide_sign_view.h"
#include "game/level/mask_view.h"
#include "game/level/menu_view.h"
#include "game/level/pass_condition_view.h"
#include "game/shooting/bubble_effect_controller.h"
#include "game/shooting/bubble_emit_handler_manager.h"
#include "game/shooting/emit_controller.h"
#include "gameengine/render/camera.h"
#include "gameengine/tween/shortcuts.h"
#include "platform/native/umeng_app_plugin.h"

namespace RareDaros::Quillory::Game {

using Common::UserInfo;

namespace {
constexpr float kShowSpeed = 1500;  // board units per second of the intro scroll
// These codes are compared with GetBubbleType(). IsBooster and the usage reports in OnEndDrag both
// depend on them, and kFire also switches the board to its fire aim.
constexpr int kFire = 25, kLightning = 13, kRainbow = 24;

bool IsBooster(int type) {
    return type == kFire || type == kLightning || type == kRainbow;
}
}  // namespace

// ---- set-up

void GameModule::SetupLevel() {
    // The intro scroll, StartAction and OnHintClosed compare the number they were given with this
    // one and stop when it has moved on. A callback left over from before a restart therefore
    // cannot advance the new run.
    ++startGeneration_;
    hintClosed_ = false;
    winClosing_ = false;
    m_bubbleMap->comboCount = 0;
    const auto& data = m_gameInfo->levelData;
    m_bubbleMap->InitBubbles(data, data->bubbleInfos);
    m_bubbleMap->InitChains(data->chainInfos);
    m_emitController->Reset();
    m_emitController->SetEmitCount(data->fireBubbleCount);
    m_gameInfo->levelProcessCount = 0;
    // The goal total is counted on the board, so this must follow InitBubbles. The handlers at the
    // end of the file raise levelProcessCount by the same split: 1 for cleared active bubbles, 2
    // for bosses, 0 for dragons.
    switch (data->passType) {
        case 1:
            m_gameInfo->allLevelProcessCount = m_bubbleMap->GetActiveBubbleCount();
            break;
        case 2:
            m_gameInfo->allLevelProcessCount = m_bubbleMap->GetBossBubbleCount();
            break;
        default:
            m_gameInfo->allLevelProcessCount = m_bubbleMap->GetLeftDragonPubbleCount();
            break;
    }
    m_gameInfo->score = 0;
    m_gameView->HideInfo();
    m_gameView->SetScore(0, m_gameInfo->starProcess(), m_gameInfo->starCount());
    m_gameView->SetStarProcessPosition(m_gameInfo->star1Process(), m_gameInfo->star2Process());
    m_gameView->SetAllLevelProcessCount(m_gameInfo->allLevelProcessCount);
    m_gameView->SetSaveLevelProcessCount(0);
    m_maskView->Show();
    // The phase has to be Intro before PlayStartAnim runs, because its delayed step gives up in
    // any other phase.
    phase_ = Phase::Intro;
    PlayStartAnim();
}

void GameModule::InitGame(int lv) {
    PlayBgm("musicNei", true);
    if (m_umengAppPlugin)
        m_umengAppPlugin->StartLevel(LevelText());
    m_gameInfo->hasEmited = false;
    m_isControllable = false;
    // The level data must be in place before SetupLevel, which reads the layout, shot count and
    // pass type from it. RestartGame has no such step and plays the data already held.
    m_gameInfo->levelData = Common::LevelData::GetLevelData(lv);
    m_gameView->SetPassType(m_gameInfo->levelData->passType);
    SetupLevel();
}

void GameModule::RestartGame() {
    ReturnLoadedBooster();
    PlayBgm("musicNei", true);
    if (m_umengAppPlugin)
        m_umengAppPlugin->StartLevel(LevelText());
    m_gameInfo->hasEmited = false;
    // Handlers are cancelled before the bubbles and chains are released, so that a shot still in
    // progress does not go on working with pieces that have left the board.
    m_fireBubbleHandlerManager->CancelAll();
    m_bubbleMap->SetBubbleEventCount(0);
    m_bubbleMap->ReleaseAllBubbles();
    m_bubbleMap->ReleaseAllChains();
    m_isControllable = false;
    SetupLevel();
}

// ---- intro

void GameModule::PlayStartAnim() {
    m_emitController->HideControllerView();
    // The scroll starts from the container's origin, whatever row an earlier run had reached.
    // m_currentMaxRow is stored here as the row count that OnHandleCallback compares with after
    // the first shot.
    m_bubbleContainer->SetLocalPosition({0, 0, 0});
    m_currentMaxRow = m_bubbleMap->RecaculateMaxRow();
    const int generation = startGeneration_;
    ExcuteTask(0.02f, Guard<>([this, generation] {
                   // A restart within the 0.02 s delay raises the generation, so the older step
                   // returns here and only the newer one moves the container.
                   if (generation != startGeneration_ || phase_ != Phase::Intro)
                       return;
                   const ge::Vector3 target =
                       m_bubbleMap->GetBubbleContainerPosition(m_currentMaxRow);
                   // The duration follows from the distance, so tall and short boards scroll at
                   // the same speed: a target y of 3000 takes 3000 / 1500 = 2 s. The tween is kept
                   // so that OnMaskViewClick can speed it up.
                   m_bubbleShowProcess =
                       ge::DOLocalMove(m_bubbleContainer.get(), target, target.y / kShowSpeed)
                           .SetEase(1)
                           .OnComplete(Guard<>([this, generation] {
                               m_bubbleShowProcess = {};
                               if (generation != startGeneration_)
                                   return;
                               m_gameView->DoShowInfo();
                               PlaySfx("ready go");
                               ShowPassCondition();
                           }));
               }));
}

void GameModule::OnMaskViewClick() {
    // A click has an effect only while the intro scroll runs; at time scale 3, what is left of it
    // takes a third of the time. Clicks during the initial delay or after the scroll do nothing.
    if (m_bubbleShowProcess.IsActive())
        m_bubbleShowProcess.SetTimeScale(3);
}

void GameModule::ShowPassCondition() {
    m_passConditionView->Show(Guard<>([this] { OnPassConditionShowComplete(); }));
}

void GameModule::OnPassConditionShowComplete() {
    // The intro continues as a chain of callbacks: the controller is shown and given its level,
    // its bubbles are loaded, and only then do the chosen props play.
    m_bubbleMap->GetAllBubbleColors();
    m_emitController->ShowControllerView();
    m_emitController->InitLevel(m_gameInfo->currentLevel);
    m_emitController->InitEmitBubble(*m_bubbleMap, Guard<>([this] { ShowPropsEffect(); }));
}

void GameModule::ShowPropsEffect() {
    StartCoroutine(DoShowPropsEffect());
}

ge::Routine GameModule::DoShowPropsEffect() {
    // The flag is shared because the effect's callback sets it while the waiting coroutine reads
    // it. The effects run one after the other, and OnGameStart follows once the chosen ones have
    // reported back, or at once if none was chosen.
    auto done = std::make_shared<bool>(false);
    if (m_gameInfo->isChooseAdd5) {
        PlaySfx("item_game_active");
        m_emitController->ShowAdd5Effect(Guard<>([this, done] {
            m_emitController->AddEmitCount(5);
            *done = true;
        }));
        co_await ge::WaitUntil{[done] { return *done; }};
    }
    // The flag may still be true from the first effect, so it is cleared before this one starts;
    // otherwise the wait below would end at once.
    if (m_gameInfo->isChooseSuperEmit) {
        *done = false;
        PlaySfx("item_game_active");
        m_emitController->ShowSuperEmitEffect(Guard<>([this, done] {
            m_emitController->ChangeToSuper(*m_bubbleMap);
            *done = true;
        }));
        co_await ge::WaitUntil{[done] { return *done; }};
    }
    OnGameStart();
}

void GameModule::OnGameStart() {
    RefreshAimColour();
    // The board needs the emit point before the first aim, since AimRefused and the start of the
    // shot both use GetEmitPosition. It is read here because the container has now finished its
    // intro scroll.
    if (ge::Transform* point = m_emitController->GetEmitPoint())
        m_bubbleMap->SetEmitPointPosition(point->position());
    phase_ = Phase::Hints;
    const int generation = startGeneration_;
    // On level 2 the sign comes first and StartAction waits for its callback. The captured
    // generation lets StartAction ignore a sign that belongs to an earlier run.
    if (m_gameInfo->currentLevel == 2)
        m_guideSignView->Show(Guard<>([this, generation] { StartAction(generation); }));
    else
        StartAction(generation);
}

void GameModule::StartAction(int generation) {
    if (generation != startGeneration_)
        return;
    const int lv = m_gameInfo->currentLevel;
    for (const auto& cell : m_guideManager->GetGuideBubblePoints(lv)) {
        if (const BubblePtr& b = m_bubbleMap->bubbles().Get({cell.x, cell.y}))
            b->ShowToGuide();
    }
    // The wake-up message carries the level and a callback. That callback leads to OnHintClosed,
    // which is what finally gives the player control.
    PirnEngine::EventMessagePtr guide = CreateModuleWakeUpEvent("Guide");
    guide->intValue = lv;
    (*guide)["callback"] = Guard<>([this, generation] { OnHintClosed(generation); });
    if (lv == 19)
        m_menuView->ShowLightningItemToGuide();
    if (lv == 17)
        m_menuView->ShowFireItemToGuide();
    if (lv == 15)
        m_menuView->ShowRainbowItemToGuide();
    // A wake-up of an awake module is dropped with its callback, and the
    // level would never become controllable: the hint module sleeps first.
    Post(CreateModuleSleepEvent("Guide"));
    Post(guide);
    Post(Guard<>([this, generation] {
        if (generation == startGeneration_)
            m_maskView->Close();
    }));
}

void GameModule::OnHintClosed(int generation) {
    // The phase stays Hints until the posted step below runs, so the phase alone would let a
    // second close through. hintClosed_ blocks it, and SetupLevel clears the flag for the next
    // run.
    if (generation != startGeneration_ || hintClosed_ || phase_ != Phase::Hints)
        return;
    hintClosed_ = true;
    for (const auto& cell : m_guideManager->GetGuideBubblePoints(m_gameInfo->currentLevel)) {
        if (const BubblePtr& b = m_bubbleMap->bubbles().Get({cell.x, cell.y}))
            b->RevertFromGuide();
    }
    if (m_gameInfo->currentLevel == 1)
        Post(CreateModuleWakeUpEvent("Guide", "level1"));
    // Control is handed over in a posted step, not within this call. The checks are repeated there
    // because a restart may come between posting and running.
    Post(Guard<>([this, generation] {
        if (generation != startGeneration_ || phase_ != Phase::Hints)
            return;
        phase_ = Phase::Aiming;
        m_isControllable = true;
    }));
}

// ---- aiming

ge::Vector3 GameModule::ToContainer(const ge::PointerEventData& eventData) const {
    // The UI camera is preferred and the main camera is the fallback. With neither, the raw screen
    // position is used as if it were a world position.
    ge::Camera* camera = GetUICamera();
    if (!camera)
        camera = ge::Camera::main();
    const ge::Vector2 screen = eventData.position();
    ge::Vector3 world = camera ? camera->ScreenToWorldPoint({screen.x, screen.y, 0})
                               : ge::Vector3{screen.x, screen.y, 0};
    world.z = 0;
    // Aiming works in the container's local space, which moves with the row scroll, so the same
    // screen point maps to a different board point after a scroll.
    return m_bubbleContainer->InverseTransformPoint(world);
}

// The board keeps the path of the last aim it accepted; a refused aim must
// not leave it to be fired.
bool GameModule::AimRefused(ge::Vector3 touch) const {
    const ge::Vector3 e = m_bubbleMap->GetEmitPosition();
    // A touch exactly above the emit point would divide by zero. The small shift gives a very
    // steep slope instead: 50 units above gives about 50 / 0.0001 = 500000, which is accepted.
    if (touch.x == e.x)
        touch.x += 0.0001f;
    const float slope = (touch.y - e.y) / (touch.x - e.x);
    // The touch must not be below the emit point, and the line to it must rise at least 0.2 per
    // unit sideways, about 11 degrees. From (0, 0), a touch at (100, 30) has slope 0.3 and passes;
    // (100, 10) has 0.1 and is refused. Since the whole test is negated, a slope that is not a
    // number is refused too.
    return !(touch.y >= e.y && std::fabs(slope) >= 0.2f);
}

void GameModule::OnBeginDrag(ge::PointerEventData& eventData) {
    if (!m_isControllable)
        return;
    // A touch closes any open hint, and the touch that closes one ends
    // there: aimed, its release would fire a shot the player never meant.
    if (IsWidgetActive("GuideView")) {
        Post(CreateModuleSleepEvent("Guide"));
        // m_isDraging is still false here, so OnDrag and OnEndDrag ignore the rest of this touch.
        return;
    }
    m_isDraging = true;
    const BubblePtr& current = m_emitController->GetCurrentEmitBubble();
    // The fire flag is set before the first path is calculated and cleared again in OnEndDrag. It
    // is false when no bubble is loaded.
    m_bubbleMap->SetCurrentBubbleFire(current && current->GetBubbleType() == kFire);
    const ge::Vector3 touch = ToContainer(eventData);
    m_bubbleMap->OnCalcalateFinalPoint(touch);
    if (AimRefused(touch))
        m_bubbleMap->ClearMovePathPositions();
    Post(CreateModuleSleepEvent("Guide"));
}

void GameModule::OnDrag(ge::PointerEventData& eventData) {
    if (!m_isControllable || !m_isDraging)
        return;
    const ge::Vector3 touch = ToContainer(eventData);
    m_bubbleMap->OnCalcalateFinalPoint(touch);
    if (AimRefused(touch))
        m_bubbleMap->ClearMovePathPositions();
}

void GameModule::OnEndDrag(ge::PointerEventData& eventData) {
    if (!m_isControllable || !m_isDraging)
        return;
    // The drag ends before the checks that follow. Each return up to CanHandle leaves the phase
    // and m_isControllable as they were, so the player can simply aim again.
    m_isDraging = false;
    m_bubbleMap->EndCalcalateFinalPoint();
    m_bubbleMap->SetCurrentBubbleFire(false);
    const ge::Vector3 release = ToContainer(eventData);
    // Releasing below the emit point calls the shot off without using a bubble.
    if (release.y < m_bubbleMap->GetEmitPosition().y)
        return;
    if (m_emitController->GetLeftEmitCount() < 1)
        return;
    // The pointer is copied because this bubble is still needed after Fire(), for its placement,
    // its type and the shot's handling.
    BubblePtr bubble = m_emitController->GetCurrentEmitBubble();
    if (!bubble)
        return;
    if (bubble->GetBubbleType() == kFire)
        m_bubbleMap->OnCalcalateFireBubbleFinalPoint();
    if (!m_bubbleMap->CanHandle())
        return;
    // Input is locked, the phase set and the mask shown before the shot is handled.
    // OnHandleCallback ignores calls outside Phase::Shot, so a callback arriving early would be
    // lost if the phase were set later.
    m_isControllable = false;
    phase_ = Phase::Shot;
    m_maskView->Show();
    m_emitController->Fire();
    // The bubble joins the container first, so the local position set next is in the same space as
    // the emit position and the path.
    bubble->transform()->SetParent(m_bubbleContainer.get(), false);
    bubble->SetLocalPosition(m_bubbleMap->GetEmitPosition());
    const int type = bubble->GetBubbleType();
    if (IsBooster(type))
        m_cancelPropsView->Close();
    const int lv = m_gameInfo->currentLevel;
    if (m_umengAppPlugin) {
        // Each report starts one level after the one where StartAction points out that item: 15
        // and 16 for the rainbow, 17 and 18 for fire, 19 and 20 for lightning.
        if (type == kRainbow && lv >= 16)
            m_umengAppPlugin->Use("item_rainbowbubble", 1, 100);
        else if (type == kFire && lv >= 18)
            m_umengAppPlugin->Use("item_firebubble", 1, 100);
        else if (type == kLightning && lv >= 20)
            m_umengAppPlugin->Use("item_lightningbubble", 1, 100);
    }
    CalculateEmitResult(bubble);
    // This runs for the first shot of a run only, as InitGame and RestartGame clear hasEmited.
    // Leaving before any shot therefore sets no borrowed life, and players with infinite life
    // never get one here.
    if (!m_gameInfo->hasEmited) {
        m_gameInfo->hasEmited = true;
        auto user = UserInfo::GetInstance();
        if (!user->infiniteLife())
            user->SetHasBorrowLife(true);
    }
}

void GameModule::RefreshAimColour() {
    if (const BubblePtr& current = m_emitController->GetCurrentEmitBubble())
        m_bubbleMap->OnEmitBubbleChange(*current);
}

// ---- the shot

void GameModule::CalculateEmitResult(const BubblePtr& emitBubble) {
    PlaySfx("shot");
    // The handler gets two callbacks: the first loads the next bubble, the second scrolls the
    // board if needed and ends the turn.
    m_fireBubbleHandlerManager->Handle(m_bubbleMap, emitBubble,
                                       Guard<>([this] { OnHandleDataCallback(); }),
                                       Guard<>([this] { OnHandleCallback(); }));
}

void GameModule::OnHandleDataCallback() {
    // The returned row count is deliberately not stored in m_currentMaxRow: OnHandleCallback still
    // needs the old value to see whether the board must scroll.
    m_bubbleMap->RecaculateMaxRow();
    m_emitController->PrepareNextBubble(*m_bubbleMap);
    RefreshAimColour();
}

float GameModule::ScrollDuration(int from, int to) {
    if (from == to)
        return 0;
    // The result runs from 0.2 s to 0.4 s and stops growing at a distance of 5. From row 12 to 9,
    // d is |12 - 9 - 1| = 2, t is 0.4 and the scroll takes 0.28 s.
    const int d = std::abs(from - to - 1);
    const float t = std::clamp(static_cast<float>(d) / 5.0f, 0.0f, 1.0f);
    return 0.2f + (0.4f - 0.2f) * t;
}

void GameModule::OnHandleCallback() {
    if (phase_ != Phase::Shot)
        return;
    const int rows = m_bubbleMap->RecaculateMaxRow();
    if (rows == m_currentMaxRow) {
        OnEmitEnd();
        return;
    }
    const float duration = ScrollDuration(m_currentMaxRow, rows);
    m_currentMaxRow = rows;
    ge::DOLocalMove(m_bubbleContainer.get(), m_bubbleMap->GetBubbleContainerPosition(rows),
                    duration)
        .SetEase(1)
        .OnComplete(Guard<>([this] {
            // A restart during the scroll changes the phase, and this older completion must not
            // end a turn in the new run.
            if (phase_ != Phase::Shot)
                return;
            // The container has moved, so the emit point now lies elsewhere relative to the board.
            // It is updated before OnEmitEnd can allow the next aim.
            if (ge::Transform* point = m_emitController->GetEmitPoint())
                m_bubbleMap->SetEmitPointPosition(point->position());
            OnEmitEnd();
        }));
}

void GameModule::OnEmitEnd() {
    // An empty board is tested first, so clearing it with the last bubble is a pass and not a lack
    // of bubbles. Control returns only in the final branch.
    if (m_bubbleMap->GetLeftBubbleCount() == 0) {
        OnGamePass();
    } else if (m_emitController->GetLeftEmitCount() == 0) {
        OnNoEmitBubbles();
    } else {
        phase_ = Phase::Aiming;
        m_isControllable = true;
        m_maskView->Close();
    }
}

void GameModule::OnEmitBubbleChange(const Bubble& bubble) {
    Post(CreateModuleSleepEvent("Guide"));
    m_bubbleMap->OnEmitBubbleChange(bubble);
}

// ---- map events

void GameModule::OnBubbleAddEvent(const std::shared_ptr<MapEvent>&) {
    const int left = m_emitController->GetLeftEmitCount();
    m_emitController->AddEmitCount(3);
    // The count from before the addition decides. With 1 left, the new count is 4 and the next
    // bubble is prepared; with 2 left, nothing more is loaded.
    if (left <= 1)
        m_emitController->PrepareNextBubble(*m_bubbleMap);
}

void GameModule::OnBubbleDelEvent(const std::shared_ptr<MapEvent>&) {
    m_emitController->DelEmitCount(2);
}

void GameModule::OnScoreAddEvent(const std::shared_ptr<MapEvent>& mapEvent) {
    // The star count is derived from the score, so comparing it before and after the addition
    // shows whether a star was gained. A jump from 0 to 2 plays only the second star's sound and
    // effect, and SetStarCount(2) then lights both marks.
    const int before = m_gameInfo->starCount();
    m_gameInfo->score += mapEvent ? mapEvent->intValue : 0;
    const int now = m_gameInfo->starCount();
    if (now > before) {
        PlaySfx(now == 1 ? "star_one" : now == 2 ? "star_two" : "star_three");
        ge::Transform* effect = m_effectContainer.get();
        ge::Transform* star = m_gameView->GetStarPosition(now - 1);
        if (effect && star) {
            // The offset is turned into the effect container's local space, as the effect flies
            // from that container's origin to the star. The mark is lit when the flight reports
            // back, or at once if either transform is gone.
            const ge::Vector3 to =
                effect->InverseTransformVector(star->position() - effect->position());
            effectController_->PlayStar({0, 0, 0}, to, Guard<>([this, now] {
                                            if (m_gameView)
                                                m_gameView->SetStarCount(now);
                                        }));
        } else {
            m_gameView->SetStarCount(now);
        }
    }
    // The two-argument form leaves the star marks alone, so a new mark does not light up before
    // its effect arrives.
    m_gameView->SetScore(m_gameInfo->score, m_gameInfo->starProcess());
}

void GameModule::OnDragonSaveEvent(const std::shared_ptr<MapEvent>&) {
    if (m_gameInfo->levelData->passType != 0)
        return;
    ++m_gameInfo->levelProcessCount;
    m_gameView->LevelProcessCountChange(0, m_gameInfo->levelProcessCount);
}

void GameModule::OnActiveBubbleClearEvent(const std::shared_ptr<MapEvent>&) {
    if (m_gameInfo->levelData->passType != 1)
        return;
    ++m_gameInfo->levelProcessCount;
    // 0 is passed although the level's type is 1, because the view skips the icon punch and the
    // particle for 1.
    m_gameView->LevelProcessCountChange(0, m_gameInfo->levelProcessCount);
}

void GameModule::OnBossBubbleKillEvent(const std::shared_ptr<MapEvent>&) {
    if (m_gameInfo->levelData->passType != 2)
        return;
    ++m_gameInfo->levelProcessCount;
    m_gameView->LevelProcessCountChange(0, m_gameInfo->levelProcessCount);
}

}  // namespace RareDaros::Quillory::Game
