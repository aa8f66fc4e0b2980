#pragma once
// The event bus's contract, shared by the bus and every facade.
//
// Two kinds of events:
// - typed events: any value (EventObject), published to the handlers
//   registered under exactly its type: the run-time type of the object, or
//   a type the poster gives. Base classes and interfaces do not count.
// - named events: an EventMessage, published to the actions registered under
//   its eventType.
// and two kinds of deferred work: queued actions, run once, and per-frame
// updaters.
//
// Post* queue for the bus's next publishing pass on the main thread and are
// safe from any thread. PostSync* publish at once on the calling thread.
// Subscribing and the updater list are guarded by the bus's lock and may be
// used from any thread; handlers and actions run with no lock held.
//
// Handler identity: an action matches another when both call the same method
// on the same object (ge::Bind / GE_BIND); a handler object matches any
// handler of the same run-time class.
//
// Subscriptions: every Subscribe (and EnqueueUpdate) returns a ge::Connection
// for the entry it made. Keep it as a member of the subscriber: when the
// subscriber dies, its entry goes with it, and after Disconnect returns the
// bus never calls the handler again, not even later in a publication under
// way on that thread. (A handler already running on another thread, for a
// PostSync there, may still be finishing.) A connection may outlive the bus.
// A duplicate subscription returns an empty connection, so dropping it leaves
// the earlier entry alone. Release() keeps an entry for the bus's life.
// UnSubscribe by identity stays for code that removes what it did not keep a
// connection for; an entry it removes still gets the publication under way.

#include <any>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>

#include "framework/events/event_message.h"
#include "gameengine/core/delegate.h"

namespace PirnEngine {

// An object posted as a typed event: any value, with the run-time type under
// which the posts that take no type publish it. For a std::shared_ptr to a
// polymorphic class that is the class of the object pointed to; otherwise
// the value's own type. An empty EventObject (or a null shared_ptr) has no
// type.
class EventObject {
public:
    EventObject() = default;
    template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, EventObject>) explicit EventObject(T&& value) {
        using V = std::remove_cvref_t<T>;
        if constexpr (IsSharedPtr<V>::value) {
            if (!value)
                return;
            using E = typename V::element_type;
            if constexpr (std::is_polymorphic_v<E>)
                type_ = typeid(*value);
            else
                type_ = typeid(E);
        } else {
            type_ = typeid(V);
        }
        value_ = std::forward<T>(value);
    }

    bool has_value() const { return value_.has_value(); }
    // typeid(void) when empty.
    std::type_index type() const { return type_; }
    const std::any& value() const { return value_; }
    // The value as exactly a V, or null.
    template <class V>
    const V* As() const {
        return std::any_cast<V>(&value_);
    }

private:
    template <class V>
    struct IsSharedPtr : std::false_type {};
    template <class V>
    struct IsSharedPtr<std::shared_ptr<V>> : std::true_type {};

    std::any value_;
    std::type_index type_ = typeid(void);
};

using ObjectAction = ge::Action<const EventObject&>;
using MessageAction = ge::Action<const EventMessagePtr&>;

// A handler object of typed events.
class IEventHandler {
public:
    virtual ~IEventHandler() = default;
    virtual void Handle(const EventObject& pSender) = 0;
    virtual std::type_index GetEventType() const = 0;
};

class IEventDispatcher {
public:
    virtual ~IEventDispatcher() = default;

    // A duplicate (an equal action, or a handler of the same class) is not
    // added again, writes an error line and returns an empty connection.
    [[nodiscard]] virtual ge::Connection Subscribe(std::type_index eventType,
                                                   ObjectAction actionHandler) = 0;
    [[nodiscard]] virtual ge::Connection Subscribe(std::type_index evtType,
                                                   std::shared_ptr<IEventHandler> handler) = 0;
    // Removes the first handler equal to the action.
    virtual void UnSubscribe(std::type_index evtType, const ObjectAction& actionHandler) = 0;
    // When the list holds a handler of the same class, removes this very object.
    virtual void UnSubscribe(std::type_index evtType,
                             const std::shared_ptr<IEventHandler>& handler) = 0;
    // Queue under the object's run-time type (ge::NullReferenceException
    // for an object without one) or under the given type.
    virtual void Post(EventObject evtSender) = 0;
    virtual void Post(std::type_index eventType, EventObject evtSender) = 0;
    virtual void PostSync(EventObject evtSender) = 0;
    virtual void PostSync(std::type_index eventType, EventObject evtSender) = 0;
    // Queues an action to run once on the main thread.
    virtual void Post(ge::Action<> action) = 0;
    [[nodiscard]] virtual ge::Connection Subscribe(const std::string& eventType,
                                                   MessageAction actionHandler) = 0;
    virtual void UnSubscribe(const std::string& eventType, const MessageAction& actionHandler) = 0;
    // A null message writes the engine-log error "unexpected null sender".
    virtual void Post(EventMessagePtr sender) = 0;
    // A null message throws ge::NullReferenceException("EventObject"), an
    // unnamed one ge::NullReferenceException("eventType").
    virtual void PostSync(EventMessagePtr sender) = 0;
    // Per-frame updaters, run in order on every update pass until removed;
    // an updater already in the list is not added again (and gets an empty
    // connection).
    [[nodiscard]] virtual ge::Connection EnqueueUpdate(ge::Action<> updater) = 0;
    virtual void DequeueUpdate(const ge::Action<>& updater) = 0;
    virtual void CleanUpdate() = 0;
    // A queue of actions run one per DequeueBubbleEvent call.
    virtual void EnqueueBubbleEvent(ge::Action<> action) = 0;
    virtual void DequeueBubbleEvent() = 0;
};

}  // namespace PirnEngine
