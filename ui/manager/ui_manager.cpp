/*
 * Turns widget names into instances and controls how they appear. A name resolves through the
 * registered instances, then the package templates, then the configured resource paths; a new copy
 * is set up inactive, put under the root for its type, and shown or closed by rules that depend on
 * that type. Load must run before the built-in animations can be used, and InitUIWidgetPaths
 * before a name can resolve by path. The two modal lists decide what the mask does, and a counter
 * switches the event system off while a package template is being loaded asynchronously. Widgets
 * are held through handles that read as null once the object is destroyed, so code tests them
 * again after calls that may destroy something.
 */
#include "ui/manager/ui_manager.h"

#include <algorithm>
#include <exception>

#include <pugixml.hpp>

#include "framework/log/log_util.h"
#include "framework/managers/i_res_manager.h"
#include "framework/meta/app_meta.h"
#include "framework/packages/asset_package.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/format.h"
#include "gameengine/core/log.h"
#include "gameengine/core/xml.h"
#include "gameengine/tween/shortcuts.h"

namespace PirnEngine {

// Load refuses to go on without the three roots and the camera. The mask and the canvas may stay
// unset: uses of the mask test for null, and a missing canvas throws when an animation first needs
// it.
GE_REGISTER(UIManager, "PirnEngine.UIManager")
    .Implements("PirnEngine.GUIBehavior")
    .Implements("PirnEngine.IUIManager")
    .Field("uiRoot", &UIManager::uiRoot)
    .Field("normalRoot", &UIManager::normalRoot)
    .Field("modalRoot", &UIManager::modalRoot)
    .Field("mask", &UIManager::mask)
    .Field("canvas", &UIManager::canvas)
    .Field("m_mainCamera", &UIManager::m_mainCamera);

namespace {

constexpr const char* kNotLoaded = "Widget named: {0} is not loaded!";

[[noreturn]] void ThrowNotLoaded(const std::string& name) {
    throw ge::SystemException(ge::Format(kNotLoaded, name));
}

// Gives the public show, close and destroy calls one way to treat a bad pointer: they log and
// return instead of throwing. The call name goes into the log line so that the caller can be told
// apart.
bool Live(const BaseWidget* widget, const char* call) {
    if (widget && widget->alive())
        return true;
    ge::Log::Error(std::string("UIManager.") + call + ": the widget is null or destroyed");
    return false;
}

// The first enabled event system of the open scenes, the active scene first.
ge::EventSystem* FindEventSystem(ge::Runtime& rt) {
    // Inactive children are searched too, so the activeInHierarchy test decides. The component's
    // own enabled flag is not read, which means an event system switched off by the input gate is
    // still found and Load does not create a second one.
    for (ge::Scene* scene : {&rt.activeScene(), &rt.dontDestroyScene()}) {
        for (ge::GameObject* root : scene->GetRootGameObjects()) {
            for (ge::EventSystem* es : root->GetComponentsInChildren<ge::EventSystem>(true)) {
                if (es->gameObject()->activeInHierarchy())
                    return es;
            }
        }
    }
    return nullptr;
}

// Erases at most one entry, which is enough because ShowWidget never lists a widget twice. The
// comparison is by live pointer, so a widget has to be removed before it is destroyed; afterwards
// its handle reads null and no longer matches.
bool Remove(std::vector<ge::Handle<BaseWidget>>& list, const BaseWidget* widget) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == widget) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

bool Contains(const std::vector<ge::Handle<BaseWidget>>& list, const BaseWidget* widget) {
    return std::any_of(list.begin(), list.end(),
                       [widget](const ge::Handle<BaseWidget>& h) { return h.get() == widget; });
}

// The rect transform when the widget has one, else its transform.
ge::Transform* SiblingNode(BaseWidget* widget) {
    if (ge::RectTransform* rt = widget->GetRectTransform())
        return rt;
    return widget->transform();
}

std::vector<BaseWidget*> Pointers(const std::vector<ge::Handle<BaseWidget>>& list) {
    std::vector<BaseWidget*> out;
    out.reserve(list.size());
    for (const auto& h : list)
        out.push_back(h.get());
    return out;
}

// Tells the completed listeners and reopens the input gate when a
// cached-template load ends in any way: done, failed or stopped.
class LoadGuard {
public:
    explicit LoadGuard(UIManager* manager) : manager_(manager) {}
    LoadGuard(const LoadGuard&) = delete;
    LoadGuard& operator=(const LoadGuard&) = delete;
    ~LoadGuard() {
        if (done_ || !manager_)
            return;
        // An exception leaving a destructor would end the program, so a failing listener is logged
        // here. Finish has no such catch and lets the exception reach the routine.
        try {
            manager_->DoLoadWidgetAsyncCompleted();
        } catch (const std::exception& e) {
            ge::Log::Error(std::string("UIManager: a widget load listener failed: ") + e.what());
        }
    }
    void Finish() {
        // Set before the listeners run: if one throws, the destructor must not lower the load
        // count and reopen the gate a second time.
        done_ = true;
        if (manager_)
            manager_->DoLoadWidgetAsyncCompleted();
    }

private:
    ge::Handle<UIManager> manager_;
    bool done_ = false;
};

}  // namespace

