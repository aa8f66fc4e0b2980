/*
 * Builds messages and reads payload values back by exact type. Check copies a value into current_
 * and the typed readers work on that copy, so a reader's result depends on the last Check or
 * SetCurrent.
 */
#include "framework/events/event_message.h"

#include "gameengine/core/errors.h"

namespace PirnEngine {
namespace {

template <class T>
T Read(const std::any& value) {
    if (!value.has_value())
        throw ge::NullReferenceException();
    // No numeric conversion takes place: a payload value stored as the int 3 is read by asInt,
    // while asLong and asFloat throw.
    if (const T* v = std::any_cast<T>(&value))
        return *v;
    throw ge::SystemException("Specified cast is not valid.");
}

}  // namespace

EventMessagePtr EventMessage::Get() {
    return std::make_shared<EventMessage>();
}

EventMessagePtr EventMessage::Get(std::string eventType, std::any sender) {
    auto m = std::make_shared<EventMessage>();
    m->m_eventType = std::move(eventType);
    // A nullptr argument becomes an any that holds a value, so without this test has_value would
    // report a sender.
    if (sender.type() != typeid(std::nullptr_t))
        m->sender = std::move(sender);
    return m;
}

EventMessagePtr EventMessage::Get(std::string eventType, std::string stringValue, int intValue,
                                  std::any sender) {
    auto m = Get(std::move(eventType), std::move(sender));
    m->m_stringValueInternal = std::move(stringValue);
    m->m_intValueInternal = intValue;
    return m;
}

bool EventMessage::Check(std::string_view key) {
    auto it = find(key);
    if (it == end())
        return false;
    // Being a copy, current_ does not follow later changes to the payload entry.
    current_ = it->second;
    return true;
}

int32_t EventMessage::asInt() const {
    return Read<int32_t>(current_);
}

std::string EventMessage::asString() const {
    if (!current_.has_value())
        return {};
    return Read<std::string>(current_);
}

float EventMessage::asFloat() const {
    return Read<float>(current_);
}

bool EventMessage::asBool() const {
    return Read<bool>(current_);
}

int64_t EventMessage::asLong() const {
    return Read<int64_t>(current_);
}

}  // namespace PirnEngine
