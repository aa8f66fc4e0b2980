/*
 * Carries calls from C++ into Java over JNI. Classes are found by dotted name and cached for the
 * process, and each ClassRef in turn caches the IDs of its methods, constructors and static
 * fields. A call resolves its member, packs the arguments as jvalues, makes the JNI call, checks
 * for a Java exception and turns the result into a C++ value or a JavaObject. Copies of a
 * JavaObject share an ObjectRef that owns one global reference. The Box and Unbox functions
 * convert single values between the two sides for proxy methods.
 */
#include "gameengine/java/java_bridge.h"

#include <map>
#include <mutex>
#include <unordered_map>

#include "gameengine/core/format.h"
#include "gameengine/java/jni_util.h"

namespace ge::java {
namespace detail {

bool Exiting();  // jvm.cpp

namespace {

// Gives a global reference back to the JVM. Once Exiting() is true the reference is left alone and
// CurrentEnv is not asked for an environment, so handles destroyed that late do not touch the JVM.
void DeleteGlobal(jobject ref) {
    if (!ref || Exiting())
        return;
    CurrentEnv()->DeleteGlobalRef(ref);
}

// One resolved lookup, holding either a method or a field ID. JNI IDs stay valid while their class
// is loaded, which the global reference in the owning ClassRef ensures.
struct Member {
    jmethodID method = nullptr;
    jfieldID field = nullptr;
    std::string signature;  // as reported in errors
    std::string declared;   // an object result's declared type, dotted
};

}  // namespace

// A Java class with the members looked up on it so far. The mutex guards the map alone. Entries
// are added but not erased, and map nodes do not move, so a reference to a Member stays good after
// the lock is gone. The first letter of a key keeps the sorts apart: s static method, i instance
// method, c constructor, f static field.
struct ClassRef {
    std::string name;  // dotted
    jclass cls = nullptr;
    std::mutex mutex;
    std::map<std::string, Member, std::less<>> members;

    ~ClassRef() { DeleteGlobal(cls); }
};

// Owns the global reference behind a JavaObject. Copies of the handle share it through a
// shared_ptr, so the reference is given up when the last copy goes.
struct ObjectRef {
    jobject obj = nullptr;
    std::shared_ptr<ClassRef> cls;  // its run-time class, looked up on first call
    std::once_flag classOnce;

