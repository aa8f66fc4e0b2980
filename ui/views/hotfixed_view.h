#pragma once
// Views: plain module-side objects (not scene components) that bind a game
// screen to a widget, find its buttons and texts by path, wire their
// callbacks, and show and close it through the UI manager.
//
// - IHotFixedUIBehavior: the module facade (HotfixedObject) with the bound
//   widget's transform and object and the lookups by path ("a/b" below the
//   transform).
// - HotFixedBaseView: bound to one widget; an unbound view ignores Show,
//   Close and Destroy.
// - HotFixedView: accepts only a Widget and receives its wake, enable and
//   disable notifications through OnAwake, OnEnable and OnDisable (wake once
//   before the first show's activation, enable at every activation, disable
//   at every deactivation).
// - HotfixGroupView: owns child views built on child widgets, by tag.
//
// Construction is two-step: make the view, then BindWidget (or use
// HotFixedBaseView::Create<T>(widget)), since C++ does not dispatch a
// virtual BindWidget from a base constructor.
//
// Ownership and lifetime: a view refers to its widget by handle and never
// owns it (the UI manager does); the module owns its views. A HotFixedView
// takes its callbacks off a widget when it is bound to another one and when
// it is destroyed, so no widget calls into a view that moved on or is gone.
// A group owns its child views and destroys them with itself. Views are not
// copyable. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "framework/modules/hotfixed_object.h"
#include "gameengine/canvas/button.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "gameengine/core/game_object.h"
#include "ui/widgets/widget.h"

namespace PirnEngine {

class IHotFixedUIBehavior : public HotfixedObject {
public:
    IHotFixedUIBehavior(const IHotFixedUIBehavior&) = delete;
    IHotFixedUIBehavior& operator=(const IHotFixedUIBehavior&) = delete;
    ~IHotFixedUIBehavior() override = default;

    // The bound widget's transform and object; null while unbound.
    ge::Transform* transform() const { return transform_.get(); }
    ge::GameObject* gameObject() const { return gameObject_.get(); }

    // The T of the child at the path; ge::NullReferenceException when no
    // child has the path, null when the child has no T.
    template <class T>
    T* FindChild(std::string_view componentName) const {
        ge::Transform* t = transform_.get();
        ge::Transform* child = t ? t->Find(componentName) : nullptr;
        if (!child)
            throw ge::NullReferenceException();
        return child->GetComponent<T>();
    }
    // ge::NullReferenceException "Component: {0} is not exists!" when target is null.
    static void CheckComponent(const void* target, std::string_view componentPath);
    // The child at the path below `root` (or below the bound widget);
    // the CheckComponent exception naming the path when there is none.
    static ge::Transform* NeedChild(ge::Transform* root, std::string_view componentPath);
    ge::Transform* NeedChild(std::string_view componentPath) const {
        return NeedChild(transform(), componentPath);
    }
    // The T of that child, failing the same way when it has none.
    template <class T>
    static T* NeedComponent(ge::Transform* root, std::string_view componentPath) {
        T* component = NeedChild(root, componentPath)->GetComponent<T>();
        CheckComponent(component, componentPath);
        return component;
    }
    template <class T>
    T* NeedComponent(std::string_view componentPath) const {
        return NeedComponent<T>(transform(), componentPath);
    }
    ge::Button* FindButton(std::string_view componentPath) const;
    ge::Text* FindText(std::string_view componentPath) const;
    // Adds the callback to the button's click listeners.
    ge::Button* AddButtonListener(std::string_view componentPath, ge::Action<> callback) const;
    // Removes every click listener of the button, then adds the callback.
    ge::Button* SetButtonListener(std::string_view componentPath, ge::Action<> callback) const;
    ge::Text* SetText(std::string_view componentPath, const std::string& text) const;

protected:
    IHotFixedUIBehavior() = default;

    ge::Handle<ge::Transform> transform_;
    ge::Handle<ge::GameObject> gameObject_;
};

class HotFixedBaseView : public IHotFixedUIBehavior {
public:
    HotFixedBaseView() = default;
    ~HotFixedBaseView() override = default;

