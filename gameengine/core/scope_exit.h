#pragma once
// OnScopeExit: runs its action when it goes out of scope, however that
// happens: a return, an exception, or a routine frame destroyed because the
// routine was stopped or its host went away. An end callback that must run
// exactly once whatever ends the work holds one of these. An exception from
// the action is logged under `what`, never thrown from the destructor.
// Disarm() drops the action.

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "gameengine/core/log.h"

namespace ge {

class OnScopeExit {
public:
    OnScopeExit(std::string what, std::function<void()> action)
        : what_(std::move(what)), action_(std::move(action)) {}
    OnScopeExit(const OnScopeExit&) = delete;
    OnScopeExit& operator=(const OnScopeExit&) = delete;
    ~OnScopeExit() {
        if (!action_)
            return;
        try {
            action_();
        } catch (const std::exception& e) {
            Log::Error(what_ + " failed: " + e.what());
        }
    }
    void Disarm() { action_ = nullptr; }

private:
    std::string what_;
    std::function<void()> action_;
};

}  // namespace ge
