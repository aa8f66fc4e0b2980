#pragma once
// The event bus: the runtime manager behind IEventDispatcher (see
// i_event_dispatcher.h for the operations).
//
// Timing, once loaded with the start flag (the engine does so first of its
// fixed managers):
// - Update pass, in the frame's Update callbacks: the updaters in order
//   (one added during the pass runs in it too); then queued actions until the
//   queue is empty (actions posted by them run in the same pass); then
//   queued typed events; then queued messages until empty (messages posted by
//   handlers are published in the same pass).
// - Loop routine, on the engine component after the frame's Update
//   callbacks: publishes at most one more typed event and one more message,
//   and runs every queued action. So work posted after the update pass of a
//   frame is still handled in that frame, one event of each kind.
// Before it is started (or after UnLoad) nothing queued is published;
// PostSync still delivers.
//
// Threads: every Post is safe from any thread (a mutex guards the queues).
// Subscribing, unsubscribing and the updater list are guarded by the bus
// lock. Handlers, actions and updaters run with no lock held, on the main
// thread for queued work and on the caller's thread for PostSync; a
// publication walks a snapshot of the handler list, so handlers may
// subscribe and unsubscribe (themselves or others) while it runs.
// Subscriptions return ge::Connection tokens (see i_event_dispatcher.h);
// they reach the bus through a small shared state that the bus cuts loose
// under the bus lock when it is destroyed, so a token may outlive the bus
// and be dropped on any thread.
// An error thrown by a handler ends the publication and the pass it runs in
// (the rest stays queued); the loop routine logs it and goes on next frame.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/gobject.h"
#include "framework/core/interfaces.h"
#include "framework/events/i_event_dispatcher.h"
#include "gameengine/core/routine.h"

namespace PirnEngine {

class EventDispatcher : public GBehavior, public IRuntimeManager {
public:
    // Lets an action stand in a typed handler list.
    class EventDelegatedHandler final : public IEventHandler {
    public:
        EventDelegatedHandler(ObjectAction handler, std::type_index type)
            : eventHandlerDelegate(std::move(handler)), eventType(type) {}
        // The wrapped action's identity (same object and method).
        bool Equals(const ObjectAction& action) const { return eventHandlerDelegate == action; }
        void Handle(const EventObject& pSender) override { eventHandlerDelegate(pSender); }
        std::type_index GetEventType() const override { return eventType; }

        ObjectAction eventHandlerDelegate;
        std::type_index eventType;
    };

    // True when the two handlers have the same run-time class.
    using EventPredicate = bool (*)(const IEventHandler& evt1, const IEventHandler& evts);

    EventDispatcher();
    ~EventDispatcher() override;

    // ---- IEventDispatcher
    [[nodiscard]] ge::Connection Subscribe(std::type_index eventType,
                                           ObjectAction actionHandler) override;
    [[nodiscard]] ge::Connection Subscribe(std::type_index evtType,
                                           std::shared_ptr<IEventHandler> handler) override;
    void UnSubscribe(std::type_index evtType, const ObjectAction& actionHandler) override;
    void UnSubscribe(std::type_index evtType,
                     const std::shared_ptr<IEventHandler>& handler) override;
    void Post(EventObject evtSender) override;
    void Post(std::type_index eventType, EventObject evtSender) override;
    void PostSync(EventObject evtSender) override;
    void PostSync(std::type_index eventType, EventObject evtSender) override;
    void Post(ge::Action<> action) override;
    [[nodiscard]] ge::Connection Subscribe(const std::string& eventType,
                                           MessageAction actionHandler) override;
    void UnSubscribe(const std::string& eventType, const MessageAction& actionHandler) override;
    void Post(EventMessagePtr sender) override;
    void PostSync(EventMessagePtr sender) override;
    [[nodiscard]] ge::Connection EnqueueUpdate(ge::Action<> updater) override;
    void DequeueUpdate(const ge::Action<>& updater) override;
    void CleanUpdate() override;
    void EnqueueBubbleEvent(ge::Action<> action) override;
    void DequeueBubbleEvent() override;

    // UnSubscribe(handler->GetEventType(), handler).
    void UnSubscribe(const std::shared_ptr<IEventHandler>& handler);

    // ---- ILoadableObject
    // Keeps rootBehavior as the host of the loop routine; one sender that is
    // the boolean true starts the bus. No senders: ge::NullReferenceException;
    // no rootBehavior: ge::NullReferenceException "EventDispatcher's
    // iteratorRunner is null!"; one sender that is not a bool:
    // ge::SystemException; more than one: loaded, not started.
    void Load(ge::Behaviour* rootBehavior, const Senders& senders) override;
    // Stops the bus, then empties the typed handlers and the typed-event
    // queue. Named handlers, messages, actions and updaters stay.
    void UnLoad() override;

    bool running() const { return running_; }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    // One handler entry. Publications walk copies of the list of pointers,
    // so `cut` tells a publication under way that the entry's connection
    // was disconnected.
    template <class H>
    struct Slot {
        Slot(uint64_t i, H h) : id(i), handler(std::move(h)) {}
        const uint64_t id;
        const H handler;
        std::atomic<bool> cut{false};
    };
    using TypedSlot = Slot<std::shared_ptr<IEventHandler>>;
    using NamedSlot = Slot<MessageAction>;
    using UpdaterSlot = Slot<ge::Action<>>;
    template <class H>
    using SlotList = std::vector<std::shared_ptr<Slot<H>>>;

    // What the connections hold (weakly): a way back to the bus that the
    // bus clears, under the bus lock, when it dies.
    class Connections;

    struct QueuedEvent {
        std::type_index type;
        EventObject object;
    };

    ge::Connection ConnectionTo(uint64_t slot) const;
    // Under the bus lock. Returns the entry taken out, for the caller to let
    // go once the lock is released: its handler may own other connections,
    // whose disconnection must not find a table half-changed.
    std::shared_ptr<void> Disconnect(uint64_t slot);
    bool Contains(uint64_t slot) const;
    bool HasUpdater(const ge::Action<>& updater) const;

    void StartBus();
    void StopBus();
    ge::Routine Loop();

    void Publish(std::type_index type, const EventObject& evt);
    void Publish(const EventMessagePtr& message);
    void RunUpdaters();
    // Each pops under the queue lock and runs without it; false when empty.
    bool RunOneAction();
    bool PublishOneEvent();
    bool PublishOneMessage();

    EventPredicate eventHandlerEquals;
    // The bus lock: the handler tables and the updater list of every bus.
    static std::recursive_mutex sync;

    std::mutex queueMutex_;
    std::deque<QueuedEvent> events_;
    std::deque<ge::Action<>> actions_;
    std::deque<EventMessagePtr> eventObjectQueue_;
    std::deque<ge::Action<>> bubbleQueue_;

    // Under the bus lock: the entries, the updaters and their slot numbers.
    SlotList<ge::Action<>> updaters_;
    uint64_t nextSlot_ = 1;
    std::map<std::type_index, SlotList<std::shared_ptr<IEventHandler>>> eventHandlers_;
    std::map<std::string, SlotList<MessageAction>, std::less<>> strEventHandlers_;
    std::shared_ptr<Connections> connections_;

    ge::Handle<ge::Behaviour> iteratorRunner_;
    bool running_ = false;
    ge::RoutineHandle iterator_;
};

}  // namespace PirnEngine
