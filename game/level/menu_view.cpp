/*
 * Drives the level's menu: three booster items and a fold-out pause menu with sound switches,
 * whose taps go to the owner's callbacks. BindWidget resolves the nodes and throws if a required
 * one is missing; the later calls test what they use, so before binding they do nothing. Counts
 * and locks flow through ApplyConfig or the count setters into PropsItem, which draws them. The
 * pause menu keeps no state flag of its own: it relies on the node's active flag and on finishing
 * old tweens before starting new ones.
 */
#include "game/level/menu_view.h"

#include <string>
#include <utility>

#include "gameengine/canvas/button.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/graphic_raycaster.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/api.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "gameengine/tween/shortcuts.h"
#include "gameengine/tween/tween.h"
#include "ui/tabs/tabs.h"

namespace RareDaros::Quillory::Game {

namespace {

constexpr int kCountFontSize = 35;
constexpr int kUnlimitedFontSize = 40;

// Never returns null, so callers chain on the result untested. The exception names both the path
// and the parent, which tells apart the items that share the same child paths.
ge::Transform* Child(ge::Transform* root, const char* path) {
    ge::Transform* t = root ? root->Find(path) : nullptr;
    if (!t)
        throw ge::ContentException(ge::Format("MenuView: no child \"{0}\" under \"{1}\"", path,
                                              root ? root->gameObject()->name() : "(none)"));
    return t;
}

template <class T>
T* ChildComponent(ge::Transform* root, const char* path) {
    // A missing node already throws in Child; the test below covers a node that exists but carries
    // no T.
    T* c = Child(root, path)->GetComponent<T>();
    if (!c)
        throw ge::ContentException(ge::Format("MenuView: \"{0}\" lacks its component", path));
    return c;
}

void SetActive(const ge::Handle<ge::GameObject>& object, bool value) {
    if (ge::GameObject* go = object.get())
        go->SetActive(value);
}

// An empty handle is passed over, which the completion of the closing fade in OnPauseClick relies
// on.
void SetActive(const ge::Handle<ge::Transform>& node, bool value) {
    if (ge::Transform* t = node.get())
        t->gameObject()->SetActive(value);
}

}  // namespace

// ---- PropsItem

MenuView::PropsItem::PropsItem(ge::Transform* node) {
    if (!node)
        throw ge::ContentException("MenuView: an item node is missing");
    transform = node;
    // The button sits on the same node that ShowLock hides, so locking an item also takes away its
    // tap target.
    button = ChildComponent<ge::Button>(node, "Image");
    m_tfProps = Child(node, "Image");
    m_tfLock = Child(node, "Lock");
    m_textLockLevel = ChildComponent<ge::Text>(node, "Lock/Text");
    m_textPropsCount = ChildComponent<ge::Text>(node, "Image/Count/Text");
    m_textPropsAdd = Child(node, "Image/Count/Add")->gameObject();
    m_textPropsUnlimit = Child(node, "Image/Count/Unlimit")->gameObject();
    m_objLigth = Child(node, "Light")->gameObject();
}

// The sign of the count picks the look: 3 shows the figure "3", 0 shows the add mark, and a
// negative such as -1 shows the unlimited mark. Each branch sets all three objects, so exactly one
// is active afterwards, whatever was shown before.
void MenuView::PropsItem::SetPropsCount(int count) {
    ge::Text* text = m_textPropsCount.get();
    if (!text)
        return;
    if (count > 0) {
        text->gameObject()->SetActive(true);
        text->SetText(std::to_string(count));
        text->SetFontSize(kCountFontSize);
        SetActive(m_textPropsAdd, false);
        SetActive(m_textPropsUnlimit, false);
    } else if (count == 0) {
        text->gameObject()->SetActive(false);
        // Written although the text is hidden, so it does not keep an outdated count.
        text->SetText("+");
        text->SetFontSize(kCountFontSize);
        SetActive(m_textPropsAdd, true);
        SetActive(m_textPropsUnlimit, false);
    } else {
        text->gameObject()->SetActive(false);
        text->SetText("\u221e");
        text->SetFontSize(kUnlimitedFontSize);
        SetActive(m_textPropsAdd, false);
        SetActive(m_textPropsUnlimit, true);
    }
}

void MenuView::PropsItem::SetLockLevel(int level) {
    if (ge::Text* text = m_textLockLevel.get())
        text->SetText(std::to_string(level));
}

// Counterpart of ShowProps: each sets both nodes, so the image and the lock are never left on
// together. The count lies under the image and disappears with it.
void MenuView::PropsItem::ShowLock() {
    SetActive(m_tfProps, false);
    SetActive(m_tfLock, true);
}

void MenuView::PropsItem::ShowProps() {
    SetActive(m_tfProps, true);
    SetActive(m_tfLock, false);
}

void MenuView::PropsItem::ShowLight() {
    SetActive(m_objLigth, true);
}

// Lifts the item by giving it a nested canvas with its own sorting order, so its place in the
// hierarchy and layout stays the same. Components already present are reused, and raising twice
// adds nothing.
void MenuView::PropsItem::RaiseToGuide() {
    ge::Transform* node = transform.get();
    if (!node)
        return;
    ge::GameObject* go = node->gameObject();
    ge::Canvas* canvas = go->GetComponent<ge::Canvas>();
    if (!canvas)
        canvas = go->AddComponent<ge::Canvas>();
    // Without the override the item would keep sorting with its parent canvas, and the order set
    // next would have no effect.
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(kGuideSortingOrder);
    // The parent canvas's raycaster does not cover a nested canvas, so the raised item needs its
    // own to receive taps.
    if (!go->GetComponent<ge::GraphicRaycaster>())
        go->AddComponent<ge::GraphicRaycaster>();
}

// Expects item nodes to have no canvas or raycaster of their own, since the ones found are
// destroyed whoever added them. An item that was not raised is left as it is.
void MenuView::PropsItem::RevertFromGuide() {
    ge::Transform* node = transform.get();
    if (!node)
        return;
    // At once, so a raise right after finds nothing left to reuse; the
    // raycaster goes first, as it leans on the canvas.
    ge::GameObject* go = node->gameObject();
    if (ge::GraphicRaycaster* raycaster = go->GetComponent<ge::GraphicRaycaster>())
        ge::DestroyImmediate(raycaster);
    if (ge::Canvas* canvas = go->GetComponent<ge::Canvas>())
        ge::DestroyImmediate(canvas);
}

// ---- MenuView

MenuView::~MenuView() = default;

void MenuView::BindWidget(PirnEngine::BaseWidget* widget) {
    HotFixedView::BindWidget(widget);
    ge::Transform* root = transform();
    m_secondMenu = Child(root, "SecondMenu");
    m_secondMenuBg = ChildComponent<ge::Image>(root, "SecondMenuBg");
    m_rainbowItem = std::make_unique<PropsItem>(Child(root, "ItemRainbow"));
    m_fireItem = std::make_unique<PropsItem>(Child(root, "ItemFire"));
    m_lightningItem = std::make_unique<PropsItem>(Child(root, "ItemLightning"));
    m_tabAudio = ChildComponent<PirnEngine::TabWidget>(root, "SecondMenu/Audio");
    m_tabMusic = ChildComponent<PirnEngine::TabWidget>(root, "SecondMenu/Music");
    m_menuStartPosition = Child(root, "SecondMenu/StartPosition");

    // The background and the pause button share one toggle, so either can fold the open menu away.
    m_btnClose = SetButtonListener("SecondMenuBg", [this] { OnPauseClick(); });
    SetButtonListener("BtnPause", [this] { OnPauseClick(); });
    m_btnQuit = SetButtonListener("SecondMenu/Quit", [this] {
        if (OnBack)
            OnBack();
    });
    // The switches write only full volume or silence, and they capture nothing of the view.
    m_tabAudio->OnValueChanged = [](bool isOn) { SetSfxVolume(isOn ? 1.0f : 0.0f); };
    m_tabMusic->OnValueChanged = [](bool isOn) { SetMusicVolume(isOn ? 1.0f : 0.0f); };

    // Each item by its own action: the lists are wired per item, never by
    // position.
    m_rainbowItem->button->onClick().AddListener([this] {
        if (OnItemRainbowChoose)
            OnItemRainbowChoose();
    });
    m_fireItem->button->onClick().AddListener([this] {
        if (OnItemFireChoose)
            OnItemFireChoose();
    });
    m_lightningItem->button->onClick().AddListener([this] {
        if (OnItemLightningChoose)
            OnItemLightningChoose();
    });
}

// Brings the switches in line with the stored volumes: 1 turns a switch on, while 0.99 or 0 turns
// it off. It needs the tabs found by BindWidget.
void MenuView::InitAudio() {
    // Volumes are stored as whole percentages, so a full volume reads
    // exactly 1.
    if (PirnEngine::TabWidget* tab = m_tabAudio.get())
        tab->DoChanged(GetVolomeSfx() == 1.0f);
    if (PirnEngine::TabWidget* tab = m_tabMusic.get())
        tab->DoChanged(GetVolomeBgm() == 1.0f);
}

// Still true while the closing animation runs, because the menu is switched off only when the fade
// completes.
bool MenuView::secondMenuShown() const {
    ge::Transform* menu = m_secondMenu.get();
    return menu && menu->gameObject()->activeSelf();
}

// Hides at once and leaves the entries and any running tweens alone; an entry still moving is
// settled by the next DoShowMenu.
void MenuView::HideSecondMenu() {
    if (!secondMenuShown())
        return;
    SetActive(m_secondMenu, false);
    if (ge::Image* bg = m_secondMenuBg.get())
        bg->gameObject()->SetActive(false);
}

// Lists the nodes that slide, leaving out those that are gone. The start position is not among
// them, as it is the fixed point they slide from and to.
std::vector<ge::Transform*> MenuView::MenuEntries() const {
    std::vector<ge::Transform*> entries;
    if (PirnEngine::TabWidget* tab = m_tabAudio.get())
        entries.push_back(tab->transform());
    if (PirnEngine::TabWidget* tab = m_tabMusic.get())
        entries.push_back(tab->transform());
    if (ge::Button* quit = m_btnQuit.get())
        entries.push_back(quit->transform());
    return entries;
}

void MenuView::OnPauseClick() {
    ge::Image* bg = m_secondMenuBg.get();
    if (!bg || !m_secondMenu)
        return;
    // Must come before the state is read. If a closing fade is still running, completing it hides
    // the menu now, so this tap opens it again instead of closing it twice.
    ge::Tween::CompleteTweensOf(bg);
    if (secondMenuShown()) {
        for (ge::Transform* entry : MenuEntries())
            DoHideMenu(entry);
        // The completion captures handles and not the view, so it can run after the view is gone.
        ge::Handle<ge::Transform> menu = m_secondMenu;
        ge::Handle<ge::Image> background = bg;
        ge::DOFade(bg, 0.0f, kMenuTime).OnComplete([menu, background] {
            SetActive(menu, false);
            if (ge::Image* b = background.get())
                b->gameObject()->SetActive(false);
        });
    } else {
        // The entries are unfolded before the menu is shown: each reads its
        // layout place while it still stands there.
        for (ge::Transform* entry : MenuEntries())
            DoShowMenu(entry);
        SetActive(m_secondMenu, true);
        bg->gameObject()->SetActive(true);
        ge::DOFade(bg, kMenuBgAlpha, kMenuTime);
    }
}

void MenuView::DoShowMenu(ge::Transform* menu) {
    ge::Transform* start = m_menuStartPosition.get();
    if (!menu || !start)
        return;
    // Ends an earlier move before the place is read; otherwise a position halfway along would
    // become the new target and the entry would drift from its layout place.
    ge::Tween::CompleteTweensOf(menu);
    const ge::Vector3 target = menu->localPosition();
    // With a place of (0, 120, 0) and a start of (0, 0, 0), the entry jumps to (0, 0, 0) and
    // slides back up to (0, 120, 0).
    menu->SetLocalPosition(start->localPosition());
    // DoHideMenu switches off the entry itself, so showing the parent menu alone would not bring
    // it back.
    menu->gameObject()->SetActive(true);
    ge::DOLocalMove(menu, target, kMenuTime).SetEase(27);
}

void MenuView::DoHideMenu(ge::Transform* menu) {
    ge::Transform* start = m_menuStartPosition.get();
    if (!menu || !start)
        return;
    ge::Tween::CompleteTweensOf(menu);
    // Kept for the completion, which puts the hidden entry back here. DoShowMenu takes its target
    // from the entry's current position, so an entry left at the start would have nowhere to slide
    // to.
    const ge::Vector3 place = menu->localPosition();
    ge::Handle<ge::Transform> entry = menu;
    ge::DOLocalMove(menu, start->localPosition(), kMenuTime).OnComplete([entry, place] {
        if (ge::Transform* t = entry.get()) {
            // Switched off before it is moved back, so the jump is not seen.
            t->gameObject()->SetActive(false);
            t->SetLocalPosition(place);
        }
    });
}

// Count and level are both written whatever isLock says; the flag only chooses which of them is
// visible.
void MenuView::ApplyConfig(PropsItem* item, int count, int level, bool isLock) {
    if (!item)
        return;
    item->SetPropsCount(count);
    item->SetLockLevel(level);
    if (isLock)
        item->ShowLock();
    else
        item->ShowProps();
}

void MenuView::SetRainbowConfig(int count, int level, bool isLock) {
    ApplyConfig(m_rainbowItem.get(), count, level, isLock);
}
void MenuView::SetFireConfig(int count, int level, bool isLock) {
    ApplyConfig(m_fireItem.get(), count, level, isLock);
}
void MenuView::SetLightningConfig(int count, int level, bool isLock) {
    ApplyConfig(m_lightningItem.get(), count, level, isLock);
}

// Changes the count alone and keeps the lock state of the last SetRainbowConfig. Going from 1 to 0
// swaps the figure for the add mark.
void MenuView::SetRainbowCount(int count) {
    if (m_rainbowItem)
        m_rainbowItem->SetPropsCount(count);
}
void MenuView::SetFireCount(int count) {
    if (m_fireItem)
        m_fireItem->SetPropsCount(count);
}
void MenuView::SetLightningCount(int count) {
    if (m_lightningItem)
        m_lightningItem->SetPropsCount(count);
}

void MenuView::ShowRainbowItemLight() {
    if (m_rainbowItem)
        m_rainbowItem->ShowLight();
}
void MenuView::ShowFireItemLight() {
    if (m_fireItem)
        m_fireItem->ShowLight();
}
void MenuView::ShowLightningItemLight() {
    if (m_lightningItem)
        m_lightningItem->ShowLight();
}

// The item stays raised until RevertRainbowItemFromGuide is called, so the two belong in pairs;
// the other items work the same way.
void MenuView::ShowRainbowItemToGuide() {
    if (m_rainbowItem)
        m_rainbowItem->RaiseToGuide();
}
void MenuView::ShowFireItemToGuide() {
    if (m_fireItem)
        m_fireItem->RaiseToGuide();
}
void MenuView::ShowLightningItemToGuide() {
    if (m_lightningItem)
        m_lightningItem->RaiseToGuide();
}

void MenuView::RevertRainbowItemFromGuide() {
    if (m_rainbowItem)
        m_rainbowItem->RevertFromGuide();
}
void MenuView::RevertFireItemFromGuide() {
    if (m_fireItem)
        m_fireItem->RevertFromGuide();
}
void MenuView::RevertLightningItemFromGuide() {
    if (m_lightningItem)
        m_lightningItem->RevertFromGuide();
}

}  // namespace RareDaros::Quillory::Game
