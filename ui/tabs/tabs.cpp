/*
 * Runs a row of tabs in which selecting one turns the others off. A click on a grouped tab goes to
 * the group, which records the index and calls DoChanged on its tabs; each tab then tells its
 * listener and has its adapter swap the on and off objects. A tab without a group toggles itself.
 * The group's defaultIndex is the starting choice and, after DoInit, the current selection.
 */
#include "ui/tabs/tabs.h"

#include "gameengine/core/class_registry.h"

namespace PirnEngine {

GE_REGISTER(TabAdapter, "PirnEngine.TabAdapter")
    .Implements("PirnEngine.GUIBehavior")
    .Field("m_targetOff", &TabAdapter::m_targetOff)
    .Field("m_targetOn", &TabAdapter::m_targetOn);
GE_REGISTER(TabWidget, "PirnEngine.TabWidget")
    .Base<ge::Selectable>()
    .Field("m_isOn", &TabWidget::m_isOn)
    .Field("index", &TabWidget::index)
    .Field("m_adapter", &TabWidget::m_adapter)
    .Field("tabGroup", &TabWidget::tabGroup);
GE_REGISTER(TabGroupWidget, "PirnEngine.TabGroupWidget")
    .Implements("PirnEngine.GUIBehavior")
    .Field("defaultIndex", &TabGroupWidget::defaultIndex)
    .Field("tabs", &TabGroupWidget::tabs);

// ---- TabAdapter

void TabAdapter::OnToggle(bool value) {
    if (ge::GameObject* on = m_targetOn.get())
        on->SetActive(value);
    if (ge::GameObject* off = m_targetOff.get())
        off->SetActive(!value);
}

// ---- TabWidget

TabAdapter* TabWidget::adapter() {
    if (TabAdapter* a = m_adapter.get())
        return a;
    // Falls back to a component on the same object, then to a new one, and caches the result so
    // later calls skip the search.
    TabAdapter* a = GetComponent<TabAdapter>();
    if (!a)
        a = gameObject()->AddComponent<TabAdapter>();
    m_adapter = a;
    return a;
}

void TabWidget::Awake() {
    ge::Selectable::Awake();
    // Shows the stored state through the adapter alone, so OnValueChanged is not raised on waking.
    adapter()->OnToggle(m_isOn);
}

// The listener runs first, so during the callback m_isOn still holds the previous value and the
// new one is only in the argument.
void TabWidget::DoChanged(bool isOn) {
    if (OnValueChanged)
        OnValueChanged(isOn);
    adapter()->OnToggle(isOn);
    m_isOn = isOn;
}

void TabWidget::BindGroup(TabGroupWidget* groupWidget) {
    tabGroup = groupWidget;
}

void TabWidget::OnPointerClick(ge::PointerEventData&) {
    if (!interactable()) {
        if (OnUnInteractable)
            OnUnInteractable();
        return;
    }
    if (TabGroupWidget* group = tabGroup.get())
        group->OnTabChanged(this, !m_isOn);
    else
        DoChanged(!m_isOn);
}

void TabWidget::DoStateTransition(SelectionState state, bool instant) {
    ge::Selectable::DoStateTransition(state, instant);
    if (state == SelectionState::Disabled)
        adapter()->DoUnActive();
    else if (state == SelectionState::Normal && !interactable())
        adapter()->DoActive();
}

// ---- TabGroupWidget

void TabGroupWidget::Start() {
    DoInit();
}

// Calls DoChanged on tabs whose state stays the same too, so their listeners also hear every
// selection.
void TabGroupWidget::Apply(int selected) {
    // Handles copied: a tab's callback may change the group.
    const auto current = tabs;
    for (size_t i = 0; i < current.size(); ++i) {
        if (TabWidget* tab = current[i].get())
            tab->DoChanged(static_cast<int>(i) == selected);
    }
}

void TabGroupWidget::DoInit() {
    if (m_isStartInit)
        return;
    // Set before the loop so that a tab listener calling DoInit again returns at once.
    m_isStartInit = true;
    // With 3 tabs, a defaultIndex of 3 becomes 0, while -1 passes and leaves every tab off.
    if (defaultIndex >= static_cast<int>(tabs.size()))
        defaultIndex = 0;
    const auto current = tabs;
    for (size_t i = 0; i < current.size(); ++i) {
        if (TabWidget* tab = current[i].get()) {
            tab->tabGroup = this;
            tab->index = static_cast<int>(i);
            tab->DoChanged(static_cast<int>(i) == defaultIndex);
        }
    }
}

void TabGroupWidget::OnTabChanged(TabWidget* tab, bool isOn) {
    // Clicking the selected tab arrives with isOn false and is ignored, so a click can't leave the
    // group without a selection.
    if (!isOn || !tab)
        return;
    defaultIndex = tab->index;
    // Kept in a local because listeners run by Apply may change defaultIndex or the tab's index
    // before the group reports it.
    const int index = tab->index;
    Apply(defaultIndex);
    if (OnValueChanged)
        OnValueChanged(index);
}

void TabGroupWidget::SetTabInterable(int index, bool interable) {
    if (index < 0 || index >= static_cast<int>(tabs.size()))
        return;
    if (TabWidget* tab = tabs[static_cast<size_t>(index)].get())
        tab->SetInteractable(interable);
}

void TabGroupWidget::SetActiveTab(int index) {
    // Before DoInit the index is only recorded, and DoInit applies it later.
    if (!m_isStartInit) {
        defaultIndex = index;
        return;
    }
    if (index == defaultIndex)
        return;
    defaultIndex = index;
    // A negative index matches no tab and turns them all off. The group's own OnValueChanged is
    // not raised on this path, unlike a click.
    if (index < static_cast<int>(tabs.size()))
        Apply(index);
}

}  // namespace PirnEngine
