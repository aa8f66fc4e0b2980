#pragma once
// The engine's Java bridge: JNI over a JVM started inside the process on
// first use (OpenJDK 17; the Java side is the jar built from java/).
//
//   ge::java::JavaClass native("com.pirn.engine.Native");
//   native.CallStatic("initNativeManager");
//   ge::java::JavaObject mail = native.CallStatic<ge::java::JavaObject>(
//       "findNativeComponent", "com.pirn.engine.email", "EmailPlugin");
//   mail.Call("__openEmail", uri);
//
// Contract:
// - Names are Java's own, dotted ("com.pirn.engine.Native", nested classes
//   with '$'). Methods are found by name and by the JNI signature derived from
//   the C++ argument and result types (java_signature.h); a method that
//   returns an object is found by name and parameter types, whatever object
//   type it declares.
// - Every failure on the Java side - a missing class, method or field, or a
//   Java exception thrown by the call - is cleared on the Java side and raised
//   here as a JavaException naming the class, the method (or field) and the
//   signature. Nothing is left pending in the JVM.
// - Any thread may call. A thread the JVM does not know is attached on its
//   first call (as a daemon thread named "ge-native-<tid>") and detached when
//   it exits; the process's main thread stays attached.
// - Handles hold global references; copies share one reference, which is
//   deleted when the last copy is released or destroyed. Local references a
//   call makes are released when the call returns.
// - Strings cross as UTF-8 here and UTF-16 in Java; invalid UTF-8 arrives as
//   U+FFFD. A null Java String reads as empty text.
// - The JVM lives until the process ends; it cannot be started twice.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "gameengine/core/delegate.h"
#include "gameengine/core/errors.h"
#include "gameengine/java/java_signature.h"

namespace ge::java {

// A failure on the Java side.
class JavaException : public ge::Exception {
public:
    JavaException(std::string exceptionClass, std::string javaMessage, std::string javaClass,
                  std::string member, std::string signature);
    // The Java throwable's class ("java.lang.NoSuchMethodError").
    const std::string& exceptionClass() const { return exceptionClass_; }
    const std::string& javaMessage() const { return javaMessage_; }
    // Where it happened: class (dotted), method or field, signature.
    const std::string& javaClass() const { return javaClass_; }
    const std::string& member() const { return member_; }
    const std::string& signature() const { return signature_; }

private:
    std::string exceptionClass_, javaMessage_, javaClass_, member_, signature_;
};

struct VmOptions {
    // Jars or folders; the bridge's own jar is always first.
    std::vector<std::string> classPath;
    // Further JVM options ("-Dkey=value", "-Xmx64m").
    std::vector<std::string> options;
    // The class archive to map; empty: the one the build made beside the
    // jar. It is used only when it is newer than the jar and the JVM.
    std::string classArchive;
};

struct VmStats {
    bool started = false;
    // Wall clock of the whole start, and of its parts: opening libjvm,
    // JNI_CreateJavaVM, and loading the bridge's first classes from the jar
    // with their natives.
    double startSeconds = 0;
    double librarySeconds = 0;
    double createSeconds = 0;
    double classesSeconds = 0;
    // The class archive was offered to the JVM, and the JVM shares classes
    // (from that archive, or from the JDK's own when none was offered).
    bool classArchiveOffered = false;
    bool sharing = false;
    long residentBeforeKiB = 0;
    long residentAfterKiB = 0;
};

class Vm {
public:
    // Before the first use only; InvalidOperationException once started.
    static void Configure(VmOptions options);
    // Starts the JVM now (it otherwise starts on the first call). Throws
    // ge::SystemException when the JVM library or the bridge's jar cannot be
    // loaded.
    static void Start();
    static bool started();
    static VmStats stats();
    // The JNIEnv* of the calling thread (attached if need be), as an opaque
    // pointer for code that speaks JNI itself.
    static void* Env();
};

namespace detail {
struct ClassRef;
struct ObjectRef;

// One argument of a call; points into the caller's values for the call.
struct Arg {
    JavaKind kind;
    std::string_view text;
    int32_t i = 0;
    double d = 0;
    bool z = false;
    const JavaObject* object = nullptr;
};

struct Result;

template <class T>
Arg MakeArg(const T& value);

// A call of `member` on a class (object null: static) or an object.
// `signature` is the compile-time signature, or empty when the arguments or
// the result are objects.
Result Invoke(const std::shared_ptr<ClassRef>& cls, const ObjectRef* object,
              std::string_view member, JavaKind result, std::string_view signature,
              std::span<const Arg> args);
Result ReadStatic(const std::shared_ptr<ClassRef>& cls, std::string_view field, JavaKind kind,
                  std::string_view descriptor);
JavaObject Construct(std::string_view className, std::span<const Arg> args);

template <class R>
R Take(Result&& r);

template <class R, class... A>
constexpr std::string_view StaticSignature() {
    if constexpr (kHasObjectArg<A...> || ReturnTraits<R>::kind == JavaKind::Object) {
        return {};
    } else {
        return Signature<R, A...>::value;
    }
}
}  // namespace detail

// A Java object, or null. See the contract above.
class JavaObject {
public:
    JavaObject() = default;
    // Constructs a new object of the class with those arguments.
    template <class... A>
    explicit JavaObject(std::string_view className, const A&... args) {
        const detail::Arg packed[] = {detail::Arg{JavaKind::Void}, detail::MakeArg(args)...};
        *this = detail::Construct(className, std::span(packed).subspan(1));
    }

