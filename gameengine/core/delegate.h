#pragma once
// C# delegates and events.
//
// ge::Func<R, Args...> (and ge::Action<Args...> = Func<void, Args...>) holds
// one callable with an IDENTITY, so that what was added to an event can be
// taken out again:
// - ge::Bind(obj, &T::Method) (or Action<...>(obj, &T::Method)): two binds of
//   the same object and method are equal, wherever they were made. The
//   action does not own or watch the object: remove it before the object
//   dies.
// - A plain function pointer: equal to every action of the same function,
//   like a C# delegate to a static method.
// - Any other callable (lambda, functor, std::function): a fresh identity
//   when the action is made, shared by its copies only. Keep the action (or
//   a ge::Connection) to remove it later; `ev -= [] {...}` removes nothing.
// Empty actions equal each other and nullptr; calling one throws
// ge::NullReferenceException. The optional name (a string literal, kept
// by pointer) is for log lines and plays no part in equality.
//
// ge::Event<Args...> is a multicast list of actions, called in the order
// they were added. The same action may be added more than once; Remove takes
// out the LAST matching entry, like C#. Adding or removing an empty action
// does nothing.
//
// Invoke walks a snapshot of the list taken when it starts, as C# does:
// - a handler may add or remove handlers (itself included), clear the
//   event, or destroy the object that owns the event, without harm;
// - a handler removed during an invocation is STILL CALLED later in that
//   same invocation if it had not run yet, and a handler added during it is
//   not called until the next one. So a handler that destroys another
//   subscriber must also make sure that subscriber no longer acts (or was
//   called before it); removing it is not enough for the running Invoke.
// An exception thrown by a handler leaves Invoke at once (the handlers after
// it are not called) and reaches the caller; the event stays usable.
// The snapshot is a shared reference to the list; the list is copied only
// when it changes while an Invoke (or a copy of the event) still holds it,
// so an Invoke with no changes allocates nothing.
//
// Connect(action) adds the action and returns a ge::Connection that removes
// that very entry when it is destroyed or disconnected; it may outlive the
// event. Copying an event copies its list (a C# delegate field copied);
// connections stay with the event they were made on.
//
// Not thread-safe: main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "gameengine/core/errors.h"

namespace ge {

namespace detail {

template <class R, class... Args>
struct Callable {
    virtual ~Callable() = default;
    virtual R Invoke(Args... args) const = 0;
    // Equality beyond being the same object: same bound method, same function.
    virtual bool SameTarget(const Callable&) const { return false; }
};

template <class F, class R, class... Args>
struct FunctorCallable final : Callable<R, Args...> {
    explicit FunctorCallable(F f) : fn(std::move(f)) {}
    R Invoke(Args... args) const override {
        if constexpr (std::is_void_v<R>) {
            std::invoke(fn, std::forward<Args>(args)...);
        } else {
            return std::invoke(fn, std::forward<Args>(args)...);
        }
    }
    mutable F fn;
};

template <class P, class R, class... Args>
struct FunctionCallable final : Callable<R, Args...> {
    explicit FunctionCallable(P p) : fn(p) {}
    R Invoke(Args... args) const override {
        if constexpr (std::is_void_v<R>) {
            fn(std::forward<Args>(args)...);
        } else {
            return fn(std::forward<Args>(args)...);
        }
    }
    bool SameTarget(const Callable<R, Args...>& other) const override {
        auto* o = dynamic_cast<const FunctionCallable*>(&other);
        return o != nullptr && o->fn == fn;
    }
    P fn;
};

template <class T, class M, class R, class... Args>
struct MethodCallable final : Callable<R, Args...> {
    MethodCallable(T* o, M m) : object(o), method(m) {}
    R Invoke(Args... args) const override {
        if constexpr (std::is_void_v<R>) {
            (object->*method)(std::forward<Args>(args)...);
        } else {
            return (object->*method)(std::forward<Args>(args)...);
        }
    }
    bool SameTarget(const Callable<R, Args...>& other) const override {
        auto* o = dynamic_cast<const MethodCallable*>(&other);
        return o != nullptr && o->object == object && o->method == method;
    }
    T* object;
    M method;
};

template <class T>
inline constexpr bool kIsStdFunction = false;
template <class S>
inline constexpr bool kIsStdFunction<std::function<S>> = true;

// What a Func<R, Args...> (Self) takes as a plain callable: anything but
// itself and nullptr, callable with Args and giving something R accepts.
template <class F, class Self, class R, class... Args>
concept CallableAs = !std::is_same_v<std::remove_cvref_t<F>, Self> &&
                     !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> &&
                     std::is_invocable_r_v<R, std::decay_t<F>&, Args...>;

// A method type M of class C that can be called on a T* with Args.
template <class M, class C, class T, class R, class... Args>
concept MethodAs = std::is_function_v<M> && std::is_invocable_r_v<R, M C::*, T*, Args...>;

// What a Connection needs of an event, whatever its signature.
struct EventCore {
    virtual ~EventCore() = default;
    virtual void Disconnect(uint64_t slot) = 0;
    virtual bool Contains(uint64_t slot) const = 0;
};

}  // namespace detail

template <class R, class... Args>
class Func {
public:
    Func() noexcept = default;
    Func(std::nullptr_t) noexcept {}

