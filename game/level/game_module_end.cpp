// The end of a level: the win, the continue offer, the loss, the retry and
// the interstitial rule.
#include "game/board/bubble_map.h"
#include "game/common/ad_merger.h"
#include "game/common/game_constant.h"
#include "game/common/user_info.h"
#include "game/level/buy_to_continue_view.h"
#include "game/level/game_info.h"
#include "game/level/game_module.h"
#include "game/level/game_view.h"
#include "game/level/mask_view.h"
#include "game/level/win_effect_view.h"
#include "game/level/win_view.h"
#include "game/shooting/emit_controller.h"
#include "gameengine/core/log.h"
#include "gameengine/prefs/player_prefs.h"
#include "platform/native/umeng_app_plugin.h"

namespace RareDaros::Quillory::Game {

using Common::AdMerger;
using Common::InterstitialRule;
using Common::UserInfo;

namespace {
// Winning this level unlocks nothing after it, and the win panel is told so through its first
// argument.
constexpr int kLastLevel = 260;
// Coins taken for a paid continue. A balance of exactly 50 is enough; 49 opens the shop instead.
constexpr int kContinuePrice = 50;
}  // namespace

// ---- win

void GameModule::OnGamePass() {
    // OnWinClose accepts a button only in this phase and while winClosing_ is false, so both are
    // set here, before the win panel can appear.
    phase_ = Phase::Won;
    m_isControllable = false;
    winClosing_ = false;
    if (m_umengAppPlugin)
        m_umengAppPlugin->FinishLevel(LevelText());
    bool isPassCurrentLast = false;
    bool newRecord = false;
    auto user = UserInfo::GetInstance();
    const int lv = m_gameInfo->currentLevel;
    // The life given back, the unlocked level, the record and the star total
    // are one batch, written before the win effect: a program killed at any
    // moment keeps the whole win or none of it, never a record without its
    // stars or stars counted twice.
    user->Batch([&] {
        user->SetHasBorrowLife(false);
        // Only a win at the player's current level moves the player on: with the current level at
        // 12, winning 12 stores 13, while replaying 9 changes nothing and leaves isPassCurrentLast
        // false. At the last level the flag is still set, but the stored level stays.
        if (lv == user->currentLevel()) {
            if (lv != kLastLevel)
                user->SetCurrentLevel(lv + 1);
            isPassCurrentLast = true;
        }
        newRecord = SaveWinRecord();
    });
    if (isPassCurrentLast) {
        if (lv != kLastLevel && m_umengAppPlugin)
            m_umengAppPlugin->SetPlayerLevel(lv + 1);
        ge::Log::Info(std::to_string(user->currentLevel()));
    }
    InterstitialRule::AddScore(InterstitialRule::kWinScore);
    PlaySfx("winGirl");
    // The score the record was just written with, kept so that the effect's callback can tell
    // whether more points came in afterwards.
    const int scoreAtPass = m_gameInfo->score;
    m_winEffectView->Show(Guard<>([this, isPassCurrentLast, newRecord, scoreAtPass] {
        StopBgm();
        PlaySfx("win");
        // Bubbles still falling when the board emptied score as they land,
        // during the effect: the record follows the score the panel shows.
        bool record = newRecord;
        // Saved with 9000 and now at 9400, for example, the record is written a second time.
        // SaveWinRecord stands left of the || so that it runs even if the first save already set a
        // record, and the first result survives a second save that beats nothing.
        if (m_gameInfo->score > scoreAtPass) {
            auto user = UserInfo::GetInstance();
            user->Batch([&] { record = SaveWinRecord() || record; });
        }
        // Both callbacks of the panel share this one action; OnWinClose lets the first press
        // through and drops the rest.
        auto close = Guard<>([this, isPassCurrentLast] { OnWinClose(isPassCurrentLast); });
        m_winView->Show(m_gameInfo->currentLevel == kLastLevel, m_gameInfo->score,
                        m_gameInfo->starCount(), record, close, close);
    }));
}

bool GameModule::SaveWinRecord() {
    auto profile = UserInfo::GetInstance();
    const int level = m_gameInfo->currentLevel;
    const size_t index = static_cast<size_t>(level - 1);
    // Records are stored from index 0, so level 1 uses entry 0. An editor level, or a number
    // outside the list, writes nothing and counts as no record.
    if (m_isEditorModel || level < 1 || index >= profile->levelInfos.size())
        return false;
    Common::LevelInfo& record = profile->levelInfos[index];
    record.isPass = true;
    bool newRecord = false;
    const int stars = m_gameInfo->starCount();
    // Strictly greater: an equal score keeps the old score and stars and is not reported as a
    // record.
    if (m_gameInfo->score > record.score) {
        record.score = m_gameInfo->score;
        // The total grows only by the difference, so a replay does not count its old stars again:
        // a total of 40, with this level going from 1 star to 3, becomes 42. This has to come
        // before the record's own star count is overwritten.
        if (record.starCount < stars)
            profile->SetStarCount(profile->starCount() + stars - record.starCount);
        record.starCount = stars;
        newRecord = true;
    }
    // Written even without a better score, because the passed mark may be new.
    profile->SaveLevelInfos();
    return newRecord;
}

void GameModule::OnWinClose(bool isPassCurrentLast) {
    // Each button of the panel ends this win once.
    if (phase_ != Phase::Won || winClosing_)
        return;
    // Set before the interstitial check, whose callback may come later; a second press in between
    // would otherwise leave the level twice.
    winClosing_ = true;
    CheckPlayInterstial(isPassCurrentLast, Guard<>([this, isPassCurrentLast] {
                            OnNextLevel(isPassCurrentLast);
                            m_winView->Close();
                        }));
}

void GameModule::OnNextLevel(bool isPassCurrentLast) {
    ge::Log::Info("onNextLevel");
    PirnEngine::EventMessagePtr hall = CreateModuleWakeUpEvent("Hall", "pass");
    // The level just played, not the player's current level, which OnGamePass may already have
    // raised by one.
    hall->intValue = m_gameInfo->currentLevel;
    (*hall)["isPassCurrentLast"] = isPassCurrentLast;
    WakeUpHall(hall);
}

// ---- continue offer

void GameModule::OnNoEmitBubbles() {
    phase_ = Phase::NoShots;
    m_isControllable = false;
    leftDragonAtOffer_ = m_bubbleMap->GetLeftDragonPubbleCount();
    // The offer opens from a task with no delay rather than inside this call, so the phase is
    // tested again in case the level has moved on by then.
    ExcuteTask(0, Guard<>([this] {
                   if (phase_ != Phase::NoShots)
                       return;
                   StopBgm();
                   PlaySfx("lose");
                   // The first offer of the game's life is free, whatever the
                   // player then does.
                   const bool free = ge::PlayerPrefs::GetInt(KEY_FIRST_CONTINUE_SHOW, 0) == 0;
                   if (free)
                       ge::PlayerPrefs::SetInt(KEY_FIRST_CONTINUE_SHOW, 1);
                   m_buyToContineView->SetFree(free);
                   auto video = AdMerger::Instance().GetAdsVideo("gift");
                   if (!video->IsLoad())
                       video->Load();
                   // The button follows what is ready at this moment: a video whose load was only
                   // just requested leaves it disabled unless it is already loaded.
                   m_buyToContineView->SetAdButtonEnable(video->IsLoad());
                   // The free flag travels by value into the buy callback. The preference is
                   // already 1 by now, so reading it again at the press would turn the first offer
                   // into a paid one.
                   m_buyToContineView->Show(
                       leftDragonAtOffer_, Guard<>([this, free] { OnBuyContinueCallback(free); }),
                       Guard<>([this] {
                           auto gift = AdMerger::Instance().GetAdsVideo("gift");
                           // Without a loaded video the press only requests one; the offer stays
                           // open and no reward is left pending.
                           if (!gift->IsLoad()) {
                               gift->Load();
                               return;
                           }
                           // Set only when a video is about to show. Buying or closing the offer
                           // clears it again, so a late video result cannot reach this level.
                           m_videoPlayCallback =
                               Guard<bool>([this](bool success) { OnAdContinueCallback(success); });
                           gift->Show();
                       }),
                       Guard<>([this] { OnCloseCallback(); }));
                   // The User module is awake and the level's info hidden only while the offer is
                   // up; PlayOnWith and OnCloseCallback undo both.
                   Post(CreateModuleWakeUpEvent("User", "showUser"));
                   m_gameView->HideInfo();
               }));
}

void GameModule::OnBuyContinueCallback(bool free) {
    if (phase_ != Phase::NoShots)
        return;
    auto user = UserInfo::GetInstance();
    // The free offer skips the price test. When the coins fall short, the phase stays NoShots, so
    // the player can buy and press again.
    if (user->coin() < kContinuePrice && !free) {
        Post(CreateModuleWakeUpEvent("Shop", "coin"));
        return;
    }
    // A pending video must not add its 3 shots to the 5 given here.
    m_videoPlayCallback = nullptr;
    if (!free) {
        user->SetCoin(user->coin() - kContinuePrice);
        user->NotifyCoinChange();
    }
    PlayOnWith(5);
}

void GameModule::OnAdContinueCallback(bool success) {
    if (phase_ != Phase::NoShots)
        return;
    // A failed video does not end the offer: the advert button goes off, another load is
    // requested, and the player can still pay or close.
    if (!success) {
        m_buyToContineView->SetAdButtonEnable(false);
        AdMerger::Instance().GetAdsVideo("gift")->Load();
        return;
    }
    PlayOnWith(3);
}

// A continue taken: the offer goes, the shots it gave are loaded and the
// player aims again.
void GameModule::PlayOnWith(int shots) {
    PlayBgm("musicNei", true);
    m_buyToContineView->Close();
    // The count is raised before the next bubble is prepared, because the launcher had run out of
    // shots.
    m_emitController->AddEmitCount(shots);
    m_emitController->PrepareNextBubble(*m_bubbleMap);
    RefreshAimColour();
    // Leaving NoShots makes any later press in the offer, or a late video result, return at once,
    // so one offer gives its shots once.
    phase_ = Phase::Aiming;
    m_isControllable = true;
    m_maskView->Close();
    m_gameView->ShowInfo();
    Post(CreateModuleSleepEvent("User"));
}

// Declining the offer is what turns running out of shots into a loss; the life is charged in
// OnGameOver, not when the offer opens.
void GameModule::OnCloseCallback() {
    if (phase_ != Phase::NoShots)
        return;
    // A video still showing no longer continues this level.
    m_videoPlayCallback = nullptr;
    m_gameView->ShowInfo();
    Post(CreateModuleSleepEvent("User"));
    OnGameOver();
}

// ---- loss

void GameModule::OnGameOver() {
    phase_ = Phase::Lost;
    m_isControllable = false;
    InterstitialRule::AddScore(InterstitialRule::kLossScore);
    if (m_umengAppPlugin)
        m_umengAppPlugin->FailLevel(LevelText());
    auto user = UserInfo::GetInstance();
    // The life is charged and its flag cleared in one batch: a program
    // killed in between would charge the same life again at its next start.
    const bool charged = !user->infiniteLife();
    user->Batch([&] {
        if (charged)
            user->SetLife(user->life() - 1);
        user->SetHasBorrowLife(false);
    });
    // Listeners hear of the change after the batch has run, and by the same flag that decided the
    // charge. With infinite life nothing is taken and nobody is notified.
    if (charged)
        user->NotifyLifeChange();
    const int passType = m_gameInfo->levelData->passType;
    // The pass type picks the popup, and a type other than 1 or 2 falls to the dragon one. The
    // popup answers through the two callbacks in its payload, which lead to OnRetry or
    // OnFailClose.
    PirnEngine::EventMessagePtr lose = CreateModuleWakeUpEvent(passType == 1   ? "LoseClear"
                                                               : passType == 2 ? "LoseBoss"
                                                                               : "LoseDragon");
    (*lose)["level"] = m_gameInfo->currentLevel;
    (*lose)["closeCallback"] = Guard<>([this] { OnFailClose(); });
    (*lose)["retryCallback"] =
        Guard<bool, bool>([this](bool add5, bool superEmit) { OnRetry(add5, superEmit); });
    Post(lose);
}

void GameModule::OnRetry(bool isChooseAdd5, bool isChooseSuperEmit) {
    if (phase_ != Phase::Lost)
        return;
    // Leaving Lost before the advert check means a second press of retry, or a close, is ignored
    // while the restart is waiting.
    phase_ = Phase::Intro;
    CheckPlayInterstial(false, Guard<>([this, isChooseAdd5, isChooseSuperEmit] {
                            // The choices are stored before RestartGame runs, so the new start
                            // finds them in place.
                            m_gameInfo->isChooseAdd5 = isChooseAdd5;
                            m_gameInfo->isChooseSuperEmit = isChooseSuperEmit;
                            const int lv = m_gameInfo->currentLevel;
                            // This block only reports to analytics and takes no coins. The limits
                            // are exclusive: the add-5 choice is not reported at level 20 but is
                            // at 21.
                            if (m_umengAppPlugin) {
                                if (isChooseAdd5 && lv > 20) {
                                    m_umengAppPlugin->Buy("item_add5", 1, 50);
                                    m_umengAppPlugin->Use("item_add5", 1, 50);
                                }
                                if (isChooseSuperEmit && lv > 10) {
                                    m_umengAppPlugin->Buy("item_superemit", 1, 50);
                                    m_umengAppPlugin->Use("item_superemit", 1, 50);
                                }
                            }
                            RestartGame();
                        }));
}

void GameModule::OnFailClose() {
    if (phase_ != Phase::Lost)
        return;
    // As in OnRetry, the phase changes first, so only one of the popup's two answers takes effect.
    phase_ = Phase::Leaving;
    CheckPlayInterstial(false,
                        Guard<>([this] { WakeUpHall(CreateModuleWakeUpEvent("Hall", "lose")); }));
}

// The win, retry and loss exits pass through here, and the callback holds the rest of each exit.
// Code after the call must not assume that it has already run.
void GameModule::CheckPlayInterstial(bool isPassCurrentLast, ge::Action<> callback) {
    InterstitialRule::CheckPlayInterstial(m_gameInfo->currentLevel, isPassCurrentLast,
                                          std::move(callback));
}

}  // namespace RareDaros::Quillory::Game
