#pragma once
// The named event of the event bus: an event name, free arguments for the
// receiver, two arguments only framework code sets, and a payload of boxed
// values by key ("level", "starsCount", "callback", ...).
//
// A message is shared by reference (EventMessagePtr): the poster builds it,
// the bus holds it until it is published, every handler gets the same one.
// Payload values are std::any and are read back by their exact type. Not
// thread-safe: build it, post it, and leave it to the bus.

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace PirnEngine {

class EventMessage;
using EventMessagePtr = std::shared_ptr<EventMessage>;

// The payload is the map itself: message->emplace("level", 3) or (*message)["level"] = 3.
class EventMessage : public std::map<std::string, std::any, std::less<>> {
public:
    EventMessage() = default;

    // An empty message without name.
    static EventMessagePtr Get();
    // Name and sender; internal string empty, internal int 0. A sender of
    // nullptr counts as no sender.
    static EventMessagePtr Get(std::string eventType, std::any sender = {});
    // Name and sender; the second and third arguments become the internal
    // string and int (not the public fields).
    static EventMessagePtr Get(std::string eventType, std::string stringValue, int intValue,
                               std::any sender = {});

    const std::string& eventType() const { return m_eventType; }
    const std::string& stringValueInternal() const { return m_stringValueInternal; }
    int intValueInternal() const { return m_intValueInternal; }

    // Free arguments of the receiver; text left unset is empty.
    int intValue = 0;
    std::string stringValue;
    // The posting object, when given (empty otherwise).
    std::any sender;

    // The value found by the last successful Check.
    const std::any& current() const { return current_; }
    void SetCurrent(std::any value) { current_ = std::move(value); }

    // When the payload holds the key, makes its value current and returns
    // true; otherwise returns false and leaves current as it was.
    bool Check(std::string_view key);

    // Reads of current by exact type: another type throws ge::SystemException
    // ("Specified cast is not valid."); an empty current throws
    // ge::NullReferenceException, except asString, which gives empty text.
    int32_t asInt() const;
    std::string asString() const;
    float asFloat() const;
    bool asBool() const;
    int64_t asLong() const;

private:
    std::string m_eventType;
    std::string m_stringValueInternal;
    int m_intValueInternal = 0;
    std::any current_;
};

}  // namespace PirnEngine