    // A callable with a fresh identity, or a function pointer identified by
    // its address.
    template <detail::CallableAs<Func, R, Args...> F>
    Func(F&& f, const char* name = nullptr) : name_(name) {
        using D = std::decay_t<F>;
        if constexpr (std::is_pointer_v<D>) {
            const D fn = f;
            if (fn != nullptr) {
                impl_ = std::make_shared<detail::FunctionCallable<D, R, Args...>>(fn);
            }
        } else if constexpr (detail::kIsStdFunction<D>) {
            // An empty std::function makes an empty action, as null does.
            if (f) {
                impl_ =
                    std::make_shared<detail::FunctorCallable<D, R, Args...>>(std::forward<F>(f));
            }
        } else {
            impl_ = std::make_shared<detail::FunctorCallable<D, R, Args...>>(std::forward<F>(f));
        }
    }

    // A method of `object` (a T that is, or derives from, C).
    template <class T, class C, detail::MethodAs<C, T, R, Args...> M>
    Func(T* object, M C::*method, const char* name = nullptr) : name_(name) {
        if (object == nullptr) {
            throw ArgumentException("Delegate to an instance method cannot have null 'this'.");
        }
        // Held as the declaring class, so a bind through a derived or const
        // pointer equals one through the plain base. A const object only
        // gets here with a const method (see MethodAs), so dropping the
        // const never lets the method modify it.
        impl_ = std::make_shared<detail::MethodCallable<C, M C::*, R, Args...>>(
            const_cast<C*>(static_cast<const C*>(object)), method);
    }

    R operator()(Args... args) const {
        if (!impl_)
            throw NullReferenceException();
        return impl_->Invoke(std::forward<Args>(args)...);
    }
    R Invoke(Args... args) const { return (*this)(std::forward<Args>(args)...); }

    explicit operator bool() const noexcept { return impl_ != nullptr; }
    std::string_view name() const noexcept {
        return name_ ? std::string_view(name_) : std::string_view();
    }

    friend bool operator==(const Func& a, const Func& b) noexcept {
        if (a.impl_ == b.impl_)
            return true;
        if (!a.impl_ || !b.impl_)
            return false;
        return a.impl_->SameTarget(*b.impl_);
    }
    friend bool operator==(const Func& a, std::nullptr_t) noexcept { return !a.impl_; }

private:
    std::shared_ptr<const detail::Callable<R, Args...>> impl_;
    const char* name_ = nullptr;
};

template <class... Args>
using Action = Func<void, Args...>;

// Func of the method's own signature: Bind(this, &Player::OnHit).
template <class T, class C, class R, class... A>
Func<R, A...> Bind(T* object, R (C::*method)(A...), const char* name = nullptr) {
    return Func<R, A...>(object, method, name);
}
template <class T, class C, class R, class... A>
Func<R, A...> Bind(T* object, R (C::*method)(A...) const, const char* name = nullptr) {
    return Func<R, A...>(object, method, name);
}
template <class T, class C, class R, class... A>
Func<R, A...> Bind(T* object, R (C::*method)(A...) noexcept, const char* name = nullptr) {
    return Func<R, A...>(object, method, name);
}
template <class T, class C, class R, class... A>
Func<R, A...> Bind(T* object, R (C::*method)(A...) const noexcept, const char* name = nullptr) {
    return Func<R, A...>(object, method, name);
}

// Bind naming the action after the method: GE_BIND(this, Player::OnHit).
#define GE_BIND(object, method) ::ge::Bind((object), &method, #method)

// Removes one event entry when destroyed or disconnected. Move-only; safe
// to keep after the event is gone.
template <class... Args>
class Event;

class Connection {
public:
    Connection() noexcept = default;
    Connection(Connection&& other) noexcept : core_(std::move(other.core_)), slot_(other.slot_) {
        other.core_.reset();
    }
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            core_ = std::move(other.core_);
            slot_ = other.slot_;
            other.core_.reset();
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Disconnect(); }

