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

std::recursive_mutex EventDispatcher::sync;

namespace {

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

EventDispatcher::EventDispatcher() : eventHandlerEquals(&SameClass) {}

EventDispatcher::~EventDispatcher() = default;

// ---- typed handlers

void EventDispatcher::Subscribe(std::type_index eventType, ObjectAction actionHandler) {
    std::lock_guard lock(sync);
    auto& list = eventHandlers_[eventType];
    for (const auto& h : list) {
        auto* delegated = dynamic_cast<const EventDelegatedHandler*>(h.get());
        if (delegated && delegated->Equals(actionHandler)) {
            LogUtil::LogErrorFormat("事件处理器-Type:D {0} Method: {1}已经加载！请勿重复注册！",
                                    TypeSimpleName(eventType), MethodName(actionHandler));
            return;
        }
    }
    list.push_back(std::make_shared<EventDelegatedHandler>(std::move(actionHandler), eventType));
}

void EventDispatcher::Subscribe(std::type_index evtType, std::shared_ptr<IEventHandler> handler) {
    if (!handler)
        throw ge::ArgumentNullException("handler");
    std::lock_guard lock(sync);
    auto& list = eventHandlers_[evtType];
    for (const auto& h : list) {
        if (eventHandlerEquals(*h, *handler)) {
            LogUtil::LogErrorFormat("事件处理器{0}已经加载！请勿重复注册！",
                                    TypeSimpleName(evtType));
            return;
        }
    }
    list.push_back(std::move(handler));
}

void EventDispatcher::UnSubscribe(std::type_index evtType, const ObjectAction& actionHandler) {
    std::lock_guard lock(sync);
    auto it = eventHandlers_.find(evtType);
    if (it == eventHandlers_.end())
        return;
    auto& list = it->second;
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& h) {
        auto* delegated = dynamic_cast<const EventDelegatedHandler*>(h.get());
        return delegated && delegated->Equals(actionHandler);
    });
    if (found != list.end())
        list.erase(found);
}

void EventDispatcher::UnSubscribe(std::type_index evtType,
                                  const std::shared_ptr<IEventHandler>& handler) {
    if (!handler)
        return;
    std::lock_guard lock(sync);
    auto it = eventHandlers_.find(evtType);
    if (it == eventHandlers_.end())
        return;
    auto& list = it->second;
    bool sameClassHeld = std::any_of(
        list.begin(), list.end(), [&](const auto& h) { return eventHandlerEquals(*h, *handler); });
    if (!sameClassHeld)
        return;
    auto found = std::find(list.begin(), list.end(), handler);
    if (found != list.end())
        list.erase(found);
}

void EventDispatcher::UnSubscribe(const std::shared_ptr<IEventHandler>& handler) {
    if (handler)
        UnSubscribe(handler->GetEventType(), handler);
}

// ---- typed events

void EventDispatcher::Post(EventObject evtSender) {
    if (!evtSender.has_value())
        throw ge::NullReferenceException();
    std::type_index type = evtSender.type();
    Post(type, std::move(evtSender));
}

void EventDispatcher::Post(std::type_index eventType, EventObject evtSender) {
    std::lock_guard lock(queueMutex_);
    events_.push_back({eventType, std::move(evtSender)});
}

void EventDispatcher::PostSync(EventObject evtSender) {
    if (!evtSender.has_value())
        throw ge::NullReferenceException();
    Publish(evtSender.type(), evtSender);
}

void EventDispatcher::PostSync(std::type_index eventType, EventObject evtSender) {
    Publish(eventType, evtSender);
}

void EventDispatcher::Publish(std::type_index type, const EventObject& evt) {
    std::vector<std::shared_ptr<IEventHandler>> snapshot;
    {
        std::lock_guard lock(sync);
        auto it = eventHandlers_.find(type);
        if (it == eventHandlers_.end()) {
            LogUtil::LogFormat("No event handle for EventType: {0} !", TypeFullName(type));
            return;
        }
        snapshot = it->second;
    }
    for (const auto& h : snapshot)
        h->Handle(evt);
}

// ---- actions

void EventDispatcher::Post(ge::Action<> action) {
    std::lock_guard lock(queueMutex_);
    actions_.push_back(std::move(action));
}

// ---- named events

void EventDispatcher::Subscribe(const std::string& eventType, MessageAction actionHandler) {
    std::lock_guard lock(sync);
    auto& list = strEventHandlers_[eventType];
    if (std::find(list.begin(), list.end(), actionHandler) != list.end()) {
        LogUtil::LogErrorFormat("事件处理器-Type:D {0} Method: {1}已经加载！请勿重复注册！",
                                eventType, MethodName(actionHandler));
        return;
    }
    list.push_back(std::move(actionHandler));
}

