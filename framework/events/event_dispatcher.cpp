/*
 * Delivers events to subscribed handlers, either at once or from queues that Update and the Loop
 * coroutine drain. Typed handlers, named handlers and updaters sit in separate tables, but their
 * entries are numbered from one counter, and the connection returned to a subscriber carries that
 * number back to the right entry. The static lock covers those tables, while queueMutex_ covers
 * the queues of posted work. Functions that run such code first copy or move it out under a lock
 * and then call it unlocked. Load must supply the host behaviour before the coroutine can start.
 */
#include "framework/events/event_dispatcher.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <typeinfo>

#include "framework/log/log_util.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "gameengine/core/log.h"

namespace PirnEngine {

GE_REGISTER(EventDispatcher, "PirnEngine.EventDispatcher");

// Recursive, so a thread that already holds the lock can re-enter through a connection's
// Disconnect without blocking itself.
std::recursive_mutex EventDispatcher::sync;

namespace {

// typeid on a reference to a polymorphic class gives the object's dynamic class. Two separate
// objects of one class therefore compare equal, while a handler and one of a class derived from it
// do not.
bool SameClass(const IEventHandler& a, const IEventHandler& b) {
    return typeid(a) == typeid(b);
}

std::string_view MethodName(const ge::Func<void, const EventObject&>& a) {
    return a.name().empty() ? std::string_view("(unnamed)") : a.name();
}
std::string_view MethodName(const MessageAction& a) {
    return a.name().empty() ? std::string_view("(unnamed)") : a.name();
}

}  // namespace

// Every method takes the bus lock, so Detach waits for a Disconnect in progress, and calls that
// come later find bus_ null and do nothing.
class EventDispatcher::Connections final : public ge::ConnectionSource {
public:
    explicit Connections(EventDispatcher* bus) : bus_(bus) {}
    void Disconnect(uint64_t slot) noexcept override {
        // Locals die in reverse order, so declaring this before the lock is what delays the
        // entry's destruction until the mutex is free. The UnSubscribe methods, DequeueUpdate and
        // CleanUpdate rely on the same order.
        std::shared_ptr<void> removed;  // let go after the lock
        std::lock_guard lock(sync);
        if (bus_)
            removed = bus_->Disconnect(slot);
    }
    bool Contains(uint64_t slot) const override {
        std::lock_guard lock(sync);
        return bus_ && bus_->Contains(slot);
    }
    void Detach() {
        std::lock_guard lock(sync);
        bus_ = nullptr;
    }

private:
    EventDispatcher* bus_;
};

namespace {

// Takes the entry with that slot out of the list; it is returned, marked cut
// for the publications that still hold it.
template <class List>
std::shared_ptr<void> CutSlot(List& list, uint64_t slot) {
    auto found =
        std::find_if(list.begin(), list.end(), [slot](const auto& e) { return e->id == slot; });
    if (found == list.end())
        return nullptr;
    // Moving the pointer out first keeps the entry alive through erase, so no handler destructor
    // runs while the list is being shifted.
    auto entry = std::move(*found);
    list.erase(found);
    entry->cut = true;
    return entry;
}

template <class List>
bool HasSlot(const List& list, uint64_t slot) {
    return std::any_of(list.begin(), list.end(), [slot](const auto& e) { return e->id == slot; });
}

// Takes the first entry that matches out of the list and returns it, for the
// caller to let go once the bus lock is released.
template <class List, class Match>
typename List::value_type TakeFirst(List& list, Match match) {
    auto found = std::find_if(list.begin(), list.end(), match);
    if (found == list.end())
        return nullptr;
    // Unlike CutSlot, this leaves cut unset, so a publication that has already copied the list
    // still calls the entry.
    auto entry = std::move(*found);
    list.erase(found);
    return entry;
}

}  // namespace

EventDispatcher::EventDispatcher()
    : eventHandlerEquals(&SameClass), connections_(std::make_shared<Connections>(this)) {}

// Members are destroyed after this body, so taking the lock in Detach lets a Disconnect on another
// thread finish while the tables still exist.
EventDispatcher::~EventDispatcher() {
    // A token may be dropped on a worker thread while the bus goes.
    connections_->Detach();
}

ge::Connection EventDispatcher::ConnectionTo(uint64_t slot) const {
    return ge::Connection(std::weak_ptr<ge::ConnectionSource>(connections_), slot);
}

// Slot numbers are unique across the three tables, so the first hit is the only one. With slot 1
// typed, 2 named and 3 an updater, Disconnect(3) finds nothing in both maps and cuts the entry
// from updaters_. An unknown number gives null, which makes a repeated disconnect harmless.
std::shared_ptr<void> EventDispatcher::Disconnect(uint64_t slot) {
    for (auto& [type, list] : eventHandlers_) {
        if (auto removed = CutSlot(list, slot))
            return removed;
    }
    for (auto& [name, list] : strEventHandlers_) {
        if (auto removed = CutSlot(list, slot))
            return removed;
    }
    return CutSlot(updaters_, slot);
}

bool EventDispatcher::Contains(uint64_t slot) const {
    for (const auto& [type, list] : eventHandlers_) {
        if (HasSlot(list, slot))
            return true;
    }
    for (const auto& [name, list] : strEventHandlers_) {
        if (HasSlot(list, slot))
            return true;
    }
    return HasSlot(updaters_, slot);
}

// ---- typed handlers

ge::Connection EventDispatcher::Subscribe(std::type_index eventType, ObjectAction actionHandler) {
    std::lock_guard lock(sync);
    // Indexing creates the list for a new type, and the list stays after its last handler is
    // removed. Publish then finds an empty list and does not log that the type has no handler.
    auto& list = eventHandlers_[eventType];
    for (const auto& e : list) {
        // The list mixes wrapped actions with plain handler objects. The cast gives null for the
        // latter, which cannot be compared with an action.
        auto* delegated = dynamic_cast<const EventDelegatedHandler*>(e->handler.get());
        if (delegated && delegated->Equals(actionHandler)) {
            LogUtil::LogErrorFormat("事件处理器-Type:D {0} Method: {1}已经加载！请勿重复注册！",
                                    TypeSimpleName(eventType), MethodName(actionHandler));
            return {};
        }
    }
    // Numbers are not reused, so a connection kept after its entry was removed cannot hit a newer
    // one.
    const uint64_t slot = nextSlot_++;
    list.push_back(std::make_shared<TypedSlot>(
        slot, std::make_shared<EventDelegatedHandler>(std::move(actionHandler), eventType)));
    return ConnectionTo(slot);
}

ge::Connection EventDispatcher::Subscribe(std::type_index evtType,
                                          std::shared_ptr<IEventHandler> handler) {
    // Both the class comparison below and the call in Publish dereference the handler without a
    // further check.
    if (!handler)
        throw ge::ArgumentNullException("handler");
    std::lock_guard lock(sync);
    auto& list = eventHandlers_[evtType];
    for (const auto& e : list) {
        // A second object of a class already in this list is refused, even if its state differs.
        // The same object can still be added under another event type.
        if (eventHandlerEquals(*e->handler, *handler)) {
            LogUtil::LogErrorFormat("事件处理器{0}已经加载！请勿重复注册！",
                                    TypeSimpleName(evtType));
            return {};
        }
    }
    const uint64_t slot = nextSlot_++;
    list.push_back(std::make_shared<TypedSlot>(slot, std::move(handler)));
    return ConnectionTo(slot);
}

void EventDispatcher::UnSubscribe(std::type_index evtType, const ObjectAction& actionHandler) {
    std::shared_ptr<TypedSlot> removed;  // let go after the lock
    std::lock_guard lock(sync);
    auto it = eventHandlers_.find(evtType);
    if (it == eventHandlers_.end())
        return;
    removed = TakeFirst(it->second, [&](const auto& e) {
        auto* delegated = dynamic_cast<const EventDelegatedHandler*>(e->handler.get());
        return delegated && delegated->Equals(actionHandler);
    });
}

void EventDispatcher::UnSubscribe(std::type_index evtType,
                                  const std::shared_ptr<IEventHandler>& handler) {
    if (!handler)
        return;
    std::shared_ptr<TypedSlot> removed;  // let go after the lock
    std::lock_guard lock(sync);
    auto it = eventHandlers_.find(evtType);
    if (it == eventHandlers_.end())
        return;
    auto& list = it->second;
    // The class test only lets the call go on; removal compares pointers. If the list holds object
    // a and the caller passes b of the same class, the test succeeds but a stays.
    bool sameClassHeld = std::any_of(list.begin(), list.end(), [&](const auto& e) {
        return eventHandlerEquals(*e->handler, *handler);
    });
    if (!sameClassHeld)
        return;
    removed = TakeFirst(list, [&](const auto& e) { return e->handler == handler; });
}

// Looks under the type the handler reports, so a handler subscribed under a different type is not
// found.
void EventDispatcher::UnSubscribe(const std::shared_ptr<IEventHandler>& handler) {
    if (handler)
        UnSubscribe(handler->GetEventType(), handler);
}

// ---- typed events

void EventDispatcher::Post(EventObject evtSender) {
    if (!evtSender.has_value())
        throw ge::NullReferenceException();
    // The type is copied out before the move, so the call below does not depend on the order in
    // which arguments are evaluated.
    std::type_index type = evtSender.type();
    Post(type, std::move(evtSender));
}

// The given type is not compared with the object's own, and an empty object is accepted, unlike in
// the overload without a type.
void EventDispatcher::Post(std::type_index eventType, EventObject evtSender) {
    std::lock_guard lock(queueMutex_);
    events_.push_back({eventType, std::move(evtSender)});
}

void EventDispatcher::PostSync(EventObject evtSender) {
    if (!evtSender.has_value())
        throw ge::NullReferenceException();
    // Handlers finish before this returns, and an exception from one of them reaches the poster.
    Publish(evtSender.type(), evtSender);
}

void EventDispatcher::PostSync(std::type_index eventType, EventObject evtSender) {
    Publish(eventType, evtSender);
}

void EventDispatcher::Publish(std::type_index type, const EventObject& evt) {
    SlotList<std::shared_ptr<IEventHandler>> snapshot;
    {
        std::lock_guard lock(sync);
        auto it = eventHandlers_.find(type);
        if (it == eventHandlers_.end()) {
            LogUtil::LogFormat("No event handle for EventType: {0} !", TypeFullName(type));
            return;
        }
        // The copy shares ownership of the entries, so one that is unsubscribed during the
        // publication stays alive until the end. Handlers added meanwhile do not get this event.
        snapshot = it->second;
    }
    for (const auto& e : snapshot) {
        // Tested right before each call, because an earlier handler may have disconnected a later
        // one. If A disconnects B, B is still in the snapshot but is skipped.
        if (!e->cut)
            e->handler->Handle(evt);
    }
}

// ---- actions

void EventDispatcher::Post(ge::Action<> action) {
    std::lock_guard lock(queueMutex_);
    actions_.push_back(std::move(action));
}

// ---- named events

ge::Connection EventDispatcher::Subscribe(const std::string& eventType,
                                          MessageAction actionHandler) {
    std::lock_guard lock(sync);
    auto& list = strEventHandlers_[eventType];
    if (std::any_of(list.begin(), list.end(),
                    [&](const auto& e) { return e->handler == actionHandler; })) {
        LogUtil::LogErrorFormat("事件处理器-Type:D {0} Method: {1}已经加载！请勿重复注册！",
                                eventType, MethodName(actionHandler));
        return {};
    }
    const uint64_t slot = nextSlot_++;
    list.push_back(std::make_shared<NamedSlot>(slot, std::move(actionHandler)));
    return ConnectionTo(slot);
}

void EventDispatcher::UnSubscribe(const std::string& eventType,
                                  const MessageAction& actionHandler) {
    std::shared_ptr<NamedSlot> removed;  // let go after the lock
    std::lock_guard lock(sync);
    auto it = strEventHandlers_.find(eventType);
    if (it == strEventHandlers_.end())
        return;
    removed = TakeFirst(it->second, [&](const auto& e) { return e->handler == actionHandler; });
}

void EventDispatcher::Post(EventMessagePtr sender) {
    // Dropping null here keeps it from reaching PublishOneMessage, where Publish would throw and
    // end the pass.
    if (!sender) {
        ge::Log::Error("unexpected null sender");
        return;
    }
    std::lock_guard lock(queueMutex_);
    eventObjectQueue_.push_back(std::move(sender));
}

void EventDispatcher::PostSync(EventMessagePtr sender) {
    Publish(sender);
}

void EventDispatcher::Publish(const EventMessagePtr& message) {
    if (!message)
        throw ge::NullReferenceException("EventObject");
    // Post does not test the name, so a queued message without one throws in the pass that takes
    // it out.
    if (message->eventType().empty())
        throw ge::NullReferenceException("eventType");
    SlotList<MessageAction> snapshot;
    {
        std::lock_guard lock(sync);
        auto it = strEventHandlers_.find(message->eventType());
        if (it == strEventHandlers_.end())
            return;
        snapshot = it->second;
    }
    for (const auto& e : snapshot) {
        if (e->cut)
            continue;
        // Subscribe accepts an action that is empty, so the test has to be made here.
        if (!e->handler) {
            LogUtil::LogWarningFormat("EventDispatcher-event: {0} has null", message->eventType());
            continue;
        }
        // The handlers share one message object, so a Check or a payload change made by one is
        // visible to those after it.
        e->handler(message);
    }
}

// ---- updaters

ge::Connection EventDispatcher::EnqueueUpdate(ge::Action<> updater) {
    std::lock_guard lock(sync);
    if (HasUpdater(updater))
        return {};
    const uint64_t slot = nextSlot_++;
    updaters_.push_back(std::make_shared<UpdaterSlot>(slot, std::move(updater)));
    return ConnectionTo(slot);
}

// Takes no lock itself. EnqueueUpdate calls it with the bus lock held, which makes the test and
// the insertion one step.
bool EventDispatcher::HasUpdater(const ge::Action<>& updater) const {
    return std::any_of(updaters_.begin(), updaters_.end(),
                       [&](const auto& u) { return u->handler == updater; });
}

void EventDispatcher::DequeueUpdate(const ge::Action<>& updater) {
    std::shared_ptr<UpdaterSlot> removed;  // let go after the lock
    std::lock_guard lock(sync);
    removed = TakeFirst(updaters_, [&](const auto& u) { return u->handler == updater; });
}

void EventDispatcher::CleanUpdate() {
    SlotList<ge::Action<>> removed;  // let go after the lock
    std::lock_guard lock(sync);
    // A RunUpdaters pass under way finds the list empty at its next search and ends.
    removed.swap(updaters_);
}

void EventDispatcher::RunUpdaters() {
    // Each updater in the list runs once a pass, also one added during the
    // pass; one removed before its turn does not run. Slot numbers tell
    // which ran.
    std::vector<uint64_t> ran;
    // Searching from the start each time avoids iterators that an updater could invalidate. With
    // slots 4, 5 and 6, if 4 removes 5 and adds 7, the pass runs 4, 6, 7. An updater removed and
    // added again has a new number and counts as not yet run.
    while (true) {
        std::shared_ptr<UpdaterSlot> next;
        {
            std::lock_guard lock(sync);
            auto it = std::find_if(updaters_.begin(), updaters_.end(), [&](const auto& u) {
                return std::find(ran.begin(), ran.end(), u->id) == ran.end();
            });
            if (it == updaters_.end())
                return;
            ran.push_back((*it)->id);
            // This reference keeps the updater alive while it runs, even if it dequeues itself.
            next = *it;
        }
        if (next->handler)
            next->handler();
    }
}

// ---- bubble queue

void EventDispatcher::EnqueueBubbleEvent(ge::Action<> action) {
    std::lock_guard lock(queueMutex_);
    bubbleQueue_.push_back(std::move(action));
}

// Neither Update nor Loop touches this queue, so its owner sets the pace by calling here. An empty
// action uses up one call.
void EventDispatcher::DequeueBubbleEvent() {
    ge::Action<> action;
    {
        std::lock_guard lock(queueMutex_);
        if (bubbleQueue_.empty())
            return;
        action = std::move(bubbleQueue_.front());
        bubbleQueue_.pop_front();
    }
    if (action)
        action();
}

// ---- passes

bool EventDispatcher::RunOneAction() {
    ge::Action<> action;
    {
        std::lock_guard lock(queueMutex_);
        if (actions_.empty())
            return false;
        // The action leaves the queue before it runs, and the lock ends with this block.
        // queueMutex_ is not recursive, so an action that posts more work would otherwise lock it
        // twice.
        action = std::move(actions_.front());
        actions_.pop_front();
    }
    if (action)
        action();
    // True means an entry was taken, even an empty one, so the draining loops go on to what
    // follows it.
    return true;
}

bool EventDispatcher::PublishOneEvent() {
    // QueuedEvent has no default constructor because std::type_index has none, hence the optional.
    std::optional<QueuedEvent> next;
    {
        std::lock_guard lock(queueMutex_);
        if (events_.empty())
            return false;
        next.emplace(std::move(events_.front()));
        events_.pop_front();
    }
    // The event is already off the queue, so if a handler throws, it is not published again to the
    // handlers that were left.
    Publish(next->type, next->object);
    return true;
}

bool EventDispatcher::PublishOneMessage() {
    EventMessagePtr next;
    {
        std::lock_guard lock(queueMutex_);
        if (eventObjectQueue_.empty())
            return false;
        next = std::move(eventObjectQueue_.front());
        eventObjectQueue_.pop_front();
    }
    Publish(next);
    return true;
}

void EventDispatcher::Update() {
    // Read once per pass, so stopping the bus from a handler does not interrupt the draining
    // below.
    if (!running_)
        return;
    RunUpdaters();
    // The order decides what this pass can still pick up. A typed event posted by an action is
    // published below, but one posted by a message handler waits for Loop or the next Update.
    while (RunOneAction()) {
    }
    while (PublishOneEvent()) {
    }
    while (PublishOneMessage()) {
    }
}

ge::Routine EventDispatcher::Loop() {
    // Waiting first means that starting the routine publishes nothing by itself.
    co_await ge::NextFrame{};
    while (true) {
        try {
            // If three typed events and two messages are waiting, this step takes one of each and
            // the next Update drains the other two and one. If the event's handler throws, the
            // message and the actions stay queued.
            PublishOneEvent();
            PublishOneMessage();
            while (RunOneAction()) {
            }
        } catch (const std::exception& e) {
            // A handler's error ends this step only; the bus goes on.
            ge::Log::Error(std::string("EventDispatcher: ") + e.what());
        }
        // Tested after the step, so a handler that stops the bus ends the routine here instead of
        // after another frame.
        if (!running_)
            co_return;
        co_await ge::NextFrame{};
    }
}

// ---- lifecycle

void EventDispatcher::Load(ge::Behaviour* rootBehavior, const Senders& senders) {
    if (senders.empty()) {
        throw ge::NullReferenceException(
            "EventDispatcher needs a component and a boolean value to start or not!");
    }
    if (!rootBehavior)
        throw ge::NullReferenceException("EventDispatcher's iteratorRunner is null!");
    iteratorRunner_ = rootBehavior;
    if (senders.size() != 1)
        return;
    // The pointer form of any_cast gives null for another type instead of throwing. The match is
    // exact, so an int 1 is rejected and not read as true.
    const bool* start = std::any_cast<bool>(&senders[0]);
    if (!start)
        throw ge::SystemException("Specified cast is not valid.");
    // A false value does not stop a bus that is already running.
    if (*start)
        StartBus();
}

void EventDispatcher::UnLoad() {
    StopBus();
    {
        decltype(eventHandlers_) removed;  // let go after the lock
        std::lock_guard lock(sync);
        // The entries are not marked cut, so a publication under way still finishes its snapshot.
        // Connections to them find nothing afterwards.
        removed.swap(eventHandlers_);
    }
    std::lock_guard lock(queueMutex_);
    events_.clear();
}

void EventDispatcher::StartBus() {
    // Stopping first keeps a second Load with true from leaving two Loop routines running.
    StopBus();
    running_ = true;
    // Without a runner the bus still counts as running, and Update alone does the publishing.
    if (ge::Behaviour* runner = iteratorRunner_.get())
        iterator_ = runner->StartCoroutine(Loop());
}

void EventDispatcher::StopBus() {
    running_ = false;
    if (ge::Behaviour* runner = iteratorRunner_.get(); runner && iterator_)
        runner->StopCoroutine(iterator_);
    // Clearing the handle makes a repeated StopBus skip StopCoroutine.
    iterator_ = {};
}

void EventDispatcher::OnDestroy() {
    // The loop routine runs on another component and holds this one.
    StopBus();
}

}  // namespace PirnEngine