// ---- loading

void UIManager::Load(ge::Behaviour*, const Senders&) {
    // The checks come before any state is changed, so a failed Load leaves neither a camera nor
    // animations behind.
    if (!uiRoot)
        throw ge::NullReferenceException("UIRoot");
    if (!normalRoot)
        throw ge::NullReferenceException("NormalRoot");
    if (!modalRoot)
        throw ge::NullReferenceException("ModalRoot");
    if (!m_mainCamera)
        throw ge::NullReferenceException("UIMainCamera");
    GUIBehavior::m_internalMainUICamera = m_mainCamera;

    ge::EventSystem* es = FindEventSystem(runtime());
    if (!es) {
        ge::GameObject* go = ge::GameObject::Create(runtime().activeScene(), "EventSystem");
        es = go->AddComponent<ge::EventSystem>();
    }
    m_eventSystem = es;

    // Registration overwrites by name, so a repeated Load simply binds the same ten names again.
    // An animation of one's own under a built-in name must therefore be registered after Load.
    RegisterWidgetAnimation(WidgetAnimationType::ANIMATION_SHOW_SCALED_FROM_ZERO,
                            GE_BIND(this, UIManager::OnShowScaleFromZero));
    RegisterWidgetAnimation(WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_UPPER,
                            GE_BIND(this, UIManager::OnShowMoveFromUpper));
    RegisterWidgetAnimation(WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_BOTTOM,
                            GE_BIND(this, UIManager::OnShowMoveFromBottom));
    RegisterWidgetAnimation(WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_LEFT,
                            GE_BIND(this, UIManager::OnShowMoveFromLeft));
    RegisterWidgetAnimation(WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_RIGHT,
                            GE_BIND(this, UIManager::OnShowMoveFromRight));
    RegisterWidgetAnimation(WidgetAnimationType::ANIMATION_CLOSE_SCALED_TO_ZERO,
                            GE_BIND(this, UIManager::OnCloseScaleToZero));
    RegisterWidgetAnimation(WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER,
                            GE_BIND(this, UIManager::OnCloseMoveToUpper));
    RegisterWidgetAnimation(WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_BOTTOM,
                            GE_BIND(this, UIManager::OnCloseMoveToBottom));
    RegisterWidgetAnimation(WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_LEFT,
                            GE_BIND(this, UIManager::OnCloseMoveToLeft));
    RegisterWidgetAnimation(WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_RIGHT,
                            GE_BIND(this, UIManager::OnCloseMoveToRight));
}

// Destroys the registered widgets and forgets the package templates, but keeps the configured
// paths and the animations. Copies made by LoadNewWidget are not in widgets_ and are not destroyed
// here.
void UIManager::UnLoad() {
    std::vector<ge::Handle<BaseWidget>> doomed;
    // The handles are copied first because destroying a widget can run code that changes widgets_.
    // Each is tested again below, since destroying one widget may already have taken a nested one
    // with it.
    for (auto& [name, widget] : widgets_)
        doomed.push_back(widget);
    for (auto& widget : doomed) {
        if (widget)
            ge::DestroyImmediate(widget->gameObject());
    }
    // The tables are emptied before the unused assets are unloaded, so that the templates no
    // longer hold on to their prefabs.
    widgetLinks_.clear();
    widgets_.clear();
    DropDeadModalEntries();
    ge::Resources::UnloadUnusedAssets();
}

// Meant to run once per configuration: the map is not cleared first, so reading the same prefab
// names again throws on the first one. Names read before a duplicate stay in the map.
void UIManager::InitUIWidgetPaths() {
    std::shared_ptr<AppMeta> meta = appMeta();
    std::shared_ptr<ge::TextAsset> text = meta ? meta->LoadWidgetTextMeta() : nullptr;
    if (!text)
        throw ge::SystemException("Widget: config is not exists!");
    // The document owns the tree and the nodes are mere handles into it, so it has to outlive the
    // loop.
    pugi::xml_document doc;
    for (pugi::xml_node child : ge::ParseXml(doc, text->text(), text->name()).children()) {
        if (std::string_view(child.name()) != "prefab")
            continue;
        // A missing attribute reads as an empty string in pugixml, so a prefab without a name is
        // stored under the empty name and a second one counts as a duplicate.
        std::string name = child.attribute("name").value();
        if (widgetPathLinks_.count(name))
            throw ge::DuplicateKeyException(name);
        widgetPathLinks_.emplace(std::move(name), child.attribute("path").value());
    }
}

