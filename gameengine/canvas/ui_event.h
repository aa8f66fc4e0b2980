#pragma once
// The listener list of a UI control (Button.onClick, Slider.onValueChanged):
// AddListener, RemoveListener by identity, RemoveAllListeners, Invoke.
//
// Invoke calls a snapshot of the listeners taken when it starts: a listener
// may add or remove listeners (itself included) safely; one removed during
// an Invoke that has not run yet still runs in that Invoke, one added runs
// from the next Invoke on. An exception from a listener ends the Invoke and
// reaches the caller (the event system logs it). Identity rules are those of
// ge::Action (gameengine/core/delegate.h): keep the Action to remove a lambda.
// Main thread only.

#include <cstddef>

#include "gameengine/core/delegate.h"

namespace ge {

template <class... Args>
class UIEvent {
public:
    using Listener = Action<Args...>;

    void AddListener(Listener listener) { event_.Add(std::move(listener)); }
    void RemoveListener(const Listener& listener) { event_.Remove(listener); }
    void RemoveAllListeners() { event_.Clear(); }
    void Invoke(Args... args) const { event_.Invoke(args...); }
    size_t listenerCount() const { return event_.size(); }

private:
    Event<Args...> event_;
};

}  // namespace ge
