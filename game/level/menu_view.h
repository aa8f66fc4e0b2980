#pragma once
// MenuView: the level screen's small menu, a child view "MenuView" of the
// level's main view. A pause button unfolds a sub-menu (sound-effect
// toggle, music toggle, quit) over a dimming background; three item buttons
// (rainbow, fire, lightning) show a count, a lock with its unlock level and
// a tutorial glow, and can be raised above the tutorial overlay. The view
// only shows state and reports taps; the level module decides what they do.
//
// Paths below the view's node, all required when the widget is bound:
// "BtnPause", "SecondMenu", "SecondMenuBg" (ge::Image and ge::Button),
// "SecondMenu/Audio" and "SecondMenu/Music" (PirnEngine::TabWidget),
// "SecondMenu/Quit" (ge::Button), "SecondMenu/StartPosition", and the items
// "ItemRainbow", "ItemFire", "ItemLightning" (children in PropsItem).
//
// The toggles apply the volumes themselves through the audio manager (1 on,
// 0 off). The sub-menu's entries fly out of and back into
// "SecondMenu/StartPosition"; a fold puts each entry back at its layout
// place when its move ends, so the next unfold finds it again.
//
// The view holds its nodes by handle and owns none of them. Main thread only.

#include <memory>

#include "gameengine/core/delegate.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/transform.h"
#include "ui/views/hotfixed_view.h"

namespace ge {
class Button;
class Image;
class Text;
}  // namespace ge

namespace PirnEngine {
class TabWidget;
}

namespace RareDaros::Quillory::Game {

class MenuView : public PirnEngine::HotFixedView {
public:
    // One item button. Children of the item's node: "Image" (the picture
    // with its count, and the ge::Button), "Lock", "Lock/Text",
    // "Image/Count/Text", "Image/Count/Add", "Image/Count/Unlimit", "Light".
    class PropsItem {
    public:
        // ge::ContentException naming the first child that is missing.
        explicit PropsItem(ge::Transform* transform);

        // Above 0: the number in size 35; 0: "+" with the plus badge;
        // below 0 (unlimited): "∞" in size 40 with the unlimited badge.
        void SetPropsCount(int count);
        void SetLockLevel(int level);
        // The lock instead of the picture.
        void ShowLock();
        // The picture instead of the lock.
        void ShowProps();
        void ShowLight();

        // Gives the node its own canvas (override sorting, order 24) and a
        // graphic raycaster, adding each only when missing.
        void RaiseToGuide();
        // Destroys that raycaster and that canvas.
        void RevertFromGuide();

        ge::Handle<ge::Transform> transform;
        ge::Handle<ge::Button> button;
        ge::Handle<ge::Transform> m_tfProps;
        ge::Handle<ge::Transform> m_tfLock;
        ge::Handle<ge::Text> m_textLockLevel;
        ge::Handle<ge::Text> m_textPropsCount;
        ge::Handle<ge::GameObject> m_textPropsAdd;
        ge::Handle<ge::GameObject> m_textPropsUnlimit;
        ge::Handle<ge::GameObject> m_objLigth;
    };

    // The sorting order that puts an item above the tutorial overlay.
    static constexpr int kGuideSortingOrder = 24;
    // Seconds of the background fade and of an entry's flight.
    static constexpr float kMenuTime = 0.3f;
    // The background's alpha while the sub-menu is open.
    static constexpr float kMenuBgAlpha = 0.5f;

    MenuView() = default;
    ~MenuView() override;

    // The quit button's action.
    ge::Action<> OnBack;
    // Declared for toggle notifications; the toggles apply the volumes
    // themselves and never run these.
    ge::Action<bool> OnMusicToggle;
    ge::Action<bool> OnAudioToggle;
    // The item buttons' actions.
    ge::Action<> OnItemRainbowChoose;
    ge::Action<> OnItemFireChoose;
    ge::Action<> OnItemLightningChoose;

    void BindWidget(PirnEngine::BaseWidget* widget) override;

    // Sets each toggle (through its change handler, so the volume is
    // applied) on exactly when its stored volume is 1; any other stored
    // volume becomes 0.
    void InitAudio();
    // Hides the open sub-menu and its background at once.
    void HideSecondMenu();
    // Unfolds the sub-menu when it is hidden, folds it when it is shown;
    // first ends the background's running fade at once.
    void OnPauseClick();

    void SetRainbowConfig(int count, int level, bool isLock);
    void SetFireConfig(int count, int level, bool isLock);
    void SetLightningConfig(int count, int level, bool isLock);
    void SetRainbowCount(int count);
    void SetFireCount(int count);
    void SetLightningCount(int count);
    void ShowRainbowItemLight();
    void ShowFireItemLight();
    void ShowLightningItemLight();
    void ShowRainbowItemToGuide();
    void ShowFireItemToGuide();
    void ShowLightningItemToGuide();
    void RevertRainbowItemFromGuide();
    void RevertFireItemFromGuide();
    void RevertLightningItemFromGuide();

    // The fly-out of one entry: from the start position back to where it
    // stands now, 0.3 s, ease 27.
    void DoShowMenu(ge::Transform* menu);
    // The fly-in: to the start position in 0.3 s (default ease), then hidden
    // and put back where it stood.
    void DoHideMenu(ge::Transform* menu);

    // Tests and the level read these.
    bool secondMenuShown() const;
    PropsItem* rainbowItem() const { return m_rainbowItem.get(); }
    PropsItem* fireItem() const { return m_fireItem.get(); }
    PropsItem* lightningItem() const { return m_lightningItem.get(); }

private:
    static void ApplyConfig(PropsItem* item, int count, int level, bool isLock);
    // The three entries that fly: the two toggles' nodes and the quit button's.
    std::vector<ge::Transform*> MenuEntries() const;

    ge::Handle<ge::Transform> m_secondMenu;
    ge::Handle<ge::Image> m_secondMenuBg;
    std::unique_ptr<PropsItem> m_rainbowItem;
    std::unique_ptr<PropsItem> m_fireItem;
    std::unique_ptr<PropsItem> m_lightningItem;
    ge::Handle<PirnEngine::TabWidget> m_tabAudio;
    ge::Handle<PirnEngine::TabWidget> m_tabMusic;
    ge::Handle<ge::Button> m_btnQuit;
    ge::Handle<ge::Button> m_btnClose;
    ge::Handle<ge::Transform> m_menuStartPosition;
};

}  // namespace RareDaros::Quillory::Game