bool UIManager::LoadUIPackage(const std::string& packagePath) {
    IResManager* r = res();
    if (!r)
        throw ge::NullReferenceException("res");
    return LoadUIPackage(r->LoadAssetPackage(packagePath));
}

// False means there was no package or it held no objects. True does not promise a widget: objects
// without a BaseWidget are passed over.
bool UIManager::LoadUIPackage(std::shared_ptr<AssetPackage> package) {
    if (!package)
        return false;
    std::vector<std::shared_ptr<ge::GameObject>> objects = package->LoadAllAssets<ge::GameObject>();
    if (objects.empty())
        return false;
    for (std::shared_ptr<ge::GameObject>& go : objects) {
        if (!go)
            continue;
        // Keyed by the prefab's object name, and assignment replaces, so the package loaded last
        // wins when two carry the same name. Instances already made are not affected.
        if (BaseWidget* widget = go->GetComponent<BaseWidget>())
            widgetLinks_[go->name()] = Template{go, widget};
    }
    return true;
}

// The package is obtained through the same call that loads it. widgetLinks_ is left alone, so the
// names it supplied keep their entries until UnLoad or ClearAll.
bool UIManager::UnLoadUIPackage(const std::string& packagePath) {
    IResManager* r = res();
    if (!r)
        throw ge::NullReferenceException("res");
    std::shared_ptr<AssetPackage> package = r->LoadAssetPackage(packagePath);
    if (!package)
        throw ge::SystemException(
            ge::Format("AssetPackage named: {0} is not exists!", packagePath));
    package->Unload(false);
    return true;
}

// Reports failure through an empty widget instead of an exception, whether the name has no path,
// the resource is missing or the prefab carries no BaseWidget. The result is not cached, so each
// call asks Resources again.
UIManager::Template UIManager::LoadTemplateFromPath(const std::string& widgetName) const {
    auto path = widgetPathLinks_.find(widgetName);
    if (path == widgetPathLinks_.end())
        return {};
    std::shared_ptr<ge::GameObject> go = ge::Resources::Load<ge::GameObject>(path->second);
    return Template{go, go ? go->GetComponent<BaseWidget>() : nullptr};
}

// Makes one inactive copy of a template, initialises it and puts it under the root for its type.
// With registered set, the copy becomes the single instance for its name: a live one already there
// throws, while a dead entry is replaced. On failure nothing of the copy remains.
BaseWidget* UIManager::Instantiate(const std::string& widgetName, const Template& templ,
                                   bool registered) {
    BaseWidget* source = templ.widget.get();
    if (!source)
        throw ge::ArgumentException("The Object you want to instantiate is null.");
    if (registered) {
        auto it = widgets_.find(widgetName);
        if (it != widgets_.end() && it->second)
            throw ge::DuplicateKeyException(widgetName);
    }
    // Built under an inactive holder so that nothing of the copy wakes
    // before its first show.
    ge::GameObject* holder =
        ge::GameObject::Create(runtime().activeScene(), "UIManager.Instantiate");
    holder->SetActive(false);
    BaseWidget* widget = nullptr;
    try {
        widget = ge::Instantiate<BaseWidget>(source, holder->transform(), false);
        if (!widget)
            throw ge::ArgumentException("The Object you want to instantiate is null.");
        // Registered before Init, so code that runs during Init can already find the widget by its
        // name.
        if (registered)
            widgets_[widgetName] = widget;
        widget->Init();
        ge::GameObject* go = widget->gameObject();
        // Must come before the move out of the holder. Once the parent is no longer inactive, the
        // copy's own flag is all that keeps it asleep.
        go->SetActive(false);
        go->SetName(widgetName);
        ge::Transform* parent = nullptr;
        switch (widget->widgetType()) {
            case WidgetType::Normal:
            case WidgetType::Fixed:
                parent = normalRoot.get();
                break;
            case WidgetType::Modal:
            case WidgetType::ModalNoMask:
                parent = modalRoot.get();
                break;
            default:
                break;
        }
        // Done for a null parent too: types without a root, such as Window, still have to leave
        // the holder, which is destroyed below together with whatever it contains.
        widget->transform()->SetParent(parent, false);
        if (parent) {
            if (ge::RectTransform* rect = widget->GetRectTransform())
                rect->SetSizeDelta({0, 0});
            widget->transform()->SetLocalPosition({0, 0, 0});
            widget->transform()->SetLocalScale({1, 1, 1});
        }
    } catch (...) {
        // Init may have changed the table, so the entry is erased only if it still refers to this
        // copy.
        if (registered && widget) {
            auto it = widgets_.find(widgetName);
            if (it != widgets_.end() && it->second.Is(widget))
                widgets_.erase(it);
        }
        // The copy is destroyed separately because it may already have left the holder when the
        // exception came.
        if (widget && widget->alive())
            ge::DestroyImmediate(widget->gameObject());
        ge::DestroyImmediate(holder);
        throw;
    }
    ge::DestroyImmediate(holder);
    return widget;
}