    // Calls a public instance method by name.
    template <class R = void, class... A>
    R Call(std::string_view method, const A&... args) const {
        const detail::Arg packed[] = {detail::Arg{JavaKind::Void}, detail::MakeArg(args)...};
        return detail::Take<R>(
            detail::Invoke(classRef(), objectRef(method), method, detail::ReturnTraits<R>::kind,
                           detail::StaticSignature<R, A...>(), std::span(packed).subspan(1)));
    }

    bool IsNull() const { return ref_ == nullptr; }
    explicit operator bool() const { return ref_ != nullptr; }
    // Drops this handle's share of the reference; the handle reads null.
    void Release();

    // The object's own class, dotted; empty for null.
    const std::string& className() const;
    // The type it stands for as an argument (its method's result type, its
    // field's type, its class when constructed); "java.lang.Object" if unknown.
    const std::string& declaredType() const { return declared_; }
    // The same object standing for another declared type.
    JavaObject As(std::string_view declaredType) const;
    // Same Java object (IsSameObject).
    bool Is(const JavaObject& other) const;

    // For code that speaks JNI itself: the global reference (a jobject).
    void* jni() const;

private:
    friend JavaObject AdoptGlobalRef(void* globalRef, std::string declaredType);

    const std::shared_ptr<detail::ClassRef>& classRef() const;
    // Throws NullReferenceException naming the method for a null handle.
    const detail::ObjectRef* objectRef(std::string_view method) const;

    std::shared_ptr<detail::ObjectRef> ref_;
    std::string declared_ = "java.lang.Object";
};

// Takes ownership of a JNI global reference (null makes a null handle).
JavaObject AdoptGlobalRef(void* globalRef, std::string declaredType);

// A Java class. Constructing one looks the class up (JavaException when it
// is not on the class path).
class JavaClass {
public:
    explicit JavaClass(std::string_view className);

    template <class R = void, class... A>
    R CallStatic(std::string_view method, const A&... args) const {
        const detail::Arg packed[] = {detail::Arg{JavaKind::Void}, detail::MakeArg(args)...};
        return detail::Take<R>(detail::Invoke(ref(), nullptr, method, detail::ReturnTraits<R>::kind,
                                              detail::StaticSignature<R, A...>(),
                                              std::span(packed).subspan(1)));
    }

