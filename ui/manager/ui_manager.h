#pragma once
// UIManager: the runtime manager of the UI (registered as
// "PirnEngine.UIManager", a component on the engine's object, in the locator
// slot `uimanager`).
//
// Where widgets come from: the widget path list of the app configuration
// (InitUIWidgetPaths; ui/README.md gives the format) names each widget's
// template by resource path; UI packages add templates by object name
// (LoadUIPackage). One live instance per widget name is kept in the registry,
// which owns it: it is destroyed only by DestroyWidget, UnloadWidget,
// ClearAll and UnLoad. LoadNewWidget makes unregistered copies the caller
// owns.
//
// A new instance is made without waking (it is built under an inactive
// holder), initialised, deactivated, named after the widget, then placed by
// its type: Normal and Fixed under normalRoot, Modal and ModalNoMask under
// modalRoot, with its rect reset to fill its anchors (size delta 0, local
// position 0, scale 1); Window (or an unknown type) stays at the root of the
// active scene, as the template laid it out.
//
// Show and close by type, the modal lists (oldest first), the mask and the
// ten named animations: see ui/README.md. Safe forms kept on purpose:
// - unloading or destroying an open modal widget takes it out of the modal
//   lists and re-places the mask, and every modal operation drops entries
//   whose widget was destroyed by other means, so a close never reaches a
//   destroyed widget;
// - showing a modal widget that is already listed keeps one entry;
// - an animated show first finishes any tween still running on the content
//   (a close animation in progress closes the widget there), so a popup
//   reopened during its close animation ends up shown;
// - a cached-template load that fails or is stopped still tells the
//   completed listeners and reopens the input gate.
//
// Scene references are set in the scene on the engine's object; Load
// requires uiRoot, normalRoot, modalRoot and m_mainCamera
// (ge::NullReferenceException "UIRoot", "NormalRoot", "ModalRoot",
// "UIMainCamera"). The animations need `canvas` and the widget's m_content.
// Main thread only; the cached-template routine runs on this component.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/managers/i_ui_manager.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/event_system.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/routine.h"
#include "gameengine/render/camera.h"
#include "ui/manager/ui_mask.h"
#include "ui/manager/widget_animation.h"
#include "ui/widgets/base_widget.h"

namespace PirnEngine {

class UIManager final : public GUIBehavior, public IUIManager {
public:
    UIManager() = default;

    // ---- scene settings
    ge::Handle<ge::Transform> uiRoot;
    ge::Handle<ge::Transform> normalRoot;
    ge::Handle<ge::Transform> modalRoot;
    ge::Handle<UIMask> mask;
    ge::Handle<ge::Canvas> canvas;
    ge::Handle<ge::Camera> m_mainCamera;

    // ---- ILoadableObject (the arguments are not used)
    void Load(ge::Behaviour* rootBehavior, const Senders& senders) override;
    // ClearAll with no instance kept.
    void UnLoad() override;

    // ---- IUIManager
    void InitUIWidgetPaths() override;
    bool LoadUIPackage(const std::string& packagePath) override;
    bool LoadUIPackage(std::shared_ptr<AssetPackage> package) override;
    bool UnLoadUIPackage(const std::string& packagePath) override;

    using IUIManager::CloseWidget;
    using IUIManager::ShowWidget;
    void ShowWidget(BaseWidget* widget) override;
    void ShowWidget(BaseWidget* widget, const std::string& showAnim, float duration, int ease,
                    float delay, ge::Action<> onCompleted) override;
    void CloseWidget(BaseWidget* widget) override;
    void CloseWidget(BaseWidget* widget, const std::string& closeAnim, float duration, int ease,
                     float delay, ge::Action<> onCompleted) override;
    void CloseAllModalWidgets() override;
    void DestroyWidget(BaseWidget* widget) override;

    bool IsWidgetActive(const std::string& widgetName) override;
    BaseWidget* LoadWidget(const std::string& widgetName) override;
    ge::Routine LoadWidgetAsync(const std::string& widgetName) override;
    void LoadWidgetAsync(const std::string& widgetName, ge::Action<BaseWidget*> callback) override;
    void ShowWidget(const std::string& widgetName) override;
    void ShowWidgetAsync(const std::string& widgetName) override;
    void UnloadWidget(const std::string& widgetName) override;
    BaseWidget* LoadNewWidget(const std::string& widgetName) override;
    void ClearAll(const std::string& filter) override;

    void AddWidgetLoadListener(ge::Action<> action) override;
    void RemoveWidgetLoadListener(const ge::Action<>& action) override;
    void AddWidgetLoadCompletedListener(ge::Action<int> action) override;
    void RemoveWidgetLoadCompletedListener(const ge::Action<int>& action) override;
    void DoLoadWidgetAsync() override;
    void DoLoadWidgetAsyncCompleted() override;

    void ActiveInteractable() override;
    void UnActiveInteractable() override;

    ge::Camera* GetUICamera() override { return m_mainCamera.get(); }