// The first table that knows the name decides. A registered instance or a package template that
// has since died throws, without a try at the next source; the configured path is used only for
// names found in neither table.
BaseWidget* UIManager::LoadWidget(const std::string& widgetName) {
    if (auto it = widgets_.find(widgetName); it != widgets_.end()) {
        if (BaseWidget* w = it->second.get())
            return w;
        ThrowNotLoaded(widgetName);
    }
    if (auto it = widgetLinks_.find(widgetName); it != widgetLinks_.end()) {
        if (it->second.widget)
            return Instantiate(widgetName, it->second, true);
        ThrowNotLoaded(widgetName);
    }
    Template templ = LoadTemplateFromPath(widgetName);
    if (!templ.widget)
        ThrowNotLoaded(widgetName);
    return Instantiate(widgetName, templ, true);
}

// Makes a further copy that is not registered, so a name can have several instances and the caller
// must keep the pointer. Unlike LoadWidget, a dead package template falls through to the
// configured path.
BaseWidget* UIManager::LoadNewWidget(const std::string& widgetName) {
    if (auto it = widgetLinks_.find(widgetName); it != widgetLinks_.end() && it->second.widget)
        return Instantiate(widgetName, it->second, false);
    Template templ = LoadTemplateFromPath(widgetName);
    if (!templ.widget)
        ThrowNotLoaded(widgetName);
    return Instantiate(widgetName, templ, false);
}

ge::Routine UIManager::LoadWidgetAsync(const std::string& widgetName) {
    // The routine keeps its own copy of the name: the caller's string may be
    // gone before the routine first runs.
    return DoLoadWidgetRoutine(widgetName);
}

// Loads by configured path only: package templates are not consulted, and a name without a path
// ends the routine quietly. A resource that is missing or has no widget makes Instantiate throw.
ge::Routine UIManager::DoLoadWidgetRoutine(std::string widgetName) {
    if (widgets_.count(widgetName)) {
        ge::Log::Warning("widget loaded : " + widgetName);
        co_return;
    }
    ge::Log::Info(widgetName);
    auto path = widgetPathLinks_.find(widgetName);
    if (path == widgetPathLinks_.end())
        co_return;
    // The manager can be destroyed while the resource loads, so after the wait it is reached
    // through this handle and not through this.
    ge::Handle<UIManager> self(this);
    auto request = ge::Resources::LoadAsync<ge::GameObject>(path->second);
    co_await request;
    if (!self)
        co_return;
    std::shared_ptr<ge::GameObject> go = request->asset;
    self->Instantiate(widgetName, Template{go, go ? go->GetComponent<BaseWidget>() : nullptr},
                      true);
}

// Only the package branch takes a frame. For a registered name or a configured path the callback
// runs before this call returns, so callers must not count on a delay. For a registered name whose
// widget has died the callback receives null.
void UIManager::LoadWidgetAsync(const std::string& widgetName, ge::Action<BaseWidget*> callback) {
    if (auto it = widgets_.find(widgetName); it != widgets_.end()) {
        if (callback)
            callback(it->second.get());
        return;
    }
    if (auto it = widgetLinks_.find(widgetName); it != widgetLinks_.end()) {
        StartCoroutine(DoLoadCachedWidget(widgetName, it->second, std::move(callback)));
        return;
    }
    Template templ = LoadTemplateFromPath(widgetName);
    if (!templ.widget)
        ThrowNotLoaded(widgetName);
    BaseWidget* widget = Instantiate(widgetName, templ, true);
    if (callback)
        callback(widget);
}

// Takes the name and the template by value, since the routine outlives the call and widgetLinks_
// may be cleared meanwhile.
ge::Routine UIManager::DoLoadCachedWidget(std::string widgetName, Template templ,
                                          ge::Action<BaseWidget*> callback) {
    DoLoadWidgetAsync();
    // Created once the count is raised and the gate closed, so that a throw from Instantiate or
    // the callback, or a stop during the wait, undoes both.
    LoadGuard guard(this);
    // The name is registered before the wait, so a second request during that frame finds the
    // instance and does not build another. Held by handle because the widget may be destroyed
    // before the next frame; the callback then gets null.
    ge::Handle<BaseWidget> instance = Instantiate(widgetName, templ, true);
    co_await ge::NextFrame{};
    // The callback comes before Finish, so input stays blocked while it shows or fills the widget.
    if (callback)
        callback(instance.get());
    guard.Finish();
}

void UIManager::ShowWidget(const std::string& widgetName) {
    ShowWidget(LoadWidget(widgetName));
}

