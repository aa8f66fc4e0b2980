#pragma once
// Inside the bridge only: JNI guards and helpers over <jni.h>. Nothing here
// is part of the engine's interface.

#include <jni.h>

#include <string>
#include <string_view>
#include <utility>

namespace ge::java::detail {

JNIEnv* CurrentEnv();

// Deletes a local reference at scope end.
template <class T = jobject>
class LocalRef {
public:
    LocalRef() = default;
    LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    LocalRef(LocalRef&& o) noexcept : env_(o.env_), ref_(std::exchange(o.ref_, nullptr)) {}
    LocalRef& operator=(LocalRef&& o) noexcept {
        if (this != &o) {
            Reset();
            env_ = o.env_;
            ref_ = std::exchange(o.ref_, nullptr);
        }
        return *this;
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    ~LocalRef() { Reset(); }

    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }
    T release() { return std::exchange(ref_, nullptr); }
    void Reset() {
        if (ref_)
            env_->DeleteLocalRef(ref_);
        ref_ = nullptr;
    }

private:
    JNIEnv* env_ = nullptr;
    T ref_ = nullptr;
};

// UTF-8 <-> Java strings through UTF-16 (JNI's own "modified UTF-8" differs
// for NUL and for characters outside the BMP).
LocalRef<jstring> NewJavaString(JNIEnv* env, std::string_view utf8);
std::string ToUtf8(JNIEnv* env, jstring text);

// "com.a.B" -> "com/a/B"; and back.
std::string SlashName(std::string_view dotted);
std::string DotName(std::string_view slashed);

// When a Java exception is pending: clears it and throws JavaException naming
// the place. The throwable's class and text are read with the exception
// cleared, so a failure while describing it cannot leave one pending.
void CheckJava(JNIEnv* env, std::string_view javaClass, std::string_view member,
               std::string_view signature);

// The name of a class object (Class.getName()), dotted.
std::string ClassName(JNIEnv* env, jclass cls);

}  // namespace ge::java::detail