    // Reads a public static field of type R.
    template <class R>
    R GetStatic(std::string_view field) const {
        return detail::Take<R>(detail::ReadStatic(ref(), field, detail::ReturnTraits<R>::kind,
                                                  detail::ReturnTraits<R>::descriptor));
    }

    const std::string& name() const { return name_; }
    bool released() const { return ref_ == nullptr; }
    // Drops the handle; calls on it then throw InvalidOperationException.
    void Release() { ref_.reset(); }

private:
    const std::shared_ptr<detail::ClassRef>& ref() const;
    std::string name_;
    std::shared_ptr<detail::ClassRef> ref_;
};

// A Java object implementing a Java interface, whose every call runs the C++
// callable bound under the method's name (with as many arguments as the
// Java call has).
//
//   JavaProxy listener("com.pirn.engine.BatteryListener");
//   listener.On(GE_BIND(this, NativeDevice::onBatteryChanged));   // name "onBatteryChanged"
//   device.Call("setBatteryListener", listener);
//
// - Callables take int, double, bool, std::string or JavaObject arguments
//   (a boxed Integer, Number, Boolean, String or any object; null reads as
//   0, false, empty text or a null handle) and return void or one of those.
// - A Java call runs the callable on the Java caller's thread, synchronously.
//   A C++ exception becomes a java.lang.RuntimeException in the Java caller,
//   and so does a call of a method with nothing bound, or a call after the
//   proxy was destroyed (the Java object may outlive it; it then does
//   nothing but throw).
// - equals, hashCode and toString are answered on the Java side.
// - Bind every method before handing the proxy to Java: binding takes a lock
//   that calls also take, but a call may arrive as soon as Java has it.
// Not copyable or movable: Java holds its address's stand-in (an id).
class JavaProxy {
public:
    explicit JavaProxy(std::string interfaceName);
    ~JavaProxy();
    JavaProxy(const JavaProxy&) = delete;
    JavaProxy& operator=(const JavaProxy&) = delete;

    // Binds a callable (lambda, function, ge::Func) under a Java method name.
    template <class F>
    JavaProxy& On(std::string method, F&& callable) {
        using Fn = decltype(std::function{callable});
        Handler handler = MakeHandler(method, Fn(std::forward<F>(callable)));
        Add(std::move(method), std::move(handler));
        return *this;
    }
    // Binds a named action (GE_BIND) under its method's own name: the text
    // after the last "::" of the bound name.
    template <class R, class... A>
    JavaProxy& On(const ge::Func<R, A...>& action) {
        std::string_view name = action.name();
        if (auto colons = name.rfind("::"); colons != std::string_view::npos)
            name.remove_prefix(colons + 2);
        if (name.empty())
            throw ge::ArgumentException("JavaProxy::On needs a named action (GE_BIND)");
        return On(std::string(name), std::function<R(A...)>(action));
    }

    const std::string& interfaceName() const { return interface_; }
    // The Java proxy object (made on first use), declared as the interface.
    const JavaObject& object() const;

    // What a bound callable receives and gives back, boxed (internal).
    struct Handler {
        size_t arity = 0;
        std::function<void*(void* env, void* args)> call;  // JNIEnv*, jobjectArray -> jobject
    };

private:
    void Add(std::string method, Handler handler);

    template <class R, class... A>
    static Handler MakeHandler(std::string method, std::function<R(A...)> fn);