void UIManager::ShowWidgetAsync(const std::string& widgetName) {
    // The callback may run a frame later, when the manager or the widget may be gone, hence the
    // handle and the tests.
    ge::Handle<UIManager> self(this);
    LoadWidgetAsync(widgetName, ge::Action<BaseWidget*>([self](BaseWidget* widget) {
                        if (self && widget && widget->alive())
                            self->ShowWidget(widget);
                    }));
}

bool UIManager::IsWidgetActive(const std::string& widgetName) {
    auto it = widgets_.find(widgetName);
    return it != widgets_.end() && it->second && it->second->gameObject()->activeSelf();
}

void UIManager::UnloadWidget(const std::string& widgetName) {
    auto it = widgets_.find(widgetName);
    if (it == widgets_.end())
        return;
    // Copied because the erase invalidates the iterator. Erasing first also frees the name at
    // once, so it can be loaded again without waiting for the object to go.
    ge::Handle<BaseWidget> widget = it->second;
    widgets_.erase(it);
    if (widget) {
        ForgetModal(widget.get());
        ge::Destroy(widget->gameObject());
    }
}

void UIManager::DestroyWidget(BaseWidget* widget) {
    if (!Live(widget, "DestroyWidget"))
        return;
    ge::Handle<BaseWidget> handle(widget);
    // An active widget goes through the normal close first, so that its close logic runs. That
    // logic may destroy the widget itself, which is what the handle is tested for afterwards.
    if (widget->gameObject()->activeSelf())
        CloseWidget(widget);
    if (!handle)
        return;
    ForgetModal(widget);
    widgets_.erase(widget->gameObject()->name());
    ge::DestroyImmediate(widget->gameObject());
}

// Destroys the live registered widgets except one whose object name equals filter, and drops all
// package templates.
void UIManager::ClearAll(const std::string& filter) {
    std::vector<ge::Handle<BaseWidget>> doomed;
    for (auto& [name, widget] : widgets_) {
        if (widget && widget->gameObject()->name() != filter)
            doomed.push_back(widget);
    }
    bool modalClosed = false;
    for (auto& widget : doomed) {
        // Remove stands on the left of the || on purpose: the other way round it would be skipped
        // after the first hit, and later modals would stay listed. This loop also runs before the
        // destruction, while the pointers can still be compared.
        modalClosed = Remove(modalWidgets_, widget.get()) || modalClosed;
        Remove(modalNoMaskWidgets_, widget.get());
    }
    for (auto& widget : doomed) {
        if (widget)
            ge::DestroyImmediate(widget->gameObject());
    }
    widgetLinks_.clear();
    widgets_.clear();
    if (modalClosed)
        UpdateMask();
    ge::Resources::UnloadUnusedAssets();
}

// ---- listeners and the input gate

void UIManager::AddWidgetLoadListener(ge::Action<> action) {
    OnLoadWidgetAsync.Add(std::move(action));
}

void UIManager::RemoveWidgetLoadListener(const ge::Action<>& action) {
    OnLoadWidgetAsync.Remove(action);
}

void UIManager::AddWidgetLoadCompletedListener(ge::Action<int> action) {
    OnLoadWidgetAsyncCompleted.Add(std::move(action));
}

void UIManager::RemoveWidgetLoadCompletedListener(const ge::Action<int>& action) {
    OnLoadWidgetAsyncCompleted.Remove(action);
}

// Every call needs one matching DoLoadWidgetAsyncCompleted, which LoadGuard provides for the
// cached load.
void UIManager::DoLoadWidgetAsync() {
    ++m_widgetShowingCount;
    OnLoadWidgetAsync.Invoke();
    UnActiveInteractable();
}

void UIManager::DoLoadWidgetAsyncCompleted() {
    --m_widgetShowingCount;
    // Listeners receive the number of loads still running. With two under way, the first to end
    // passes 1 and the second 0, so 0 tells them that loading is over.
    OnLoadWidgetAsyncCompleted.Invoke(m_widgetShowingCount);
    ActiveInteractable();
}

// Tests before it counts up, whereas UnActiveInteractable counts down before it tests. With the
// count at 0, one load lowers it to -1 and disables the event system; its end sees -1, enables the
// system again and returns to 0.
void UIManager::ActiveInteractable() {
    ge::EventSystem* es = m_eventSystem.get();
    if (m_interactableCount <= 0 && es && !es->enabled())
        es->SetEnabled(true);
    ++m_interactableCount;
}

void UIManager::UnActiveInteractable() {
    --m_interactableCount;
    ge::EventSystem* es = m_eventSystem.get();
    if (m_interactableCount <= 0 && es && es->enabled())
        es->SetEnabled(false);
}

// ---- show and close by type