    // ---- reading the state (tests, diagnostics)
    // The registered instance (alive or not), or null.
    BaseWidget* RegisteredWidget(const std::string& widgetName) const;
    bool IsRegistered(const std::string& widgetName) const {
        return widgets_.count(widgetName) > 0;
    }
    bool HasTemplate(const std::string& widgetName) const {
        return widgetLinks_.count(widgetName) > 0;
    }
    // The template path of the name, or empty.
    std::string WidgetPath(const std::string& widgetName) const;
    // Open Modal and ModalNoMask widgets, oldest first (destroyed ones read null).
    std::vector<BaseWidget*> modalWidgets() const;
    std::vector<BaseWidget*> modalNoMaskWidgets() const;
    int widgetShowingCount() const { return m_widgetShowingCount; }
    int interactableCount() const { return m_interactableCount; }
    ge::EventSystem* eventSystem() const { return m_eventSystem.get(); }
    bool IsAnimationRegistered(const std::string& name) const {
        return showActions_.count(name) > 0;
    }

protected:
    // Lets go of the cached templates while the runtime can still free them.
    void OnDestroy() override { widgetLinks_.clear(); }

private:
    struct Template {
        // Keeps a template from a package alive while it is cached.
        std::shared_ptr<ge::GameObject> holder;
        ge::Handle<BaseWidget> widget;
    };

    void RegisterWidgetAnimation(const std::string& name, WidgetAnimationDelegate action);
    const WidgetAnimationDelegate& FindAnimation(const std::string& name) const;

    // The template at the widget's path, or an empty one.
    Template LoadTemplateFromPath(const std::string& widgetName) const;
    // Copies the template and prepares the copy (see the header comment).
    // Registered: a live registered instance of the name is a
    // ge::DuplicateKeyException, checked before anything is made.
    BaseWidget* Instantiate(const std::string& widgetName, const Template& templ, bool registered);

    ge::Routine DoLoadWidgetRoutine(std::string widgetName);
    ge::Routine DoLoadCachedWidget(std::string widgetName, Template templ,
                                   ge::Action<BaseWidget*> callback);

    void DropDeadModalEntries();
    // Takes the widget out of the modal lists; re-places or hides the mask
    // when it was an open Modal widget.
    void ForgetModal(BaseWidget* widget);
    void UpdateMask();

    // ---- the named animations
    void OnShowScaleFromZero(BaseWidget* widget, float duration, float delay, int ease,
                             ge::Action<> onCompleted);
    void OnShowMoveFromUpper(BaseWidget* widget, float duration, float delay, int ease,
                             ge::Action<> onCompleted);
    void OnShowMoveFromBottom(BaseWidget* widget, float duration, float delay, int ease,
                              ge::Action<> onCompleted);
    void OnShowMoveFromLeft(BaseWidget* widget, float duration, float delay, int ease,
                            ge::Action<> onCompleted);
    void OnShowMoveFromRight(BaseWidget* widget, float duration, float delay, int ease,
                             ge::Action<> onCompleted);
    void OnCloseScaleToZero(BaseWidget* widget, float duration, float delay, int ease,
                            ge::Action<> onCompleted);
    void OnCloseMoveToUpper(BaseWidget* widget, float duration, float delay, int ease,
                            ge::Action<> onCompleted);
    void OnCloseMoveToBottom(BaseWidget* widget, float duration, float delay, int ease,
                             ge::Action<> onCompleted);
    void OnCloseMoveToLeft(BaseWidget* widget, float duration, float delay, int ease,
                           ge::Action<> onCompleted);
    void OnCloseMoveToRight(BaseWidget* widget, float duration, float delay, int ease,
                            ge::Action<> onCompleted);
    void ShowByMoving(BaseWidget* widget, int edge, float duration, float delay, int ease,
                      ge::Action<> onCompleted);
    void CloseByMoving(BaseWidget* widget, int edge, float duration, float delay, int ease,
                       ge::Action<> onCompleted);
    // The content's local coordinate on the edge's axis when it is off screen.
    float OffScreen(ge::RectTransform* content, int edge) const;
    ge::RectTransform* ContentOf(BaseWidget* widget, const char* animation) const;

    int m_widgetShowingCount = 0;
    ge::Event<> OnLoadWidgetAsync;
    ge::Event<int> OnLoadWidgetAsyncCompleted;
    std::map<std::string, ge::Handle<BaseWidget>> widgets_;
    std::map<std::string, Template> widgetLinks_;
    std::map<std::string, std::string> widgetPathLinks_;
    std::map<std::string, WidgetAnimationDelegate> showActions_;
    std::vector<ge::Handle<BaseWidget>> modalWidgets_;
    std::vector<ge::Handle<BaseWidget>> modalNoMaskWidgets_;
    ge::Handle<ge::EventSystem> m_eventSystem;
    int m_interactableCount = 0;
};

}  // namespace PirnEngine
