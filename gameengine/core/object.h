#pragma once
// The root of everything that lives in a scene, and the weak handle that
// reads null once its object is destroyed.
//
// Ownership: a scene owns its root game objects, a game object its children
// and its components. Nobody else owns a scene object; code that keeps one
// beyond a call holds a Handle. Main thread only.

#include <cstdint>
#include <memory>
#include <type_traits>

namespace ge {

namespace detail {
// Shared between an object and its handles; cleared when the object is destroyed.
struct Anchor {
    bool alive = true;
};
}  // namespace detail

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    int GetInstanceID() const { return id_; }
    // False from the moment the object is destroyed (at once for DestroyImmediate,
    // at the end of the frame for Destroy).
    bool alive() const { return anchor_->alive; }

protected:
    Object();

private:
    template <class T>
    friend class Handle;
    friend class Runtime;
    friend class GameObject;
    void MarkDestroyed() { anchor_->alive = false; }

    std::shared_ptr<detail::Anchor> anchor_;
    int id_;
};

// A weak reference to a scene object. Reads null once the object is destroyed,
// which is the engine's destroyed-object null test. Cheap to copy.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}           // NOLINT: null handles convert like pointers
    Handle(T* object) : ptr_(object) {  // NOLINT
        if (object)
            anchor_ = static_cast<const Object*>(object)->anchor_;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) : anchor_(other.anchor_), ptr_(other.ptr_) {}  // NOLINT

    T* get() const { return anchor_ && anchor_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }  // NOLINT

    // Same object, dead or alive.
    bool Is(const T* object) const { return ptr_ == object && anchor_; }
    void Reset() {
        anchor_.reset();
        ptr_ = nullptr;
    }

private:
    template <class U>
    friend class Handle;
    std::shared_ptr<detail::Anchor> anchor_;
    T* ptr_ = nullptr;
};

template <class T>
bool operator==(const Handle<T>& a, const Handle<T>& b) {
    return a.get() == b.get();
}

}  // namespace ge