void UIManager::DropDeadModalEntries() {
    auto dead = [](const ge::Handle<BaseWidget>& h) { return !h; };
    std::erase_if(modalWidgets_, dead);
    std::erase_if(modalNoMaskWidgets_, dead);
}

void UIManager::UpdateMask() {
    UIMask* m = mask.get();
    if (!m)
        return;
    if (!modalWidgets_.empty())
        m->DoShowMask(modalWidgets_.front().get());
    else
        m->DoHideMask();
}

// For widgets about to be destroyed: takes them off the modal lists without running their close
// logic. The mask is touched only if a masked modal was listed.
void UIManager::ForgetModal(BaseWidget* widget) {
    Remove(modalNoMaskWidgets_, widget);
    if (Remove(modalWidgets_, widget)) {
        DropDeadModalEntries();
        UpdateMask();
    }
}

// Places the widget by its type and then shows it. Normal and Window move to the end of their
// siblings, Fixed keeps its place, and the modal types are listed and put under the modal root.
void UIManager::ShowWidget(BaseWidget* widget) {
    if (!Live(widget, "ShowWidget"))
        return;
    switch (widget->widgetType()) {
        case WidgetType::Normal:
        case WidgetType::Window:
            widget->transform()->SetAsLastSibling();
            break;
        case WidgetType::Fixed:
            break;
        case WidgetType::Modal:
        case WidgetType::ModalNoMask: {
            const bool masked = widget->widgetType() == WidgetType::Modal;
            auto& list = masked ? modalWidgets_ : modalNoMaskWidgets_;
            DropDeadModalEntries();
            // A modal shown again while open keeps its single entry, so that one close is enough
            // to take it off the list.
            if (!Contains(list, widget))
                list.emplace_back(widget);
            widget->transform()->SetParent(modalRoot.get(), false);
            widget->transform()->SetAsLastSibling();
            if (masked) {
                if (UIMask* m = mask.get())
                    m->DoShowMask(widget);
            }
            break;
        }
        default:
            break;
    }
    // Comes last, so the widget's own show code runs with its parent, its order and the mask
    // already settled. It may destroy the widget, which the animated overload checks for.
    widget->InternalShow();
}

void UIManager::CloseWidget(BaseWidget* widget) {
    if (!Live(widget, "CloseWidget"))
        return;
    switch (widget->widgetType()) {
        case WidgetType::Normal:
        case WidgetType::Fixed:
            widget->InternalClose();
            break;
        case WidgetType::Window:
            widget->transform()->SetAsLastSibling();
            widget->InternalClose();
            break;
        case WidgetType::Modal:
            DropDeadModalEntries();
            if (!modalWidgets_.empty()) {
                // A masked modal is closed only while listed, so a second close does not run
                // InternalClose again. It leaves the list first, so a close called from within
                // InternalClose finds it gone.
                if (!Remove(modalWidgets_, widget))
                    return;
                widget->InternalClose();
                SiblingNode(widget)->SetAsFirstSibling();
            }
            UpdateMask();
            break;
        case WidgetType::ModalNoMask:
            DropDeadModalEntries();
            if (Remove(modalNoMaskWidgets_, widget)) {
                widget->InternalClose();
                SiblingNode(widget)->SetAsFirstSibling();
            }
            break;
        default:
            LogUtil::LogError("不支持的关闭方法！");
            break;
    }
}

void UIManager::CloseAllModalWidgets() {
    DropDeadModalEntries();
    // Reads the list afresh each round and removes the entry before closing it, so the loop
    // advances even if InternalClose closes other modals, and a masked modal opened meanwhile is
    // closed as well. Modals without a mask stay open.
    while (!modalWidgets_.empty()) {
        ge::Handle<BaseWidget> widget = modalWidgets_.front();
        modalWidgets_.erase(modalWidgets_.begin());
        if (widget)
            widget->InternalClose();
    }
    if (UIMask* m = mask.get())
        m->DoHideMask();
}

// ---- the named animations

void UIManager::RegisterWidgetAnimation(const std::string& name, WidgetAnimationDelegate action) {
    showActions_[name] = std::move(action);
}

const WidgetAnimationDelegate& UIManager::FindAnimation(const std::string& name) const {
    auto it = showActions_.find(name);
    if (it == showActions_.end())
        throw ge::SystemException(
            ge::Format("UIManager : UI Animation Action: {0} is not registered!", name));
    return it->second;
}

