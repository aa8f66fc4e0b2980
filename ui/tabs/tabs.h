#pragma once
// Tabs: on/off controls with two looks. A TabWidget alone is a toggle;
// TabWidgets under a TabGroupWidget form a radio group with one tab on. A
// TabAdapter on each tab shows m_targetOn while it is on and m_targetOff
// while it is off. All are set up in widget templates.
//
// TabWidget:
// - DoChanged(isOn): OnValueChanged(isOn) (m_isOn still holds the previous
//   state inside it), then the adapter's OnToggle(isOn), then m_isOn = isOn.
// - A click while its own interactable flag is set: with a group, the
//   group's OnTabChanged(this, !m_isOn); alone, DoChanged(!m_isOn). A click
//   while not interactable raises OnUnInteractable.
// - When it wakes the adapter shows the template's state. A visual-state
//   change to Disabled calls the adapter's DoUnActive; one to Normal while
//   not interactable calls DoActive.
// TabGroupWidget:
// - At its start (DoInit, once): a defaultIndex past the tabs becomes 0 (a
//   negative one stays, leaving every tab off); each tab gets the group, its
//   index and DoChanged(index == defaultIndex).
// - OnTabChanged(tab, false) does nothing (a click on the selected tab keeps
//   it on); OnTabChanged(tab, true) selects the tab, tells every tab its
//   state, then raises OnValueChanged(tab index).
// - SetActiveTab(index) before the start only sets defaultIndex; after it,
//   selects the tab without the group's event (an index past the tabs
//   changes defaultIndex and no tab).
// Main thread only, inside the engine's UI input handling.

#include <vector>

#include "gameengine/canvas/event_handlers.h"
#include "gameengine/canvas/selectable.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/game_object.h"
#include "ui/widgets/gui_behavior.h"

namespace PirnEngine {

class TabGroupWidget;

class TabAdapter : public GUIBehavior {
public:
    TabAdapter() = default;

    // Hooks for derived adapters.
    virtual void DoUnActive() {}
    virtual void DoActive() {}
    virtual void OnToggle(bool value);

    ge::Handle<ge::GameObject> m_targetOff;
    ge::Handle<ge::GameObject> m_targetOn;
};

class TabWidget : public ge::Selectable, public ge::IPointerClickHandler {
public:
    TabWidget() = default;

    // m_adapter, else the node's TabAdapter, else a new one added to it.
    TabAdapter* adapter();
    bool isOn() const { return m_isOn; }

    void DoChanged(bool isOn);
    void BindGroup(TabGroupWidget* groupWidget);
    void OnPointerClick(ge::PointerEventData& eventData) override;

    bool m_isOn = false;
    int index = 0;
    ge::Handle<TabAdapter> m_adapter;
    ge::Handle<TabGroupWidget> tabGroup;
    ge::Action<bool> OnValueChanged;
    ge::Action<> OnUnInteractable;

protected:
    void Awake() override;
    void DoStateTransition(SelectionState state, bool instant) override;
};

class TabGroupWidget : public GUIBehavior {
public:
    TabGroupWidget() = default;

    void DoInit();
    void OnTabChanged(TabWidget* tab, bool isOn);
    void SetTabInterable(int index, bool interable);
    void SetActiveTab(int index);
    bool started() const { return m_isStartInit; }

    int defaultIndex = 0;
    std::vector<ge::Handle<TabWidget>> tabs;
    ge::Action<int> OnValueChanged;

protected:
    void Start() override;

private:
    // Every tab in order gets DoChanged(its position == selected).
    void Apply(int selected);

    bool m_isStartInit = false;
};

}  // namespace PirnEngine