    ~ObjectRef() { DeleteGlobal(obj); }
};

namespace {

// Classes by name, kept for the process: there are few, and a class handle
// made per call (as the native components do) then costs a map lookup.
std::mutex classesMutex;
// Allocated once and not deleted, so the end of the process runs no ClassRef destructor for the
// cached classes, whatever order static objects are torn down in.
std::unordered_map<std::string, std::shared_ptr<ClassRef>>& Classes() {
    static auto* classes = new std::unordered_map<std::string, std::shared_ptr<ClassRef>>();
    return *classes;
}

// A local reference ends with the native frame and belongs to one thread, so the ClassRef takes a
// global one of its own. The caller still owns the local.
std::shared_ptr<ClassRef> Wrap(JNIEnv* env, jclass local, std::string name) {
    auto ref = std::make_shared<ClassRef>();
    ref->name = std::move(name);
    ref->cls = static_cast<jclass>(env->NewGlobalRef(local));
    return ref;
}

// Looks in the cache first and asks the JVM on a miss. The lock is not held during FindClass,
// which can run class loading code in Java. Two threads may therefore both miss; emplace keeps the
// entry that came first, both get that one, and the spare ClassRef deletes its global reference. A
// failed lookup throws before the cache is touched, so the next call tries again.
std::shared_ptr<ClassRef> FindClassRef(std::string_view dotted) {
    {
        std::lock_guard lock(classesMutex);
        auto it = Classes().find(std::string(dotted));
        if (it != Classes().end())
            return it->second;
    }
    JNIEnv* env = CurrentEnv();
    LocalRef<jclass> local(env, env->FindClass(SlashName(dotted).c_str()));
    // The check follows the lookup at once because JNI allows hardly any call while a Java
    // exception is pending.
    CheckJava(env, dotted, "", "");
    if (!local)
        throw JavaException("java.lang.NoClassDefFoundError", std::string(dotted),
                            std::string(dotted), "", "");
    auto ref = Wrap(env, local.get(), std::string(dotted));
    std::lock_guard lock(classesMutex);
    return Classes().emplace(std::string(dotted), std::move(ref)).first->second;
}

// The class of a primitive or String parameter, or of an object's declared type.
LocalRef<jclass> ParameterClass(JNIEnv* env, const Arg& a) {
    auto primitive = [&](const char* box) {
        LocalRef<jclass> boxClass(env, env->FindClass(box));
        CheckJava(env, DotName(box), "TYPE", "");
        jfieldID type = env->GetStaticFieldID(boxClass.get(), "TYPE", "Ljava/lang/Class;");
        CheckJava(env, DotName(box), "TYPE", "Ljava/lang/Class;");
        return LocalRef<jclass>(
            env, static_cast<jclass>(env->GetStaticObjectField(boxClass.get(), type)));
    };
    switch (a.kind) {
        case JavaKind::Int:
            return primitive("java/lang/Integer");
        case JavaKind::Double:
            return primitive("java/lang/Double");
        case JavaKind::Boolean:
            return primitive("java/lang/Boolean");
        case JavaKind::String:
            return {env, env->FindClass("java/lang/String")};
        default: {
            std::string type = a.object ? a.object->declaredType() : "java.lang.Object";
            LocalRef<jclass> cls(env, env->FindClass(SlashName(type).c_str()));
            CheckJava(env, type, "", "");
            return cls;
        }
    }
}

// An int, a String and an object declared as java.util.List give
// "ILjava/lang/String;Ljava/util/List;". JNI matches descriptors exactly and does no overload
// resolution, so an object declared as java.util.ArrayList does not find a method that takes a
// List; JavaObject::As changes the declared type for such a call.
std::string ParameterDescriptors(std::span<const Arg> args) {
    std::string s;
    for (const Arg& a : args) {
        switch (a.kind) {
            case JavaKind::Int:
                s += 'I';
                break;
            case JavaKind::Double:
                s += 'D';
                break;
            case JavaKind::Boolean:
                s += 'Z';
                break;
            case JavaKind::String:
                s += "Ljava/lang/String;";
                break;
            default:
                s +=
                    "L" + SlashName(a.object ? a.object->declaredType() : "java.lang.Object") + ";";
        }
    }
    return s;
}

// Empty for Object, since the kind alone does not say which class is returned. FindMethod sends
// that case through reflection.
std::string_view ResultDescriptor(JavaKind kind) {
    switch (kind) {
        case JavaKind::Void:
            return "V";
        case JavaKind::Int:
            return "I";
        case JavaKind::Double:
            return "D";
        case JavaKind::Boolean:
            return "Z";
        case JavaKind::String:
            return "Ljava/lang/String;";
        default:
            return {};
    }
}

// Finds a public method returning an object by name and parameter types
// (Class.getMethod), since JNI's own lookup needs the declared result type.
Member ReflectMethod(JNIEnv* env, ClassRef& cls, std::string_view name, bool isStatic,
                     std::span<const Arg> args, const std::string& params) {
    // The result type is not known yet, so errors up to that point show "L?;" in its place, as in
    // "(I)L?;" for one int argument.
    const std::string where = "(" + params + ")L?;";
    LocalRef<jclass> classClass(env, env->FindClass("java/lang/Class"));
    LocalRef<jobjectArray> types(
        env, env->NewObjectArray(static_cast<jsize>(args.size()), classClass.get(), nullptr));
    CheckJava(env, cls.name, name, where);
    for (size_t i = 0; i < args.size(); ++i) {
        // Released at the end of each round, because the array holds its own reference to the
        // class.
        LocalRef<jclass> p = ParameterClass(env, args[i]);
        env->SetObjectArrayElement(types.get(), static_cast<jsize>(i), p.get());
    }
    jmethodID getMethod =
        env->GetMethodID(classClass.get(), "getMethod",
                         "(Ljava/lang/String;[Ljava/lang/Class;)Ljava/lang/reflect/Method;");
    LocalRef<jstring> jname = NewJavaString(env, name);
    LocalRef<jobject> method(env,
                             env->CallObjectMethod(cls.cls, getMethod, jname.get(), types.get()));
    // When no public method fits, getMethod has thrown and method is null, so this must come
    // before the calls on it below.
    CheckJava(env, cls.name, name, where);

    LocalRef<jclass> methodClass(env, env->GetObjectClass(method.get()));
    jmethodID getReturnType =
        env->GetMethodID(methodClass.get(), "getReturnType", "()Ljava/lang/Class;");
    jmethodID getModifiers = env->GetMethodID(methodClass.get(), "getModifiers", "()I");
    LocalRef<jclass> resultType(
        env, static_cast<jclass>(env->CallObjectMethod(method.get(), getReturnType)));
    const jint modifiers = env->CallIntMethod(method.get(), getModifiers);
    CheckJava(env, cls.name, name, where);
    constexpr jint kStatic = 0x0008;  // java.lang.reflect.Modifier.STATIC

    Member m;
    // The declared type travels with the Member and becomes that of each returned handle. A method
    // without arguments returning java.util.List gets "()Ljava/util/List;" as its signature.
    m.declared = ClassName(env, resultType.get());
    m.signature = "(" + params + ")L" + SlashName(m.declared) + ";";
    LocalRef<jclass> classOfResult(env, env->GetObjectClass(resultType.get()));
    jmethodID isPrimitive = env->GetMethodID(classOfResult.get(), "isPrimitive", "()Z");
    const bool primitive = env->CallBooleanMethod(resultType.get(), isPrimitive);
    CheckJava(env, cls.name, name, where);
    // getMethod matches by name and parameters only, so result type and staticness are tested
    // here. Invoke picks the JNI call from both, and JNI does not define what a call of the wrong
    // sort does. isPrimitive is true for void as well, so a void method ends up here too.
    if (primitive || ((modifiers & kStatic) != 0) != isStatic) {
        std::string what = primitive ? "returns " + m.declared + ", not an object"
                                     : (isStatic ? "is not static" : "is static");
        throw JavaException("java.lang.NoSuchMethodError", std::string(name) + " " + what, cls.name,
                            std::string(name), m.signature);
    }
    // The ID works with the usual Call...MethodA functions, so from here on a call costs no
    // reflection.
    m.method = env->FromReflectedMethod(method.get());
    return m;
}

// Resolves a method once per class and key. An instance method size returning int gets the key "i
// size()I", and get with a String argument and an object result gets "i
// get(Ljava/lang/String;)L?;". The lock is held through the lookup, so a second thread waits and
// then finds the entry. A lookup that fails throws before emplace, so failures are not cached.
const Member& FindMethod(JNIEnv* env, ClassRef& cls, std::string_view name, bool isStatic,
                         JavaKind result, std::string_view signature, std::span<const Arg> args) {
    std::string params;
    std::string key;
    if (signature.empty()) {
        params = ParameterDescriptors(args);
        key = "(" + params + ")" +
              (result == JavaKind::Object ? "L?;" : std::string(ResultDescriptor(result)));
    } else {
        key = std::string(signature);
    }
    key = (isStatic ? "s " : "i ") + std::string(name) + key;
    std::lock_guard lock(cls.mutex);
    if (auto it = cls.members.find(key); it != cls.members.end())
        return it->second;
    Member m;
    if (result == JavaKind::Object) {
        m = ReflectMethod(env, cls, name, isStatic, args, params);
    } else {
        m.signature = signature.empty() ? "(" + params + ")" + std::string(ResultDescriptor(result))
                                        : std::string(signature);
        const std::string n(name);
        m.method = isStatic ? env->GetStaticMethodID(cls.cls, n.c_str(), m.signature.c_str())
                            : env->GetMethodID(cls.cls, n.c_str(), m.signature.c_str());
        CheckJava(env, cls.name, name, m.signature);
    }
    return cls.members.emplace(std::move(key), std::move(m)).first->second;
}

// The arguments as jvalues, with the strings made for them held until the call ends.
struct Packed {
    std::vector<jvalue> values;
    std::vector<LocalRef<jstring>> strings;
};

// jvalue is a union, so the field written must match the parameter type in the descriptor. The
// object values are borrowed from p.strings and from the caller's handles, and both must outlive
// the JNI call. An object argument without a handle is passed as Java null.
Packed Pack(JNIEnv* env, std::span<const Arg> args) {
    Packed p;
    p.values.resize(args.size());
    p.strings.reserve(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        const Arg& a = args[i];
        jvalue& v = p.values[i];
        switch (a.kind) {
            case JavaKind::Int:
                v.i = a.i;
                break;
            case JavaKind::Double:
                v.d = a.d;
                break;
            case JavaKind::Boolean:
                v.z = a.z ? JNI_TRUE : JNI_FALSE;
                break;
            case JavaKind::String:
                p.strings.push_back(NewJavaString(env, a.text));
                v.l = p.strings.back().get();
                break;
            default:
                v.l = a.object ? static_cast<jobject>(a.object->jni()) : nullptr;
        }
    }
    return p;
}

}  // namespace

// Calls a method; a null object means a static call on cls. FindMethod runs first, so an unknown
// method throws before any argument is converted. The switch is needed because JNI has a separate
// call function for each result type.
Result Invoke(const std::shared_ptr<ClassRef>& cls, const ObjectRef* object,
              std::string_view member, JavaKind result, std::string_view signature,
              std::span<const Arg> args) {
    JNIEnv* env = CurrentEnv();
    const bool isStatic = object == nullptr;
    const Member& m = FindMethod(env, *cls, member, isStatic, result, signature, args);
    Packed p = Pack(env, args);
    const jvalue* v = p.values.data();
    Result r;
    r.kind = result;
    jobject self = isStatic ? nullptr : object->obj;
    switch (result) {
        case JavaKind::Void:
            isStatic ? env->CallStaticVoidMethodA(cls->cls, m.method, v)
                     : env->CallVoidMethodA(self, m.method, v);
            break;
        case JavaKind::Int:
            r.i = isStatic ? env->CallStaticIntMethodA(cls->cls, m.method, v)
                           : env->CallIntMethodA(self, m.method, v);
            break;
        case JavaKind::Double:
            r.d = isStatic ? env->CallStaticDoubleMethodA(cls->cls, m.method, v)
                           : env->CallDoubleMethodA(self, m.method, v);
            break;
        case JavaKind::Boolean:
            r.z = (isStatic ? env->CallStaticBooleanMethodA(cls->cls, m.method, v)
                            : env->CallBooleanMethodA(self, m.method, v)) != JNI_FALSE;
            break;
        case JavaKind::String:
        case JavaKind::Object: {
            LocalRef<jobject> out(env, isStatic
                                           ? env->CallStaticObjectMethodA(cls->cls, m.method, v)
                                           : env->CallObjectMethodA(self, m.method, v));
            // Checked before the result is used, since converting it makes further JNI calls. This
            // branch returns by itself because the local reference ends with the scope.
            CheckJava(env, cls->name, member, m.signature);
            if (result == JavaKind::String) {
                r.text = ToUtf8(env, static_cast<jstring>(out.get()));
            } else if (out) {
                // The handle needs a global reference to outlast out. A Java null leaves r.object
                // empty.
                r.object = AdoptGlobalRef(env->NewGlobalRef(out.get()), m.declared);
            }
            return r;
        }
    }
    // For the primitive kinds the value in r means nothing if the method threw, so the check
    // stands between the call and the return.
    CheckJava(env, cls->name, member, m.signature);
    return r;
}

// Reads a static field, resolving it on first use. The ID is cached but the value is read anew on
// each call, so changes made in Java are seen.
Result ReadStatic(const std::shared_ptr<ClassRef>& cls, std::string_view field, JavaKind kind,
                  std::string_view descriptor) {
    JNIEnv* env = CurrentEnv();
    Member m;
    {
        // The descriptor is part of the key: MAX_VALUE read as an int is cached under "f MAX_VALUE
        // I".
        const std::string key = "f " + std::string(field) + " " + std::string(descriptor);
        std::lock_guard lock(cls->mutex);
        auto it = cls->members.find(key);
        if (it == cls->members.end()) {
            if (kind == JavaKind::Object) {
                // An object field of any declared type: Class.getField.
                LocalRef<jclass> classClass(env, env->FindClass("java/lang/Class"));
                jmethodID getField = env->GetMethodID(
                    classClass.get(), "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
                LocalRef<jstring> jname = NewJavaString(env, field);
                LocalRef<jobject> reflected(env,
                                            env->CallObjectMethod(cls->cls, getField, jname.get()));
                CheckJava(env, cls->name, field, "L?;");
                LocalRef<jclass> fieldClass(env, env->GetObjectClass(reflected.get()));
                jmethodID getType =
                    env->GetMethodID(fieldClass.get(), "getType", "()Ljava/lang/Class;");
                LocalRef<jclass> type(
                    env, static_cast<jclass>(env->CallObjectMethod(reflected.get(), getType)));
                CheckJava(env, cls->name, field, "L?;");
                m.declared = ClassName(env, type.get());
                m.signature = "L" + SlashName(m.declared) + ";";
                m.field = env->FromReflectedField(reflected.get());
            } else {
                m.signature = std::string(descriptor);
                m.field = env->GetStaticFieldID(cls->cls, std::string(field).c_str(),
                                                m.signature.c_str());
                CheckJava(env, cls->name, field, m.signature);
            }
            it = cls->members.emplace(key, m).first;
        }
        // Copied out so that the read below runs without the lock.
        m = it->second;
    }
    Result r;
    r.kind = kind;
    switch (kind) {
        case JavaKind::Int:
            r.i = env->GetStaticIntField(cls->cls, m.field);
            break;
        case JavaKind::Double:
            r.d = env->GetStaticDoubleField(cls->cls, m.field);
            break;
        case JavaKind::Boolean:
            r.z = env->GetStaticBooleanField(cls->cls, m.field) != JNI_FALSE;
            break;
        case JavaKind::String:
        case JavaKind::Object: {
            LocalRef<jobject> out(env, env->GetStaticObjectField(cls->cls, m.field));
            CheckJava(env, cls->name, field, m.signature);
            if (kind == JavaKind::String)
                r.text = ToUtf8(env, static_cast<jstring>(out.get()));
            else if (out)
                r.object = AdoptGlobalRef(env->NewGlobalRef(out.get()), m.declared);
            return r;
        }
        case JavaKind::Void:
            break;
    }
    CheckJava(env, cls->name, field, m.signature);
    return r;
}

// Creates an object with the constructor whose parameters match the arguments' descriptors
// exactly. JNI names constructors "<init>" and gives them a void result, so one int argument looks
// up "(I)V" and is cached as "c (I)V". The new handle has className as its declared type.
JavaObject Construct(std::string_view className, std::span<const Arg> args) {
    std::shared_ptr<ClassRef> cls = FindClassRef(className);
    JNIEnv* env = CurrentEnv();
    const std::string signature = "(" + ParameterDescriptors(args) + ")V";
    jmethodID ctor = nullptr;
    {
        const std::string key = "c " + signature;
        std::lock_guard lock(cls->mutex);
        auto it = cls->members.find(key);
        if (it == cls->members.end()) {
            Member m;
            m.signature = signature;
            m.method = env->GetMethodID(cls->cls, "<init>", signature.c_str());
            CheckJava(env, cls->name, "<init>", signature);
            it = cls->members.emplace(key, m).first;
        }
        ctor = it->second.method;
    }
    Packed p = Pack(env, args);
    LocalRef<jobject> made(env, env->NewObjectA(cls->cls, ctor, p.values.data()));
    CheckJava(env, cls->name, "<init>", signature);
    return AdoptGlobalRef(env->NewGlobalRef(made.get()), std::string(className));
}

// ---- proxy argument boxing

namespace {

// The box classes and their methods, resolved once. The classes are global references kept for the
// process, which also keeps the method IDs valid.
struct Boxes {
    jclass integer, number, boolean, string, dbl;
    jmethodID intValue, doubleValue, booleanValue, integerOf, doubleOf, booleanOf;
};

const Boxes& BoxClasses(JNIEnv* env) {
    // A function-local static is initialised by one thread while others wait. If a class is
    // missing and the lambda throws, the static counts as not initialised and the next call tries
    // again.
    static const Boxes boxes = [env] {
        auto global = [env](const char* name) {
            LocalRef<jclass> c(env, env->FindClass(name));
            CheckJava(env, DotName(name), "", "");
            return static_cast<jclass>(env->NewGlobalRef(c.get()));
        };
        Boxes b{};
        b.integer = global("java/lang/Integer");
        b.number = global("java/lang/Number");
        b.boolean = global("java/lang/Boolean");
        b.string = global("java/lang/String");
        b.dbl = global("java/lang/Double");
        b.intValue = env->GetMethodID(b.integer, "intValue", "()I");
        // Taken from Number rather than Double, so that UnboxDouble can read other number boxes
        // too.
        b.doubleValue = env->GetMethodID(b.number, "doubleValue", "()D");
        b.booleanValue = env->GetMethodID(b.boolean, "booleanValue", "()Z");
        b.integerOf = env->GetStaticMethodID(b.integer, "valueOf", "(I)Ljava/lang/Integer;");
        b.doubleOf = env->GetStaticMethodID(b.dbl, "valueOf", "(D)Ljava/lang/Double;");
        b.booleanOf = env->GetStaticMethodID(b.boolean, "valueOf", "(Z)Ljava/lang/Boolean;");
        CheckJava(env, "java.lang.Integer", "valueOf", "");
        return b;
    }();
    return boxes;
}

// The value must not be null, as its class is read for the message. Index counts from 0 and the
// message from 1, so index 0 is reported as argument 1.
[[noreturn]] void WrongKind(JNIEnv* env, jobject value, std::string_view method, size_t index,
                            const char* wanted) {
    LocalRef<jclass> cls(env, env->GetObjectClass(value));
    throw ArgumentException(Format("proxy method {0}: argument {1} is {2}, wants {3}", method,
                                   index + 1, ClassName(env, cls.get()), wanted));
}

}  // namespace

// Returns a local reference that the caller owns and can drop with DeleteLocal. An index outside
// the array leaves a Java exception pending.
void* ArrayElement(void* env, void* array, size_t index) {
    auto* e = static_cast<JNIEnv*>(env);
    return e->GetObjectArrayElement(static_cast<jobjectArray>(array), static_cast<jsize>(index));
}

void DeleteLocal(void* env, void* ref) {
    if (ref)
        static_cast<JNIEnv*>(env)->DeleteLocalRef(static_cast<jobject>(ref));
}

// A null argument reads as 0. Only an Integer is accepted: a Long or Short is refused, not
// converted.
int32_t UnboxInt(void* envp, void* value, std::string_view method, size_t index) {
    auto* env = static_cast<JNIEnv*>(envp);
    auto v = static_cast<jobject>(value);
    if (!v)
        return 0;
    const Boxes& b = BoxClasses(env);
    if (!env->IsInstanceOf(v, b.integer))
        WrongKind(env, v, method, index, "an Integer");
    return env->CallIntMethod(v, b.intValue);
}

// Accepts any Number, so an Integer 3 arrives as 3.0. A Long beyond 2^53 may be rounded, as Java's
// doubleValue does. Null reads as 0.
double UnboxDouble(void* envp, void* value, std::string_view method, size_t index) {
    auto* env = static_cast<JNIEnv*>(envp);
    auto v = static_cast<jobject>(value);
    if (!v)
        return 0;
    const Boxes& b = BoxClasses(env);
    if (!env->IsInstanceOf(v, b.number))
        WrongKind(env, v, method, index, "a Number");
    return env->CallDoubleMethod(v, b.doubleValue);
}

bool UnboxBool(void* envp, void* value, std::string_view method, size_t index) {
    auto* env = static_cast<JNIEnv*>(envp);
    auto v = static_cast<jobject>(value);
    if (!v)
        return false;
    const Boxes& b = BoxClasses(env);
    if (!env->IsInstanceOf(v, b.boolean))
        WrongKind(env, v, method, index, "a Boolean");
    return env->CallBooleanMethod(v, b.booleanValue) != JNI_FALSE;
}

// Null becomes an empty string, so the caller cannot tell the two apart.
std::string UnboxString(void* envp, void* value, std::string_view method, size_t index) {
    auto* env = static_cast<JNIEnv*>(envp);
    auto v = static_cast<jobject>(value);
    if (!v)
        return {};
    if (!env->IsInstanceOf(v, BoxClasses(env).string))
        WrongKind(env, v, method, index, "a String");
    return ToUtf8(env, static_cast<jstring>(v));
}

// The new handle holds its own global reference; the caller's local one is untouched. Its declared
// type is the run-time class, so passing it on to a method that declares a supertype needs As
// first. Null gives a null handle.
JavaObject UnboxObject(void* envp, void* value) {
    auto* env = static_cast<JNIEnv*>(envp);
    auto v = static_cast<jobject>(value);
    if (!v)
        return {};
    LocalRef<jclass> cls(env, env->GetObjectClass(v));
    return AdoptGlobalRef(env->NewGlobalRef(v), ClassName(env, cls.get()));
}

// Like the other Box overloads, returns a local reference that passes to the caller.
void* Box(void* envp, int32_t v) {
    auto* env = static_cast<JNIEnv*>(envp);
    const Boxes& b = BoxClasses(env);
    return env->CallStaticObjectMethod(b.integer, b.integerOf, static_cast<jint>(v));
}

void* Box(void* envp, double v) {
    auto* env = static_cast<JNIEnv*>(envp);
    const Boxes& b = BoxClasses(env);
    return env->CallStaticObjectMethod(b.dbl, b.doubleOf, v);
}

void* Box(void* envp, bool v) {
    auto* env = static_cast<JNIEnv*>(envp);
    const Boxes& b = BoxClasses(env);
    return env->CallStaticObjectMethod(b.boolean, b.booleanOf, v ? JNI_TRUE : JNI_FALSE);
}

// release() gives up the wrapper's ownership; otherwise the reference would be deleted on return.
void* Box(void* envp, const std::string& v) {
    return NewJavaString(static_cast<JNIEnv*>(envp), v).release();
}

// A second, local reference is made so that the caller can delete its result without harming the
// handle's global one. A null handle gives null.
void* Box(void* envp, const JavaObject& v) {
    auto* env = static_cast<JNIEnv*>(envp);
    return v ? env->NewLocalRef(static_cast<jobject>(v.jni())) : nullptr;
}

}  // namespace detail

// ---- handles

JavaObject AdoptGlobalRef(void* globalRef, std::string declaredType) {
    JavaObject o;
    if (globalRef) {
        o.ref_ = std::make_shared<detail::ObjectRef>();
        o.ref_->obj = static_cast<jobject>(globalRef);
    }
    if (!declaredType.empty())
        o.declared_ = std::move(declaredType);
    return o;
}

// Drops this handle's share only; other copies keep the object alive. Later calls through this
// handle find it null and throw.
void JavaObject::Release() {
    ref_.reset();
}

// Finds the run-time class on first use, once for all copies of the handle. The ClassRef is made
// from the object itself and does not enter the cache by name, since classes from different
// loaders can share a name.
const std::shared_ptr<detail::ClassRef>& JavaObject::classRef() const {
    if (!ref_)
        throw NullReferenceException("java: call on a null Java object");
    std::call_once(ref_->classOnce, [this] {
        JNIEnv* env = detail::CurrentEnv();
        detail::LocalRef<jclass> cls(env, env->GetObjectClass(ref_->obj));
        ref_->cls = detail::Wrap(env, cls.get(), detail::ClassName(env, cls.get()));
    });
    return ref_->cls;
}

const detail::ObjectRef* JavaObject::objectRef(std::string_view method) const {
    if (!ref_) {
        throw NullReferenceException(Format("java: {0} called on a null {1}", method, declared_));
    }
    return ref_.get();
}

// Empty for a null handle. Otherwise the string belongs to the shared ClassRef, so the reference
// is good only while some copy of the handle lives.
const std::string& JavaObject::className() const {
    static const std::string none;
    return ref_ ? classRef()->name : none;
}

// Shares the same Java object and changes just the type used in descriptors; Java is not asked
// whether it fits. An ArrayList passed as As("java.util.List") is described as "Ljava/util/List;".
JavaObject JavaObject::As(std::string_view declaredType) const {
    JavaObject o = *this;
    o.declared_ = std::string(declaredType);
    return o;
}

// Identity as with == in Java, not equals. Two handles may hold different global references to one
// object, so the pointers cannot be compared directly. Two null handles count as the same.
bool JavaObject::Is(const JavaObject& other) const {
    if (!ref_ || !other.ref_)
        return !ref_ && !other.ref_;
    return detail::CurrentEnv()->IsSameObject(ref_->obj, other.ref_->obj) != JNI_FALSE;
}

// Borrowed: the reference stays owned by the handle and must not be deleted by the caller.
void* JavaObject::jni() const {
    return ref_ ? ref_->obj : nullptr;
}

// The class is looked up at once, so a missing one throws here and not at the first call.
JavaClass::JavaClass(std::string_view className)
    : name_(className), ref_(detail::FindClassRef(className)) {}

const std::shared_ptr<detail::ClassRef>& JavaClass::ref() const {
    if (!ref_)
        throw InvalidOperationException(Format("java: class handle {0} was released", name_));
    return ref_;
}

}  // namespace ge::java