void UIManager::ShowWidget(BaseWidget* widget, const std::string& showAnim, float duration,
                           int ease, float delay, ge::Action<> onCompleted) {
    if (!Live(widget, "ShowWidget"))
        return;
    // A close animation still running ends here (closing the widget), so the
    // show below is the last word.
    if (ge::RectTransform* content = widget->GetContent())
        ge::Tween::CompleteTweensOf(content, true);
    ShowWidget(widget);
    // The plain show runs the widget's own code, which may have destroyed it.
    if (!widget->alive())
        return;
    // Copied, so the running animation does not depend on its map entry if that is registered
    // anew. An unknown name throws at this point, with the widget already shown.
    WidgetAnimationDelegate animation = FindAnimation(showAnim);
    // The delegate takes delay before ease, the reverse of this method's parameters. Swapping them
    // can go unnoticed because int and float convert: ease 3 and delay 0.5 would arrive as delay 3
    // and ease 0.
    animation(widget, duration, delay, ease, std::move(onCompleted));
}

// Only starts the animation. The widget stays active, and a modal stays listed with its mask,
// until the animation's completion calls the plain CloseWidget; an animation registered for
// closing has to make that call itself.
void UIManager::CloseWidget(BaseWidget* widget, const std::string& closeAnim, float duration,
                            int ease, float delay, ge::Action<> onCompleted) {
    if (!Live(widget, "CloseWidget"))
        return;
    WidgetAnimationDelegate animation = FindAnimation(closeAnim);
    animation(widget, duration, delay, ease, std::move(onCompleted));
}

// Checks what the built-in animations need before they change anything. The canvas is required
// even for scaling, which does not measure it.
ge::RectTransform* UIManager::ContentOf(BaseWidget* widget, const char* animation) const {
    ge::RectTransform* content = widget ? widget->GetContent() : nullptr;
    if (!content)
        throw ge::NullReferenceException(std::string(animation) + ": the widget has no m_content");
    if (!canvas)
        throw ge::NullReferenceException(std::string(animation) + ": the UI manager has no canvas");
    return content;
}

// Gives the local coordinate at which the content lies just past an edge: 0 top, 1 bottom, 2 left,
// otherwise right. For a canvas 1080 high and content 400 high the top value is 740; content
// centred there spans 540 to 940 and so begins where the canvas ends. This assumes a centred pivot
// and a parent origin in the middle of the canvas.
float UIManager::OffScreen(ge::RectTransform* content, int edge) const {
    const ge::Rect screen = canvas->rectTransform()->rect();
    const ge::Rect own = content->rect();
    switch (edge) {
        case 0:
            return 0.5f * (own.height + screen.height);
        case 1:
            return -0.5f * (own.height + screen.height);
        case 2:
            return -0.5f * (own.width + screen.width);
        default:
            return 0.5f * (own.width + screen.width);
    }
}

void UIManager::OnShowScaleFromZero(BaseWidget* widget, float duration, float delay, int ease,
                                    ge::Action<> onCompleted) {
    ge::RectTransform* content =
        ContentOf(widget, WidgetAnimationType::ANIMATION_SHOW_SCALED_FROM_ZERO);
    // Set at once and not by the tween, so the content is not seen at full size during the delay.
    content->SetLocalScale({0, 0, 0});
    ge::DOScale(content, ge::Vector3::one(), duration)
        .SetDelay(delay)
        .SetEase(ease)
        .OnComplete([onCompleted] {
            if (onCompleted)
                onCompleted();
        });
}

void UIManager::OnCloseScaleToZero(BaseWidget* widget, float duration, float delay, int ease,
                                   ge::Action<> onCompleted) {
    ge::RectTransform* content =
        ContentOf(widget, WidgetAnimationType::ANIMATION_CLOSE_SCALED_TO_ZERO);
    content->SetLocalScale({1, 1, 1});
    ge::Handle<UIManager> self(this);
    ge::Handle<BaseWidget> target(widget);
    ge::Handle<ge::RectTransform> moved(content);
    ge::DOScale(content, ge::Vector3::zero(), duration)
        .SetDelay(delay)
        .SetEase(ease)
        .OnComplete([self, target, moved, onCompleted] {
            // Closed before the scale is restored, so the content does not flash up at full size.
            // The restore is needed because a later show without a scale animation would otherwise
            // leave it at zero.
            if (self && target)
                self->CloseWidget(target.get());
            if (moved)
                moved->SetLocalScale({1, 1, 1});
            // Runs even if the manager or the widget has gone, so a caller waiting for the end is
            // still told.
            if (onCompleted)
                onCompleted();
        });
}

