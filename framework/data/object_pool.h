#pragma once
// A pool of reusable objects kept on a stack: Get hands out the top item, or
// a new one from the factory when the stack is empty; Release puts an item
// back and runs the release callback. No callback runs on Get.
//
// Releasing an item that is already on the stack, on top or deeper, writes
// the engine error "Internal error. Trying to destroy object that is already
// released to pool.", still runs the release callback, and does not push it a
// second time, so no item is ever handed to two users. Every build does the
// same: a double release is a caller's bug that the game survives, not a
// reason to stop it.
//
// Items are shared: the pool keeps those on its stack alive. Not thread-safe:
// a pool reached from several threads is guarded by its owner.

#include <functional>
#include <memory>
#include <stack>
#include <unordered_set>
#include <utility>

#include "gameengine/core/log.h"

namespace PirnEngine {

template <class T>
class ObjectPool {
public:
    using Item = std::shared_ptr<T>;

    // actionOnGet makes an item when the stack is empty; actionOnRelease, when
    // set, runs on every release.
    ObjectPool(std::function<Item()> actionOnGet, std::function<void(const Item&)> actionOnRelease)
        : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

    // How many items the factory has made.
    int countAll() const { return countAll_; }
    void SetCountAll(int count) { countAll_ = count; }
    int countInactive() const { return static_cast<int>(m_Stack.size()); }
    int countActive() const { return countAll() - countInactive(); }

    Item Get() {
        if (!m_Stack.empty()) {
            Item item = std::move(m_Stack.top());
            m_Stack.pop();
            onStack_.erase(item.get());
            return item;
        }
        Item item = m_ActionOnGet();
        ++countAll_;
        return item;
    }

    void Release(const Item& element) {
        const bool again = onStack_.contains(element.get());
        if (again) {
            ge::Log::Error(
                "Internal error. Trying to destroy object that is already released to pool.");
        }
        if (m_ActionOnRelease)
            m_ActionOnRelease(element);
        if (!again) {
            onStack_.insert(element.get());
            m_Stack.push(element);
        }
    }

    // Empties the stack; countAll keeps its value.
    void Clean() {
        m_Stack = {};
        onStack_.clear();
    }

    const std::stack<Item>& GetStack() const { return m_Stack; }

private:
    std::stack<Item> m_Stack;
    std::function<Item()> m_ActionOnGet;
    std::function<void(const Item&)> m_ActionOnRelease;
    int countAll_ = 0;
    // The items on the stack, so a second release is found wherever it sits.
    std::unordered_set<const T*> onStack_;
};

}  // namespace PirnEngine