    // Removes the entry if it is still there (a no-op after Clear or Remove).
    void Disconnect() noexcept {
        if (auto core = core_.lock())
            core->Disconnect(slot_);
        core_.reset();
    }
    // Leaves the entry in the event for good.
    void Release() noexcept { core_.reset(); }
    // The entry is still in its event (not removed, cleared or destroyed).
    bool connected() const {
        auto core = core_.lock();
        return core && core->Contains(slot_);
    }

private:
    template <class...>
    friend class Event;
    Connection(std::weak_ptr<detail::EventCore> core, uint64_t slot) noexcept
        : core_(std::move(core)), slot_(slot) {}

    std::weak_ptr<detail::EventCore> core_;
    uint64_t slot_ = 0;
};

template <class... Args>
class Event {
    static_assert((!std::is_rvalue_reference_v<Args> && ...),
                  "every handler receives the same arguments, so they cannot be moved from");

public:
    using ActionType = Action<Args...>;

    Event() noexcept = default;
    Event(const Event& other) {
        if (other.core_) {
            core_ = std::make_shared<Core>();
            core_->list = other.core_->list;
            core_->nextSlot = other.core_->nextSlot;
        }
    }
    Event& operator=(const Event& other) {
        if (this != &other) {
            Event copy(other);
            core_ = std::move(copy.core_);
        }
        return *this;
    }
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    void Add(ActionType action) {
        if (action)
            Insert(std::move(action));
    }
    // Returns whether an entry was removed.
    bool Remove(const ActionType& action) {
        if (!core_ || !action || !core_->list)
            return false;
        for (size_t i = core_->list->size(); i-- > 0;) {
            if ((*core_->list)[i].action == action) {
                auto& list = core_->Writable();
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        }
        return false;
    }
    Event& operator+=(ActionType action) {
        Add(std::move(action));
        return *this;
    }
    Event& operator-=(const ActionType& action) {
        Remove(action);
        return *this;
    }
    [[nodiscard]] Connection Connect(ActionType action) {
        if (!action)
            return Connection();
        const uint64_t slot = Insert(std::move(action));
        return Connection(std::weak_ptr<detail::EventCore>(core_), slot);
    }
    void Clear() {
        if (core_)
            core_->list.reset();
    }

    bool empty() const noexcept { return size() == 0; }
    size_t size() const noexcept { return core_ && core_->list ? core_->list->size() : 0; }

    void Invoke(Args... args) const {
        if (!core_ || !core_->list)
            return;
        // Only the snapshot is used from here on: handlers may change or
        // destroy this event.
        const std::shared_ptr<const std::vector<Entry>> snapshot = core_->list;
        for (const Entry& e : *snapshot)
            e.action(args...);
    }
    void operator()(Args... args) const { Invoke(args...); }

private:
    struct Entry {
        ActionType action;
        uint64_t slot;
    };
    struct Core final : detail::EventCore {
        std::shared_ptr<std::vector<Entry>> list;
        uint64_t nextSlot = 1;

        // The list to change, copied first when a snapshot or another event
        // still shares it.
        std::vector<Entry>& Writable() {
            if (!list) {
                list = std::make_shared<std::vector<Entry>>();
            } else if (list.use_count() > 1) {
                list = std::make_shared<std::vector<Entry>>(*list);
            }
            return *list;
        }
        ptrdiff_t Find(uint64_t slot) const {
            if (!list)
                return -1;
            for (size_t i = 0; i < list->size(); ++i) {
                if ((*list)[i].slot == slot)
                    return static_cast<ptrdiff_t>(i);
            }
            return -1;
        }
        void Disconnect(uint64_t slot) override {
            const ptrdiff_t i = Find(slot);
            if (i < 0)
                return;
            auto& w = Writable();
            w.erase(w.begin() + i);
        }
        bool Contains(uint64_t slot) const override { return Find(slot) >= 0; }
    };

    uint64_t Insert(ActionType action) {
        if (!core_)
            core_ = std::make_shared<Core>();
        const uint64_t slot = core_->nextSlot++;
        core_->Writable().push_back(Entry{std::move(action), slot});
        return slot;
    }

    std::shared_ptr<Core> core_;
};

}  // namespace ge
