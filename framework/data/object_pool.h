#pragma once
// A pool of reusable objects kept on a stack: Get hands out the top item, or
// a new one from the factory when the stack is empty; Release puts an item
// back and runs the release callback. No callback runs on Get.
//
// Releasing the item that is already on top of the stack (the one just
// released) writes the engine error "Internal error. Trying to destroy object
// that is already released to pool.", still runs the release callback, and
// does not push it a second time. In a build without NDEBUG a release of any
// item that is already on the stack, on top or deeper, also fails an
// assertion: a deeper duplicate would otherwise be handed to two users. A
// build with NDEBUG compares with the top item only, so callers release each
// item once.
//
// Items are shared: the pool keeps those on its stack alive. Not thread-safe:
// a pool reached from several threads is guarded by its owner.

#include <cassert>
#include <functional>
#include <memory>
#include <stack>
#include <utility>

#include "gameengine/core/log.h"

#ifndef NDEBUG
#include <unordered_set>
#endif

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
    int countAll() const { return m_countAll; }
    void SetCountAll(int count) { m_countAll = count; }
    int countInactive() const { return static_cast<int>(m_Stack.size()); }
    int countActive() const { return countAll() - countInactive(); }

    Item Get() {
        if (!m_Stack.empty()) {
            Item item = std::move(m_Stack.top());
            m_Stack.pop();
#ifndef NDEBUG
            m_onStack.erase(item.get());
#endif
            return item;
        }
        Item item = m_ActionOnGet();
        ++m_countAll;
        return item;
    }

    void Release(const Item& element) {
        if (!m_Stack.empty() && m_Stack.top() == element) {
            ge::Log::Error(
                "Internal error. Trying to destroy object that is already released to pool.");
            if (m_ActionOnRelease)
                m_ActionOnRelease(element);
            assert(!"ObjectPool: an item already released to pool was released again");
            return;
        }
#ifndef NDEBUG
        assert(m_onStack.count(element.get()) == 0 &&
               "ObjectPool: an item already released to pool was released again");
        m_onStack.insert(element.get());
#endif
        if (m_ActionOnRelease)
            m_ActionOnRelease(element);
        m_Stack.push(element);
    }

    // Empties the stack; countAll keeps its value.
    void Clean() {
        m_Stack = {};
#ifndef NDEBUG
        m_onStack.clear();
#endif
    }

    const std::stack<Item>& GetStack() const {
        return m_Stack;
    }

private:
    std::stack<Item> m_Stack;
    std::function<Item()> m_ActionOnGet;
    std::function<void(const Item&)> m_ActionOnRelease;
    int m_countAll = 0;
#ifndef NDEBUG
    std::unordered_set<const T*> m_onStack;
#endif
};

}  // namespace PirnEngine
