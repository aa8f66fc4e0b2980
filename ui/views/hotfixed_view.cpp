/*
 * Resolves child components by path below a bound widget, and passes show, close and destroy
 * requests on to that widget. Binding comes first: it fills the handles that both the lookups and
 * the forwards read. A lookup on an unbound view throws, while a forward does nothing. The
 * Widget-only view also places three callbacks on its widget, which must come off before the view
 * moves on or dies. The group view runs its children's teardown before its own.
 */
#include "ui/views/hotfixed_view.h"

namespace PirnEngine {

// ---- IHotFixedUIBehavior

void IHotFixedUIBehavior::CheckComponent(const void* target, std::string_view componentPath) {
    if (!target)
        throw ge::NullReferenceException(
            ge::Format("Component: {0} is not exists!", componentPath));
}

ge::Transform* IHotFixedUIBehavior::NeedChild(ge::Transform* root, std::string_view componentPath) {
    // A null root takes the same path as a missing child, so both raise the exception that names
    // the path.
    ge::Transform* child = root ? root->Find(componentPath) : nullptr;
    CheckComponent(child, componentPath);
    return child;
}

ge::Button* IHotFixedUIBehavior::FindButton(std::string_view componentPath) const {
    // FindChild itself throws, without naming the path, when no child is there. The check below
    // therefore covers a child that exists but has no Button.
    ge::Button* button = FindChild<ge::Button>(componentPath);
    CheckComponent(button, componentPath);
    return button;
}

ge::Text* IHotFixedUIBehavior::FindText(std::string_view componentPath) const {
    ge::Text* text = FindChild<ge::Text>(componentPath);
    CheckComponent(text, componentPath);
    return text;
}

ge::Button* IHotFixedUIBehavior::AddButtonListener(std::string_view componentPath,
                                                   ge::Action<> callback) const {
    ge::Button* button = FindButton(componentPath);
    button->onClick().AddListener(std::move(callback));
    return button;
}

ge::Button* IHotFixedUIBehavior::SetButtonListener(std::string_view componentPath,
                                                   ge::Action<> callback) const {
    ge::Button* button = FindButton(componentPath);
    // Drops listeners added by other code too. AddButtonListener keeps them, so calling it twice
    // leaves two registrations.
    button->onClick().RemoveAllListeners();
    button->onClick().AddListener(std::move(callback));
    return button;
}

ge::Text* IHotFixedUIBehavior::SetText(std::string_view componentPath,
                                       const std::string& text) const {
    ge::Text* t = FindText(componentPath);
    CheckComponent(t, componentPath);
    t->SetText(text);
    return t;
}

// ---- HotFixedBaseView

void HotFixedBaseView::BindWidget(BaseWidget* widget) {
    // Thrown before any handle changes, so a failed call keeps the earlier binding.
    if (!widget)
        throw ge::ArgumentNullException("Widget");
    transform_ = widget->transform();
    gameObject_ = widget->gameObject();
    m_widget = widget;
    // Runs last so that an override can already use the path lookups and ui().
    OnBindWidget();
}

bool HotFixedBaseView::activeSelf() const {
    BaseWidget* w = m_widget.get();
    return w && w->isActiveAndEnabled();
}

void HotFixedBaseView::Show() {
    if (BaseWidget* w = m_widget.get())
        w->Show();
}

void HotFixedBaseView::Show(const std::string& showAnim, float duration, int ease, float delay) {
    Show(showAnim, duration, nullptr, ease, delay);
}

void HotFixedBaseView::Show(const std::string& showAnim, float duration, ge::Action<> onCompleted,
                            int ease, float delay) {
    // Without a live widget, onCompleted is dropped and never called.
    if (BaseWidget* w = m_widget.get())
        w->Show(showAnim, duration, std::move(onCompleted), ease, delay);
}

void HotFixedBaseView::Close(const std::string& closeAnim, float duration, ge::Action<> onCompleted,
                             int ease, float delay) {
    if (BaseWidget* w = m_widget.get())
        w->Close(closeAnim, duration, std::move(onCompleted), ease, delay);
}

void HotFixedBaseView::Close() {
    if (BaseWidget* w = m_widget.get())
        w->Close();
}

void HotFixedBaseView::Destroy() {
    if (BaseWidget* w = m_widget.get())
        w->Destroy();
}

// ---- HotFixedView

HotFixedView::~HotFixedView() {
    Unhook();
}

void HotFixedView::Unhook() {
    auto* widget = dynamic_cast<Widget*>(m_widget.get());
    if (!widget)
        return;
    // Only what this view set: a later view's callbacks stay.
    auto clear = [](ge::Action<>& field, const ge::Action<>& mine) {
        // If views A and B bind the same widget in turn, B overwrites A's callbacks. When A is
        // destroyed, the comparison fails and B's stay.
        if (field == mine)
            field = nullptr;
    };
    clear(widget->OnAwakeCallback, GE_BIND(this, HotFixedView::DoAwake));
    clear(widget->OnEnableCallback, GE_BIND(this, HotFixedView::DoEnable));
    clear(widget->OnDisableCallback, GE_BIND(this, HotFixedView::DoDisable));
}

void HotFixedView::BindWidget(BaseWidget* baseWidget) {
    auto* widget = dynamic_cast<Widget*>(baseWidget);
    if (!widget)
        throw ge::SystemException("Binding view is null or is not a Widget!");
    // Must precede the base binding, because Unhook finds the old widget through m_widget.
    // Rebinding the same widget skips it, as the assignments below overwrite the same fields.
    if (!m_widget.Is(widget))
        Unhook();
    widget->OnAwakeCallback = GE_BIND(this, HotFixedView::DoAwake);
    widget->OnEnableCallback = GE_BIND(this, HotFixedView::DoEnable);
    widget->OnDisableCallback = GE_BIND(this, HotFixedView::DoDisable);
    HotFixedBaseView::BindWidget(widget);
}

// ---- HotfixGroupView

void HotfixGroupView::Store(std::string tag, std::unique_ptr<HotFixedBaseView> view) {
    for (auto& [t, stored] : children) {
        if (t == tag) {
            // Frees the view previously under this tag, so raw pointers to it become invalid; its
            // slot in the order is kept.
            stored = std::move(view);
            return;
        }
    }
    children.emplace_back(std::move(tag), std::move(view));
}

void HotfixGroupView::Destroy() {
    // Taken out first: a child's Destroy may reach back into the group.
    auto owned = std::move(children);
    children.clear();
    for (auto& [tag, view] : owned)
        view->Destroy();
    // The child view objects are still alive here; they are freed when `owned` goes out of scope.
    HotFixedBaseView::Destroy();
}

}  // namespace PirnEngine
