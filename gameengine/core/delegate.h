#pragma once
// Delegates and events: single callbacks that know their identity, and
// multicast lists of them.
//
// ge::Func<R, Args...> (and ge::Action<Args...> = Func<void, Args...>) holds
// one callable with an IDENTITY, so that what was added to an event can be
// taken out again:
// - ge::Bind(obj, &T::Method) (or Action<...>(obj, &T::Method)): two binds of
//   the same object and method are equal, wherever they were made. The
//   action does not own or watch the object: remove it before the object
//   dies (or add it through a ge::Connection).
// - A plain function pointer: equal to every action of the same function, so
//   naming the function again removes it.
// - Any other callable (lambda, functor, std::function): a fresh identity
//   when the action is made, shared by its copies only. Keep the action (or
//   a ge::Connection) to remove it later; `ev -= [] {...}` removes nothing.
// Empty actions equal each other and nullptr; calling one throws
// ge::NullReferenceException. The optional name (a string literal, kept
// by pointer) is for log lines and plays no part in equality.
//
// ge::Event<Args...> is a multicast list of actions, called in the order
// they were added. The same action may be added more than once; Remove takes
// out the LAST matching entry, so the latest addition is undone first.
// Adding or removing an empty action does nothing.
//
// Invoke walks a snapshot of the list taken when it starts:
// - a handler may add or remove handlers (itself included), clear the
//   event, or destroy the object that owns the event, without harm;
// - a handler taken out by Remove, -= or Clear during an invocation is STILL
//   CALLED later in that same invocation if it had not run yet, and a
//   handler added during it is not called until the next one: every
//   handler that was in the list when the event fired hears it.
// - a handler whose ge::Connection is disconnected (or destroyed) is not
//   called again, not even later in the invocation under way: a subscriber
//   that dies during an invocation is never called after its death.
// An exception thrown by a handler leaves Invoke at once (the handlers after
// it are not called) and reaches the caller; the event stays usable.
// The snapshot is a shared reference to the list; the list is copied only
// when it changes while an Invoke still holds it, so an Invoke with no
// changes allocates nothing.
//
// Connect(action) adds the action and returns a ge::Connection that removes
// that very entry when it is destroyed or disconnected; it may outlive the
// event. Copying an event copies its list (the copy calls the same handlers
// and changes apart); connections stay with the event they were made on.
//
// Not thread-safe: main thread only. (ge::Connection itself is as
// thread-safe as the list it was made on; see ConnectionSource.)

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

// A list of handlers that a Connection can cut one entry from: a ge::Event,
// or any other handler table that hands out connections. Each entry has a
// slot number, unique in its list for the list's life.
class ConnectionSource {
public:
    virtual ~ConnectionSource() = default;
    // Takes the entry out and makes sure the list never calls it again,
    // not even from a publication already under way on this thread. Does
    // nothing when the entry is already gone. Must not throw.
    virtual void Disconnect(uint64_t slot) noexcept = 0;
    // The entry is still in the list.
    virtual bool Contains(uint64_t slot) const = 0;
};

// The token of one handler entry: destroying it (or Disconnect) takes the
// entry out, so an object that keeps its connections as members leaves no
// handler behind when it dies. Move-only. It holds its list weakly: safe to
// keep, disconnect or destroy after the list is gone (nothing happens then).
class Connection {
public:
    Connection() noexcept = default;
    // For lists that hand out connections; `source` is the list's own
    // shared state, `slot` the entry's number in it.
    Connection(std::weak_ptr<ConnectionSource> source, uint64_t slot) noexcept
        : source_(std::move(source)), slot_(slot) {}
    Connection(Connection&& other) noexcept
        : source_(std::move(other.source_)), slot_(other.slot_) {
        other.source_.reset();
    }
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            source_ = std::move(other.source_);
            slot_ = other.slot_;
            other.source_.reset();
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Disconnect(); }

    // Takes the entry out if it is still there (a no-op after Clear, Remove
    // or the list's death); afterwards the token is empty.
    void Disconnect() noexcept {
        if (auto source = source_.lock())
            source->Disconnect(slot_);
        source_.reset();
    }
    // Leaves the entry in its list for good (a subscription for the
    // program's life); afterwards the token is empty.
    void Release() noexcept { source_.reset(); }
    // The entry is still in its list (not disconnected, removed, cleared or
    // destroyed with the list).
    bool Connected() const {
        auto source = source_.lock();
        return source && source->Contains(slot_);
    }

private:
    std::weak_ptr<ConnectionSource> source_;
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
            core_->nextSlot = other.core_->nextSlot;
            if (other.core_->list) {
                // Connections stay with the original, so the copy's entries
                // must not share their cut marks.
                auto list = std::make_shared<std::vector<Entry>>(*other.core_->list);
                for (Entry& e : *list)
                    e.cut.reset();
                core_->list = std::move(list);
            }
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
                core_->Erase(i);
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
        const uint64_t slot = Insert(std::move(action), std::make_shared<bool>(false));
        return Connection(std::weak_ptr<ConnectionSource>(core_), slot);
    }
    void Clear() {
        if (!core_)
            return;
        // Emptied before its entries go, as in Erase.
        const auto removed = std::move(core_->list);
    }

    bool empty() const noexcept { return size() == 0; }
    size_t size() const noexcept { return core_ && core_->list ? core_->list->size() : 0; }

    void Invoke(Args... args) const {
        if (!core_ || !core_->list)
            return;
        // Only the snapshot is used from here on: handlers may change or
        // destroy this event.
        const std::shared_ptr<const std::vector<Entry>> snapshot = core_->list;
        for (const Entry& e : *snapshot) {
            if (!e.cut || !*e.cut)
                e.action(args...);
        }
    }
    void operator()(Args... args) const { Invoke(args...); }

private:
    struct Entry {
        ActionType action;
        uint64_t slot;
        // Set when its Connection cuts it, for snapshots that still hold it;
        // null for entries added without a connection.
        std::shared_ptr<bool> cut;
    };
    struct Core final : ConnectionSource {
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
        void Disconnect(uint64_t slot) noexcept override {
            const ptrdiff_t i = Find(slot);
            if (i < 0)
                return;
            if (const auto& cut = (*list)[static_cast<size_t>(i)].cut)
                *cut = true;
            Erase(static_cast<size_t>(i));
        }
        // The entry is let go only once the list is whole again: its action
        // may own connections to this very event.
        void Erase(size_t i) {
            auto& w = Writable();
            const Entry removed = std::move(w[i]);
            w.erase(w.begin() + static_cast<std::ptrdiff_t>(i));
        }
        bool Contains(uint64_t slot) const override { return Find(slot) >= 0; }
    };

    uint64_t Insert(ActionType action, std::shared_ptr<bool> cut = nullptr) {
        if (!core_)
            core_ = std::make_shared<Core>();
        const uint64_t slot = core_->nextSlot++;
        core_->Writable().push_back(Entry{std::move(action), slot, std::move(cut)});
        return slot;
    }

    std::shared_ptr<Core> core_;
};

}  // namespace ge
