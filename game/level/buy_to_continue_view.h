#pragma once
// BuyToContinueView: the continue offer when the shots run out - continue
// for coins (or free), continue by video, or give up. Bound to one of the
// widgets "BuyToContinueDragonView", "BuyToContinueClearView",
// "BuyToContinueBossView" by the level's goal.
//
// Paths: "Content/Text" (the message), "Content/BtnContinue" with its signs
// "Coin" and "Free", "Content/BtnAd" with its looks "Light" and "Gray",
// "Content/BtnClose". The continue and video buttons leave the panel open
// (the module closes it); the close button closes it and runs the close
// callback once per Show. Main thread only.

#include "gameengine/core/delegate.h"
#include "gameengine/core/object.h"
#include "ui/views/hotfixed_view.h"

namespace ge {
class Button;
class GameObject;
class Text;
}  // namespace ge

namespace RareDaros::Quillory::Game {

class BuyToContinueView : public PirnEngine::HotFixedView {
public:
    BuyToContinueView() = default;

    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;
    // Shows the panel, keeps the callbacks, and sets the message to the
    // localised "仅剩{0}只龙宝宝需要被解救!" with the count.
    void Show(int leftDragonCount, ge::Action<> continueCallback, ge::Action<> adContinueCallback,
              ge::Action<> closeCallback);
    // Video button interactive with its available look, or not with its
    // unavailable look.
    void SetAdButtonEnable(bool enable);
    // The free sign instead of the coin price, or the reverse.
    void SetFree(bool free);

    using PirnEngine::HotFixedBaseView::Show;

private:
    void OnClose();

    ge::Action<> m_continueCallback;
    ge::Action<> m_adContinueCallback;
    ge::Action<> m_closeCallback;
    ge::Handle<ge::Text> m_textLeftDragonCount;
    ge::Handle<ge::GameObject> m_objCoin;
    ge::Handle<ge::GameObject> m_objFree;
    ge::Handle<ge::GameObject> m_adButtonLight;
    ge::Handle<ge::GameObject> m_adButtonGray;
    ge::Handle<ge::Button> m_btnAd;
};

}  // namespace RareDaros::Quillory::Game