void EventDispatcher::UnSubscribe(const std::string& eventType,
                                  const MessageAction& actionHandler) {
    std::lock_guard lock(sync);
    auto it = strEventHandlers_.find(eventType);
    if (it == strEventHandlers_.end())
        return;
    auto found = std::find(it->second.begin(), it->second.end(), actionHandler);
    if (found != it->second.end())
        it->second.erase(found);
}

void EventDispatcher::Post(EventMessagePtr sender) {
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
    if (message->eventType().empty())
        throw ge::NullReferenceException("eventType");
    std::vector<MessageAction> snapshot;
    {
        std::lock_guard lock(sync);
        auto it = strEventHandlers_.find(message->eventType());
        if (it == strEventHandlers_.end())
            return;
        snapshot = it->second;
    }
    for (const MessageAction& action : snapshot) {
        if (!action) {
            LogUtil::LogWarningFormat("EventDispatcher-event: {0} has null", message->eventType());
            continue;
        }
        action(message);
    }
}

// ---- updaters

void EventDispatcher::EnqueueUpdate(ge::Action<> updater) {
    std::lock_guard lock(sync);
    for (const Updater& u : updaters_) {
        if (u.action == updater)
            return;
    }
    updaters_.push_back({nextUpdaterId_++, std::move(updater)});
}

void EventDispatcher::DequeueUpdate(const ge::Action<>& updater) {
    std::lock_guard lock(sync);
    auto found = std::find_if(updaters_.begin(), updaters_.end(),
                              [&](const Updater& u) { return u.action == updater; });
    if (found != updaters_.end())
        updaters_.erase(found);
}

void EventDispatcher::CleanUpdate() {
    std::lock_guard lock(sync);
    updaters_.clear();
}

void EventDispatcher::RunUpdaters() {
    // Each updater in the list runs once a pass, also one added during the
    // pass; one removed before its turn does not run. Ids tell which ran.
    std::vector<uint64_t> ran;
    while (true) {
        ge::Action<> next;
        {
            std::lock_guard lock(sync);
            auto it = std::find_if(updaters_.begin(), updaters_.end(), [&](const Updater& u) {
                return std::find(ran.begin(), ran.end(), u.id) == ran.end();
            });
            if (it == updaters_.end())
                return;
            ran.push_back(it->id);
            next = it->action;
        }
        if (next)
            next();
    }
}

// ---- bubble queue

void EventDispatcher::EnqueueBubbleEvent(ge::Action<> action) {
    std::lock_guard lock(queueMutex_);
    bubbleQueue_.push_back(std::move(action));
}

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
        action = std::move(actions_.front());
        actions_.pop_front();
    }
    if (action)
        action();
    return true;
}

bool EventDispatcher::PublishOneEvent() {
    std::optional<QueuedEvent> next;
    {
        std::lock_guard lock(queueMutex_);
        if (events_.empty())
            return false;
        next.emplace(std::move(events_.front()));
        events_.pop_front();
    }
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
    if (!running_)
        return;
    RunUpdaters();
    while (RunOneAction()) {
    }
    while (PublishOneEvent()) {
    }
    while (PublishOneMessage()) {
    }
}

ge::Routine EventDispatcher::Loop() {
    co_await ge::NextFrame{};
    while (true) {
        try {
            PublishOneEvent();
            PublishOneMessage();
            while (RunOneAction()) {
            }
        } catch (const std::exception& e) {
            // A handler's error ends this step only; the bus goes on.
            ge::Log::Error(std::string("EventDispatcher: ") + e.what());
        }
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
    const bool* start = std::any_cast<bool>(&senders[0]);
    if (!start)
        throw ge::SystemException("Specified cast is not valid.");
    if (*start)
        StartBus();
}

void EventDispatcher::UnLoad() {
    StopBus();
    {
        std::lock_guard lock(sync);
        eventHandlers_.clear();
    }
    std::lock_guard lock(queueMutex_);
    events_.clear();
}

void EventDispatcher::StartBus() {
    StopBus();
    running_ = true;
    if (ge::Behaviour* runner = iteratorRunner_.get())
        iterator_ = runner->StartCoroutine(Loop());
}

void EventDispatcher::StopBus() {
    running_ = false;
    if (ge::Behaviour* runner = iteratorRunner_.get(); runner && iterator_)
        runner->StopCoroutine(iterator_);
    iterator_ = {};
}

void EventDispatcher::OnDestroy() {
    // The loop routine runs on another component and holds this one.
    StopBus();
}

}  // namespace PirnEngine
