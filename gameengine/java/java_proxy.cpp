/*
 * Carries Java calls to C++ handlers. A JavaProxy enters a Dispatch in a shared registry under a
 * fresh id, Add fills its handler table, and object() has the Java factory make an object that is
 * given this id. InvokeNative receives the id, a method name and the arguments, picks the handler
 * by name and argument count under registryMutex, and runs it after the lock is released. C++
 * exceptions are turned into Java ones there.
 */
#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>

#include "gameengine/core/format.h"
#include "gameengine/java/java_bridge.h"
#include "gameengine/java/jni_util.h"

namespace ge::java {
namespace {

constexpr const char* kProxyClass = "com/pirn/engine/bridge/NativeProxy";

// Java holds a proxy's id, never its address: a call that arrives after the
// C++ proxy is gone finds no entry and fails on the Java side.
struct Dispatch {
    std::string interfaceName;
    // Overloads share a key and differ in arity; Add keeps at most one entry for a name and arity.
    std::multimap<std::string, JavaProxy::Handler, std::less<>> handlers;
};

// Guards the map and also the handler tables of the Dispatches in it.
std::mutex registryMutex;
std::unordered_map<int64_t, std::shared_ptr<Dispatch>>& Registry() {
    // Allocated once and not deleted, so a proxy destroyed among the static destructors still
    // finds a live map.
    static auto* registry = new std::unordered_map<int64_t, std::shared_ptr<Dispatch>>();
    return *registry;
}
// Counts up without reuse, so a stale id does not reach a later proxy.
std::atomic<int64_t> nextId{1};

void ThrowJava(JNIEnv* env, const char* cls, const std::string& message) {
    // A pending exception is the earlier cause and stays; JNI also forbids FindClass while one is
    // pending.
    if (env->ExceptionCheck())
        return;
    detail::LocalRef<jclass> c(env, env->FindClass(cls));
    if (c)
        env->ThrowNew(c.get(), message.c_str());
}

jobject JNICALL InvokeNative(JNIEnv* env, jclass, jlong id, jstring jmethod, jobjectArray args) {
    std::string method;
    try {
        method = detail::ToUtf8(env, jmethod);
        const size_t arity = args ? static_cast<size_t>(env->GetArrayLength(args)) : 0;
        // Both are copied out so that the handler runs unlocked: it may itself create, fill or
        // destroy a proxy, which takes the same non-recursive mutex.
        std::shared_ptr<Dispatch> dispatch;
        JavaProxy::Handler handler;
        {
            std::lock_guard lock(registryMutex);
            auto it = Registry().find(id);
            if (it != Registry().end())
                dispatch = it->second;
            if (dispatch) {
                auto [from, to] = dispatch->handlers.equal_range(method);
                for (auto h = from; h != to; ++h) {
                    if (h->second.arity == arity)
                        handler = h->second;
                }
            }
        }
        if (!dispatch) {
            ThrowJava(env, "java/lang/IllegalStateException",
                      Format("native proxy {0} was released; {1} not delivered", id, method));
            return nullptr;
        }
        // A name registered with arity 1 but called with 2 arguments ends here.
        if (!handler.call) {
            ThrowJava(env, "java/lang/UnsupportedOperationException",
                      Format("{0}.{1} with {2} arguments has no C++ method",
                             dispatch->interfaceName, method, arity));
            return nullptr;
        }
        return static_cast<jobject>(handler.call(env, args));
    } catch (const JavaException& e) {
        ThrowJava(env, "java/lang/RuntimeException",
                  std::string("C++ ") + method + ": " + e.what());
    } catch (const std::exception& e) {
        ThrowJava(env, "java/lang/RuntimeException",
                  std::string("C++ ") + method + ": " + e.what());
    } catch (...) {
        ThrowJava(env, "java/lang/RuntimeException", std::string("C++ ") + method + " failed");
    }
    return nullptr;
}

// The handler class, with its native method registered once.
jclass ProxyClass(JNIEnv* env) {
    // If this throws, the static stays unset and the next call tries again. The global reference
    // keeps the class usable from other threads and after the local one is deleted.
    static jclass cls = [env] {
        detail::LocalRef<jclass> local(env, env->FindClass(kProxyClass));
        detail::CheckJava(env, detail::DotName(kProxyClass), "", "");
        JNINativeMethod natives[] = {
            {const_cast<char*>("invokeNative"),
             const_cast<char*>("(JLjava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;"),
             reinterpret_cast<void*>(&InvokeNative)},
        };
        env->RegisterNatives(local.get(), natives, 1);
        detail::CheckJava(env, detail::DotName(kProxyClass), "invokeNative",
                          "(JLjava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;");
        return static_cast<jclass>(env->NewGlobalRef(local.get()));
    }();
    return cls;
}

}  // namespace

// Needs no JVM: the Java object is made later, by object().
JavaProxy::JavaProxy(std::string interfaceName)
    : interface_(std::move(interfaceName)), id_(nextId++) {
    auto dispatch = std::make_shared<Dispatch>();
    dispatch->interfaceName = interface_;
    std::lock_guard lock(registryMutex);
    Registry()[id_] = std::move(dispatch);
}

// Does not wait for a handler that InvokeNative has already copied out; later calls get
// IllegalStateException.
JavaProxy::~JavaProxy() {
    std::lock_guard lock(registryMutex);
    Registry().erase(id_);
}

void JavaProxy::Add(std::string method, Handler handler) {
    std::lock_guard lock(registryMutex);
    auto& handlers = Registry().at(id_)->handlers;
    // A second callable of the same name and arity replaces the first.
    auto [from, to] = handlers.equal_range(method);
    for (auto h = from; h != to; ++h) {
        if (h->second.arity == handler.arity) {
            h->second = std::move(handler);
            return;
        }
    }
    handlers.emplace(std::move(method), std::move(handler));
}

const JavaObject& JavaProxy::object() const {
    // An exception leaves made_ unset, so a later call retries; after success the same object is
    // returned.
    std::call_once(made_, [this] {
        JNIEnv* env = detail::CurrentEnv();
        jclass cls = ProxyClass(env);
        const char* sig = "(Ljava/lang/String;J)Ljava/lang/Object;";
        jmethodID create = env->GetStaticMethodID(cls, "create", sig);
        detail::CheckJava(env, detail::DotName(kProxyClass), "create", sig);
        detail::LocalRef<jstring> name = detail::NewJavaString(env, interface_);
        detail::LocalRef<jobject> made(
            env, env->CallStaticObjectMethod(cls, create, name.get(), static_cast<jlong>(id_)));
        detail::CheckJava(env, detail::DotName(kProxyClass), "create", sig);
        object_ = AdoptGlobalRef(env->NewGlobalRef(made.get()), interface_);
    });
    return object_;
}

}  // namespace ge::java
