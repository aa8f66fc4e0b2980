#pragma once
// The service facades: GBehavior for scene components, GObject for plain
// objects and GScriptableObject for data assets. Each exposes the ten
// services of the locator (InternalGobalDefine) and forwards every event-bus
// operation to the bus in the locator's eventDispatcher slot. They hold no
// state; the locator is read on every call, so a property read before the
// engine filled its slot returns null, and a bus call or appMeta() then
// throws ge::NullReferenceException naming the empty slot.
//
// Threads: the bus forwards follow the bus's rules (Post* from any thread);
// the properties may be read from any thread.

#include <memory>
#include <string>
#include <typeindex>

#include "framework/core/i_app.h"
#include "framework/core/internal_gobal_define.h"
#include "framework/events/i_event_dispatcher.h"
#include "gameengine/core/component.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/object.h"

namespace ge {
class GameObject;
}

namespace PirnEngine {

// The ten service properties and the eighteen bus operations.
class IGobject : public IEventDispatcher {
public:
    virtual INativeManager* nativeManager() const = 0;
    virtual IResManager* res() const = 0;
    virtual IApp* app() const = 0;
    virtual IDataCacher* dataCacher() const = 0;
    virtual IUIManager* uimanager() const = 0;
    virtual IEngine* engine() const = 0;
    // The configuration of the app in the locator.
    virtual std::shared_ptr<AppMeta> appMeta() const = 0;
    virtual ILangManager* lang() const = 0;
    virtual IAudioManager* audioManager() const = 0;
    virtual IInputManager* inputmanager() const = 0;
};

// The one implementation of the facade, over the engine base class it
// extends (ge::Behaviour, ge::Object, or the UI's component base).
template <class Base>
class GFacade : public Base, public IGobject {
public:
    INativeManager* nativeManager() const override { return InternalGobalDefine::nativeManager; }
    IResManager* res() const override { return InternalGobalDefine::res; }
    IApp* app() const override { return InternalGobalDefine::app; }
    IDataCacher* dataCacher() const override { return InternalGobalDefine::dataCacher; }
    IUIManager* uimanager() const override { return InternalGobalDefine::uimanager; }
    IEngine* engine() const override { return InternalGobalDefine::engine; }
    std::shared_ptr<AppMeta> appMeta() const override {
        IApp* a = InternalGobalDefine::app;
        if (!a)
            throw ge::NullReferenceException("app");
        return a->meta();
    }
    ILangManager* lang() const override { return InternalGobalDefine::lang; }
    IAudioManager* audioManager() const override { return InternalGobalDefine::audioManager; }
    IInputManager* inputmanager() const override { return InternalGobalDefine::inputmanager; }

    [[nodiscard]] ge::Connection Subscribe(std::type_index eventType,
                                           ObjectAction actionHandler) override {
        return Bus().Subscribe(eventType, std::move(actionHandler));
    }
    [[nodiscard]] ge::Connection Subscribe(std::type_index evtType,
                                           std::shared_ptr<IEventHandler> handler) override {
        return Bus().Subscribe(evtType, std::move(handler));
    }
    void UnSubscribe(std::type_index evtType, const ObjectAction& actionHandler) override {
        Bus().UnSubscribe(evtType, actionHandler);
    }
    void UnSubscribe(std::type_index evtType,
                     const std::shared_ptr<IEventHandler>& handler) override {
        Bus().UnSubscribe(evtType, handler);
    }
    void Post(EventObject evtSender) override { Bus().Post(std::move(evtSender)); }
    void Post(std::type_index eventType, EventObject evtSender) override {
        Bus().Post(eventType, std::move(evtSender));
    }
    void PostSync(EventObject evtSender) override { Bus().PostSync(std::move(evtSender)); }
    void PostSync(std::type_index eventType, EventObject evtSender) override {
        Bus().PostSync(eventType, std::move(evtSender));
    }
    void Post(ge::Action<> action) override { Bus().Post(std::move(action)); }
    [[nodiscard]] ge::Connection Subscribe(const std::string& eventType,
                                           MessageAction actionHandler) override {
        return Bus().Subscribe(eventType, std::move(actionHandler));
    }
    void UnSubscribe(const std::string& eventType, const MessageAction& actionHandler) override {
        Bus().UnSubscribe(eventType, actionHandler);
    }
    void Post(EventMessagePtr sender) override { Bus().Post(std::move(sender)); }
    void PostSync(EventMessagePtr sender) override { Bus().PostSync(std::move(sender)); }
    [[nodiscard]] ge::Connection EnqueueUpdate(ge::Action<> updater) override {
        return Bus().EnqueueUpdate(std::move(updater));
    }
    void DequeueUpdate(const ge::Action<>& updater) override { Bus().DequeueUpdate(updater); }
    void CleanUpdate() override { Bus().CleanUpdate(); }
    void EnqueueBubbleEvent(ge::Action<> action) override {
        Bus().EnqueueBubbleEvent(std::move(action));
    }
    void DequeueBubbleEvent() override { Bus().DequeueBubbleEvent(); }

protected:
    GFacade() = default;

private:
    static IEventDispatcher& Bus() {
        IEventDispatcher* bus = InternalGobalDefine::eventDispatcher;
        if (!bus)
            throw ge::NullReferenceException("eventDispatcher");
        return *bus;
    }
};

// Base of the framework's scene components.
class GBehavior : public GFacade<ge::Behaviour> {
public:
    // The engine's game object, set by the engine at start-up; nothing reads it.
    static inline ge::Handle<ge::GameObject> UnDestroyedGameObject;

protected:
    GBehavior() = default;
};

// Base of the framework's plain objects.
class GObject : public GFacade<ge::Object> {
protected:
    GObject() = default;
};

// Base of the framework's data assets (see framework/core/data_asset.h).
class GScriptableObject : public GFacade<ge::Object> {
protected:
    GScriptableObject() = default;
};

}  // namespace PirnEngine
