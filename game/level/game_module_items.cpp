// The in-level boosters of the menu: rainbow, fire and lightning bubbles.
#include "game/common/user_info.h"
#include "game/level/cancel_props_view.h"
#include "game/level/game_info.h"
#include "game/level/game_module.h"
#include "game/level/game_view.h"
#include "game/level/menu_view.h"
#include "game/shooting/emit_controller.h"

namespace RareDaros::Quillory::Game {

using Common::UserInfo;

// One row of the booster table.
struct GameModule::Booster {
    // The bubble type put into the launcher. It is also how a loaded bubble is traced back to its
    // row, so no two rows may share it.
    int type;
    int level;  // unlock and tutorial level
    // Page named in the shop's wake-up when the stock is empty.
    const char* shopPage;
    // The member pointers let one piece of code read and write the stock of whichever booster the
    // row describes.
    int (UserInfo::*count)() const;
    void (UserInfo::*setCount)(int);
    void (MenuView::*setMenuCount)(int);
    // Called when the booster is taken at its tutorial level, in place of lowering the menu's
    // count.
    void (MenuView::*revert)();
    // Handed to the shop as its callback and called on this module.
    void (GameModule::*buyHandler)();
};

// The rows have static storage because the shop callback in ChooseBooster keeps a reference to its
// row long after that call has returned.
static const GameModule::Booster kRainbow{24,
                                          15,
                                          "rainbowBubble",
                                          &UserInfo::rainbowBubbleCount,
                                          &UserInfo::SetRainbowBubbleCount,
                                          &MenuView::SetRainbowCount,
                                          &MenuView::RevertRainbowItemFromGuide,
                                          &GameModule::OnRainbowBubbleBuySuccess};
static const GameModule::Booster kFire{25,
                                       17,
                                       "fireBubble",
                                       &UserInfo::fireBubbleCount,
                                       &UserInfo::SetFireBubbleCount,
                                       &MenuView::SetFireCount,
                                       &MenuView::RevertFireItemFromGuide,
                                       &GameModule::OnFireBubbleBuySuccess};
static const GameModule::Booster kLightning{13,
                                            19,
                                            "lightningBubble",
                                            &UserInfo::lightningBubbleCount,
                                            &UserInfo::SetLightningBubbleCount,
                                            &MenuView::SetLightningCount,
                                            &MenuView::RevertLightningItemFromGuide,
                                            &GameModule::OnLightningBubbleBuySuccess};

void GameModule::InitItems() {
    auto user = UserInfo::GetInstance();
    const int n = m_gameInfo->currentLevel;
    // At a booster's own level the menu gets -1 instead of the stock. For rainbow, level 14 passes
    // the stock with the last argument true, level 15 passes -1 with it false, and level 16 passes
    // the stock again.
    auto count = [&](const Booster& b) { return n == b.level ? -1 : ((*user).*b.count)(); };
    m_menuView->SetRainbowConfig(count(kRainbow), kRainbow.level, n < kRainbow.level);
    m_menuView->SetFireConfig(count(kFire), kFire.level, n < kFire.level);
    m_menuView->SetLightningConfig(count(kLightning), kLightning.level, n < kLightning.level);
}

// Shared by the three menu buttons: it loads the booster if one is owned or this is its tutorial
// level, and otherwise opens the shop. With no fire bubbles in stock, level 17 loads one free
// while level 18 leads to the shop.
void GameModule::ChooseBooster(const Booster& booster) {
    if (phase_ == Phase::Asleep || phase_ == Phase::Leaving)
        return;
    const BubblePtr& current = m_emitController->GetCurrentEmitBubble();
    if (!current)
        return;
    const int type = current->GetBubbleType();
    // One booster at a time: a choice made while another is loaded is dropped before any stock is
    // spent.
    if (type == kFire.type || type == kRainbow.type || type == kLightning.type)
        return;
    auto user = UserInfo::GetInstance();
    const int lv = m_gameInfo->currentLevel;
    const int have = ((*user).*booster.count)();
    if (have > 0 || lv == booster.level) {
        m_emitController->AddPropsEmitBubble(booster.type);
        // The tutorial use is free even if the player owns some, so the stock stays as it was; the
        // hint is put to sleep instead.
        if (lv == booster.level) {
            Post(CreateModuleSleepEvent("Guide"));
            ((*m_menuView).*booster.revert)();
        } else {
            ((*user).*booster.setCount)(have - 1);
            ((*m_menuView).*booster.setMenuCount)(have - 1);
        }
        m_cancelPropsView->Show(booster.type);
        return;
    }
    PirnEngine::EventMessagePtr shop = CreateModuleWakeUpEvent("Shop", booster.shopPage);
    (*shop)["callback"] = Guard<>([this, &booster] { (this->*booster.buyHandler)(); });
    Post(shop);
    // Hidden while the shop is up; the buy handlers show it again.
    m_gameView->HideInfo();
}

void GameModule::OnRainbowBubbleChoose() {
    ChooseBooster(kRainbow);
}
void GameModule::OnFireBubbleChoose() {
    ChooseBooster(kFire);
}
void GameModule::OnLightningBubbleChoose() {
    ChooseBooster(kLightning);
}

// The value sent with the change is not used. The stock is read again, so the menu shows what is
// held now; the other two handlers do the same.
void GameModule::OnRainbowBubbleCountChange(int) {
    m_menuView->SetRainbowCount(UserInfo::GetInstance()->rainbowBubbleCount());
}
void GameModule::OnFireBubbleCountChange(int) {
    m_menuView->SetFireCount(UserInfo::GetInstance()->fireBubbleCount());
}
void GameModule::OnLightningBubbleCountChange(int) {
    m_menuView->SetLightningCount(UserInfo::GetInstance()->lightningBubbleCount());
}

// Runs as the shop's callback. It brings back the info but loads no bubble, so the player has to
// choose the booster again to use it.
void GameModule::OnRainbowBubbleBuySuccess() {
    m_gameView->ShowInfo();
    Post(CreateModuleSleepEvent("User"));
}
void GameModule::OnFireBubbleBuySuccess() {
    m_gameView->ShowInfo();
}
void GameModule::OnLightningBubbleBuySuccess() {
    m_gameView->ShowInfo();
    Post(CreateModuleSleepEvent("User"));
}

// A booster taken from the stock and not fired yet goes back to it when the
// level is left or played again, stored at once (at its tutorial level it
// was free, so nothing goes back). Taking it out of the launcher makes a
// second call find nothing.
void GameModule::ReturnLoadedBooster() {
    if (!m_emitController || !m_emitController->IsCurrentItem())
        return;
    const BubblePtr& current = m_emitController->GetCurrentEmitBubble();
    // Read before the booster is removed below. An empty launcher gives 0, which matches no row.
    const int type = current ? current->GetBubbleType() : 0;
    auto user = UserInfo::GetInstance();
    for (const Booster* b : {&kFire, &kLightning, &kRainbow}) {
        if (type != b->type)
            continue;
        m_emitController->RemovePropsEmitBubble();
        if (m_gameInfo->currentLevel != b->level)
            ((*user).*b->setCount)(((*user).*b->count)() + 1);
        break;
    }
    if (m_cancelPropsView)
        m_cancelPropsView->Close();
}

// Undoes ChooseBooster while the level goes on. Unlike ReturnLoadedBooster it also raises the
// menu's count, which the player can still see.
void GameModule::OnCancelProps() {
    const BubblePtr& current = m_emitController->GetCurrentEmitBubble();
    const int type = current ? current->GetBubbleType() : 0;
    const int lv = m_gameInfo->currentLevel;
    auto user = UserInfo::GetInstance();
    for (const Booster* b : {&kFire, &kLightning, &kRainbow}) {
        if (type != b->type)
            continue;
        m_emitController->RemovePropsEmitBubble();
        // A stock of 3 drops to 2 on choosing and returns to 3 here. At the tutorial level nothing
        // was taken, so adding one would hand out a free booster.
        if (lv != b->level) {
            const int now = ((*user).*b->count)() + 1;
            ((*user).*b->setCount)(now);
            ((*m_menuView).*b->setMenuCount)(now);
        }
        break;
    }
    // Closed even when no row matched, so the panel does not stay up without a booster to cancel.
    m_cancelPropsView->Close();
}

}  // namespace RareDaros::Quillory::Game
