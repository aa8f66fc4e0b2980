#pragma once
// StartView: the pre-level popup's view, bound to the widget of one of the
// three start modules ("StartClearView", "StartBossView",
// "StartDragonView"). It shows the level number and the stars earned, the
// two booster slots (add 5 at "Content/Prop/Prop0", super emit at
// "Content/Prop/Prop1"), and reports taps through its five callbacks, which
// run only when set. The module decides what the taps do.
//
// Nodes: "Content/Title/Text" (level number), "Content/Title/Title" (title
// image), "Content/Stars/Stars0".."Stars2", "Content/Close",
// "Content/Prop/PropsDescription", "Content/Start". A template that lacks
// one throws ge::NullReferenceException when the view is bound.
//
// Built with HotFixedBaseView::Create<StartView>(widget); owned by its
// module. Main thread only.

#include <array>
#include <memory>

#include "game/common/prop.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/game_object.h"
#include "ui/views/hotfixed_view.h"

namespace PirnEngine::UI {
class UIDimensionsChangeListener;
}

namespace RareDaros::Quillory::Start {

using Prop = Common::Prop;

class StartView : public PirnEngine::HotFixedView {
public:
    StartView() = default;
    ~StartView() override;

    ge::Action<> OnStart;
    ge::Action<> OnClose;
    ge::Action<> OnPropsDescription;
    ge::Action<> OnChoicePropAdd5;
    ge::Action<> OnChoicePropSuperFire;

    // Title text: the level number ("{0}"); star i shown exactly when
    // i < starsCount.
    void InitView(int level, int starsCount);
    // The slot locked with the localised "第{n}关" (the formatted text is the
    // language key); its button not interactable.
    void ShowAdd5Lock(int level);
    void ShowSuperFireLock(int level);
    // The slot for sale at `spend` coins (0: free); its button interactable.
    void ShowAdd5Prop(int spend);
    void ShowSuperFireProp(int spend);
    void SetPropAdd5ChoiceActive(bool isShow);
    void SetPropSuperFireChoiceActive(bool isShow);
    void ShowAdd5ToGuide();
    void ShowSuperEmitToGuide();
    void RevertAdd5FormGuide();
    void RevertSuperEmitFormGuide();
    // Title image and text side by side, centred as a pair, 18 units apart.
    void OnLayoutUpdate();

    // Test doors: the two slots.
    Prop& propAdd5() { return *m_propsAdd5; }
    Prop& propSuperEmit() { return *m_propsSuperEmit; }

    // The gap between the title image and the title text.
    static constexpr float kTitleGap = 18.0f;

protected:
    void OnBindWidget() override;

private:
    ge::Handle<ge::Text> m_textTitle;
    std::array<ge::Handle<ge::GameObject>, 3> m_stars;
    std::unique_ptr<Prop> m_propsSuperEmit;
    std::unique_ptr<Prop> m_propsAdd5;
    ge::Handle<ge::RectTransform> m_title;
    ge::Handle<ge::RectTransform> m_titleImage;
    ge::Handle<ge::RectTransform> m_titleText;
    ge::Handle<PirnEngine::UI::UIDimensionsChangeListener> m_dimensitionsChangeListener;
    // The size-change listener of "Content/Title/Title", and the layout
    // action both listeners run; taken off both when the view goes.
    ge::Handle<PirnEngine::UI::UIDimensionsChangeListener> titleListener_;
    ge::Action<> layoutListener_;
};

}  // namespace RareDaros::Quillory::Start