    std::string interface_;
    int64_t id_;
    mutable std::once_flag made_;
    mutable JavaObject object_;
};

// ---- implementation details of the templates above

namespace detail {

struct Result {
    JavaKind kind = JavaKind::Void;
    std::string text;
    int32_t i = 0;
    double d = 0;
    bool z = false;
    JavaObject object;
};

template <class T>
Arg MakeArg(const T& value) {
    using C = Canon<T>;
    constexpr JavaKind kind = ArgTraits<C>::kind;
    Arg a{kind};
    if constexpr (kind == JavaKind::Int) {
        a.i = value;
    } else if constexpr (kind == JavaKind::Double) {
        a.d = value;
    } else if constexpr (kind == JavaKind::Boolean) {
        a.z = value;
    } else if constexpr (kind == JavaKind::String) {
        if constexpr (std::is_pointer_v<C>) {
            a.text = value ? std::string_view(value) : std::string_view();
        } else {
            a.text = value;
        }
    } else if constexpr (std::is_same_v<C, JavaProxy>) {
        a.object = &value.object();
    } else {
        a.object = &value;
    }
    return a;
}

template <class R>
R Take(Result&& r) {
    if constexpr (std::is_same_v<R, void>) {
        return;
    } else if constexpr (std::is_same_v<R, int>) {
        return r.i;
    } else if constexpr (std::is_same_v<R, double>) {
        return r.d;
    } else if constexpr (std::is_same_v<R, bool>) {
        return r.z;
    } else if constexpr (std::is_same_v<R, std::string>) {
        return std::move(r.text);
    } else {
        return std::move(r.object);
    }
}

// Unboxing of one proxy argument (jobject) into a C++ value; throws
// ge::ArgumentException naming the method and position on a kind mismatch.
int32_t UnboxInt(void* env, void* value, std::string_view method, size_t index);
double UnboxDouble(void* env, void* value, std::string_view method, size_t index);
bool UnboxBool(void* env, void* value, std::string_view method, size_t index);
std::string UnboxString(void* env, void* value, std::string_view method, size_t index);
JavaObject UnboxObject(void* env, void* value);
void* ArrayElement(void* env, void* array, size_t index);  // a local reference
void DeleteLocal(void* env, void* ref);
void* Box(void* env, int32_t v);
void* Box(void* env, double v);
void* Box(void* env, bool v);
void* Box(void* env, const std::string& v);
void* Box(void* env, const JavaObject& v);

template <class T>
T Unbox(void* env, void* value, std::string_view method, size_t index) {
    using C = Canon<T>;
    if constexpr (std::is_same_v<C, int>) {
        return UnboxInt(env, value, method, index);
    } else if constexpr (std::is_same_v<C, double>) {
        return UnboxDouble(env, value, method, index);
    } else if constexpr (std::is_same_v<C, bool>) {
        return UnboxBool(env, value, method, index);
    } else if constexpr (std::is_same_v<C, std::string>) {
        return UnboxString(env, value, method, index);
    } else if constexpr (std::is_same_v<C, JavaObject>) {
        return UnboxObject(env, value);
    } else {
        static_assert(kAlwaysFalse<T>,
                      "proxy callables take int, double, bool, std::string or JavaObject");
    }
}

// A local reference that is deleted at scope end (proxy argument reading).
struct LocalArg {
    void* env;
    void* ref;
    ~LocalArg() { DeleteLocal(env, ref); }
};

}  // namespace detail

template <class R, class... A>
JavaProxy::Handler JavaProxy::MakeHandler(std::string method, std::function<R(A...)> fn) {
    Handler h;
    h.arity = sizeof...(A);
    h.call = [fn = std::move(fn), method = std::move(method)](void* env, void* args) -> void* {
        auto read = [&]<size_t... I>(std::index_sequence<I...>) {
            // Braced initialisation reads the arguments in order.
            return std::tuple<detail::Canon<A>...>{[&] {
                detail::LocalArg element{env, detail::ArrayElement(env, args, I)};
                return detail::Unbox<A>(env, element.ref, method, I);
            }()...};
        };
        auto values = read(std::index_sequence_for<A...>{});
        if constexpr (std::is_void_v<R>) {
            std::apply(fn, std::move(values));
            return nullptr;
        } else {
            return detail::Box(env, std::apply(fn, std::move(values)));
        }
    };
    return h;
}

}  // namespace ge::java
