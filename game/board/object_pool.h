#pragma once
// ObjectPool<T>: the game's stack pool, under the bubble and chain pools and
// the pools of the board's effects, scores and line dots.
//
// Get pops the element released last, or makes one with the create callback
// when the stack is empty (countAll counts those); no callback runs for a
// reused element. Release runs the release callback and pushes.
//
// Every element the pool has seen carries a flag "on the stack", so a second
// release of one element is refused wherever it sits on the stack, not only
// on top: it logs "Internal error. Trying to destroy object that is already
// released to pool.", runs the release callback and is not pushed again, so
// two users never share one element. Elements are told apart by identity
// (the pointee of a pointer, shared pointer or handle); an element whose
// identity is null cannot be released (ge::ArgumentNullException).
//
// T is held by value on the stack (a pointer, shared pointer or handle).
// Not thread-safe; main thread only.

#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "gameengine/core/errors.h"
#include "gameengine/core/log.h"
#include "gameengine/core/object.h"

namespace RareDaros::Quillory::Game {

namespace detail {
template <class U>
const void* PoolIdentity(U* element) {
    return element;
}
template <class U>
const void* PoolIdentity(const std::shared_ptr<U>& element) {
    return element.get();
}
template <class U>
const void* PoolIdentity(const ge::Handle<U>& element) {
    return element.get();
}
}  // namespace detail

template <class T>
class ObjectPool {
public:
    using CreateCallback = std::function<T()>;
    using ReleaseCallback = std::function<void(const T&)>;

    ObjectPool(CreateCallback actionOnGet, ReleaseCallback actionOnRelease)
        : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

    int countAll() const { return countAll_; }
    void SetCountAll(int count) { countAll_ = count; }
    int countInactive() const { return static_cast<int>(m_Stack.size()); }
    int countActive() const { return countAll() - countInactive(); }
    // The released elements, the top last.
    const std::vector<T>& GetStack() const { return m_Stack; }

    T Get() {
        if (!m_Stack.empty()) {
            T element = std::move(m_Stack.back());
            m_Stack.pop_back();
            // The identity was taken when it was pushed: a handle may read
            // null by now.
            onStack_.erase(ids_.back());
            ids_.pop_back();
            return element;
        }
        T element = m_ActionOnGet();
        ++countAll_;
        return element;
    }

    void Release(const T& element) {
        const void* id = detail::PoolIdentity(element);
        if (!id)
            throw ge::ArgumentNullException("element");
        if (onStack_.count(id)) {
            ge::Log::Error(
                "Internal error. Trying to destroy object that is already released to pool.");
            if (m_ActionOnRelease)
                m_ActionOnRelease(element);
            return;
        }
        if (m_ActionOnRelease)
            m_ActionOnRelease(element);
        m_Stack.push_back(element);
        ids_.push_back(id);
        onStack_.insert(id);
    }

    // Makes elements until `count` are ready on the stack, so the first
    // plays take no creation cost. The newest made is handed out first.
    void Prewarm(int count) {
        std::vector<T> made;
        for (int i = countInactive(); i < count; ++i)
            made.push_back(Get());
        for (const T& element : made)
            Release(element);
    }

    // Drops the released elements without destroying them; countAll keeps
    // its value, so countActive grows by their number.
    void Clean() {
        m_Stack.clear();
        ids_.clear();
        onStack_.clear();
    }

private:
    std::vector<T> m_Stack;
    std::vector<const void*> ids_;
    std::unordered_set<const void*> onStack_;
    CreateCallback m_ActionOnGet;
    ReleaseCallback m_ActionOnRelease;
    int countAll_ = 0;
};

}  // namespace RareDaros::Quillory::Game
