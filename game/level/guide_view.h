#pragma once
// The tutorial overlay's views: GuideView, the group view over the widget
// "GuideView" that holds the pages as child views; GuideChildView, one page
// (a tap on its root, when the root carries a button, closes it and puts
// "Guide" to sleep); GiftGuideChildView, the pointing page of the level
// gift and the star chest, with its hand and close button.
// Main thread only.

#include "gameengine/core/math.h"
#include "gameengine/core/object.h"
#include "ui/views/hotfixed_view.h"

namespace ge {
class Button;
class Transform;
}  // namespace ge

namespace RareDaros::Quillory::Guide {

class GuideView : public PirnEngine::HotfixGroupView {};

class GuideChildView : public PirnEngine::HotFixedView {
public:
    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;

protected:
    // Closes the page and posts the module's sleep, which runs the waker's
    // callback.
    void CloseByPlayer();
};

class GiftGuideChildView : public GuideChildView {
public:
    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;
    // Puts the close button's node at the world position and the hand one
    // world unit below it; nothing without a hand.
    void SetGiftPosition(ge::Vector3 position);

private:
    ge::Handle<ge::Transform> m_tfHand;
    ge::Handle<ge::Button> m_btnClose;
};

}  // namespace RareDaros::Quillory::Guide