    // A new T bound to the widget (both steps of construction).
    template <class T>
    static std::unique_ptr<T> Create(BaseWidget* widget) {
        static_assert(std::is_base_of_v<HotFixedBaseView, T>);
        auto view = std::make_unique<T>();
        view->BindWidget(widget);
        return view;
    }

    // ge::ArgumentNullException "Widget" for null; stores the widget, its
    // transform and object, then OnBindWidget().
    virtual void BindWidget(BaseWidget* widget);
    virtual void OnBindWidget() {}
    // The widget's Destroy() (the UI manager destroys it) when bound.
    virtual void Destroy();

    // The bound widget is active and enabled in the hierarchy.
    bool activeSelf() const;
    BaseWidget* ui() const { return m_widget.get(); }
    bool bound() const { return static_cast<bool>(m_widget); }

    void Show();
    void Show(const std::string& showAnim, float duration, int ease, float delay);
    void Show(const std::string& showAnim, float duration, ge::Action<> onCompleted, int ease,
              float delay);
    void Close(const std::string& closeAnim, float duration, ge::Action<> onCompleted, int ease,
               float delay);
    void Close();

protected:
    ge::Handle<BaseWidget> m_widget;
};

class HotFixedView : public HotFixedBaseView {
public:
    HotFixedView() = default;
    // Takes its callbacks off the widget it is bound to.
    ~HotFixedView() override;

    // ge::SystemException "Binding view is null or is not a Widget!" unless
    // the widget is a Widget. Sets its wake, enable and disable callbacks to
    // this view's (taking them off a widget bound before), then the base
    // binding.
    void BindWidget(BaseWidget* baseWidget) override;

    void DoAwake() { OnAwake(); }
    void DoEnable() { OnEnable(); }
    void DoDisable() { OnDisable(); }

protected:
    virtual void OnAwake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}

private:
    void Unhook();
};

class HotfixGroupView : public HotFixedBaseView {
public:
    HotfixGroupView() = default;
    ~HotfixGroupView() override = default;

    // Destroy() of every child view, then the group's own widget.
    void Destroy() override;

    // ge::ArgumentNullException "childComponentPath" for an empty path.
    template <class T>
    T* PreloadChildView(const std::string& childComponentPath, const std::string& tag) {
        if (childComponentPath.empty())
            throw ge::ArgumentNullException("childComponentPath");
        return InternalPreloadChildView<T>(childComponentPath, tag);
    }
    // Without a tag: the first child view whose class is exactly T, else a
    // new one. With a tag: the view stored under it (null when it is not a
    // T), else a new one.
    template <class T>
    T* GetChildView(const std::string& childComponentPath, const std::string& tag = {}) {
        if (childComponentPath.empty())
            throw ge::ArgumentNullException("childComponentPath");
        if (tag.empty()) {
            for (auto& [t, view] : children) {
                HotFixedBaseView& v = *view;
                if (typeid(v) == typeid(T))
                    return static_cast<T*>(view.get());
            }
            return InternalPreloadChildView<T>(childComponentPath, tag);
        }
        for (auto& [t, view] : children) {
            if (t == tag)
                return dynamic_cast<T*>(view.get());
        }
        return InternalPreloadChildView<T>(childComponentPath, tag);
    }

    // Child views by tag, in the order they were first stored.
    std::vector<std::pair<std::string, std::unique_ptr<HotFixedBaseView>>> children;

private:
    template <class T>
    T* InternalPreloadChildView(const std::string& childComponentPath, std::string tag) {
        static_assert(std::is_base_of_v<HotFixedBaseView, T>);
        BaseWidget* widget = FindChild<BaseWidget>(childComponentPath);
        if (!widget)
            throw ge::SystemException(
                ge::Format("Widget name: {0} is not found!", childComponentPath));
        widget->Init();
        auto view = std::make_unique<T>();
        view->BindWidget(widget);
        T* raw = view.get();
        if (tag.empty())
            tag = std::to_string(children.size());
        Store(std::move(tag), std::move(view));
        return raw;
    }
    void Store(std::string tag, std::unique_ptr<HotFixedBaseView> view);
};

}  // namespace PirnEngine