// Slides the content from beyond an edge to where it rests now. The edge must be 0 to 3, as it
// indexes kNames; below 2 the movement is vertical.
void UIManager::ShowByMoving(BaseWidget* widget, int edge, float duration, float delay, int ease,
                             ge::Action<> onCompleted) {
    static const char* const kNames[] = {WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_UPPER,
                                         WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_BOTTOM,
                                         WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_LEFT,
                                         WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_RIGHT};
    ge::RectTransform* content = ContentOf(widget, kNames[edge]);
    // A tween still running would leave the content somewhere on its way, and that point would be
    // taken for the resting position below. Completing it first puts the content at its end.
    ge::Tween::CompleteTweensOf(content, true);
    const ge::Vector3 rest = content->localPosition();
    const bool vertical = edge < 2;
    ge::Tween tween = vertical ? ge::DOLocalMoveY(content, rest.y, duration)
                               : ge::DOLocalMoveX(content, rest.x, duration);
    tween.SetDelay(delay).SetEase(ease).OnComplete([onCompleted] {
        if (onCompleted)
            onCompleted();
    });
    const float off = OffScreen(content, edge);
    // Moved after the tween was given its target, and in the same call, so no frame shows the
    // content at rest first. The order counts on the tween reading its start when it begins to
    // run. For edge 2, with a canvas 1920 wide, content 600 wide and rest.x 0, the content jumps
    // to -1260 and slides to 0.
    content->SetLocalPosition(vertical ? ge::Vector3(rest.x, off, rest.z)
                                       : ge::Vector3(off, rest.y, rest.z));
}

void UIManager::CloseByMoving(BaseWidget* widget, int edge, float duration, float delay, int ease,
                              ge::Action<> onCompleted) {
    static const char* const kNames[] = {WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER,
                                         WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_BOTTOM,
                                         WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_LEFT,
                                         WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_RIGHT};
    ge::RectTransform* content = ContentOf(widget, kNames[edge]);
    ge::Tween::CompleteTweensOf(content, true);
    // Remembered because the tween leaves the content off screen. It is put back once the widget
    // is closed, so the next show finds the proper resting position.
    const ge::Vector3 kept = content->localPosition();
    const float off = OffScreen(content, edge);
    ge::Tween tween = edge < 2 ? ge::DOLocalMoveY(content, off, duration)
                               : ge::DOLocalMoveX(content, off, duration);
    ge::Handle<UIManager> self(this);
    ge::Handle<BaseWidget> target(widget);
    ge::Handle<ge::RectTransform> moved(content);
    tween.SetDelay(delay).SetEase(ease).OnComplete([self, target, moved, kept, onCompleted] {
        if (self && target)
            self->CloseWidget(target.get());
        if (moved)
            moved->SetLocalPosition(kept);
        if (onCompleted)
            onCompleted();
    });
}

// The eight wrappers below differ only in the edge number, which must agree with OffScreen and
// with the order of both kNames tables: 0 upper, 1 bottom, 2 left, 3 right.
void UIManager::OnShowMoveFromUpper(BaseWidget* w, float d, float delay, int e, ge::Action<> c) {
    ShowByMoving(w, 0, d, delay, e, std::move(c));
}
void UIManager::OnShowMoveFromBottom(BaseWidget* w, float d, float delay, int e, ge::Action<> c) {
    ShowByMoving(w, 1, d, delay, e, std::move(c));
}
void UIManager::OnShowMoveFromLeft(BaseWidget* w, float d, float delay, int e, ge::Action<> c) {
    ShowByMoving(w, 2, d, delay, e, std::move(c));
}
void UIManager::OnShowMoveFromRight(BaseWidget* w, float d, float delay, int e, ge::Action<> c) {
    ShowByMoving(w, 3, d, delay, e, std::move(c));
}
void UIManager::OnCloseMoveToUpper(BaseWidget* w, float d, float delay, int e, ge::Action<> c) {
    CloseByMoving(w, 0, d, delay, e, std::move(c));
}
void UIManager::OnCloseMoveToBottom(BaseWidget* w, float d, float delay, int e, ge::Action<> c) {
    CloseByMoving(w, 1, d, delay, e, std::move(c));
}
void UIManager::OnCloseMoveToLeft(BaseWidget* w, float d, float delay, int e, ge::Action<> c) {
    CloseByMoving(w, 2, d, delay, e, std::move(c));
}
void UIManager::OnCloseMoveToRight(BaseWidget* w, float d, float delay, int e, ge::Action<> c) {
    CloseByMoving(w, 3, d, delay, e, std::move(c));
}

// ---- reading the state

BaseWidget* UIManager::RegisteredWidget(const std::string& widgetName) const {
    auto it = widgets_.find(widgetName);
    return it == widgets_.end() ? nullptr : it->second.get();
}

std::string UIManager::WidgetPath(const std::string& widgetName) const {
    auto it = widgetPathLinks_.find(widgetName);
    return it == widgetPathLinks_.end() ? std::string() : it->second;
}

// Entries keep the order in which the modals were first shown. Dead ones are dropped only when
// modals are shown, closed or forgotten, so the result can contain null pointers.
std::vector<BaseWidget*> UIManager::modalWidgets() const {
    return Pointers(modalWidgets_);
}

std::vector<BaseWidget*> UIManager::modalNoMaskWidgets() const {
    return Pointers(modalNoMaskWidgets_);
}

}  // namespace PirnEngine
