/*
 * Starts the process's JVM on first need and gives threads their JNIEnv. CurrentEnv goes through
 * Machine, which starts the JVM under vmMutex if none runs, and then attaches the calling thread
 * if it is new to the JVM. Vm::Configure has to come before that first use, because the options
 * are read once, during the start. The helpers at the end convert strings between UTF-8 and UTF-16
 * and turn a pending Java exception into a C++ JavaException.
 */
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "gameengine/core/format.h"
#include "gameengine/core/log.h"
#include "gameengine/java/java_bridge.h"
#include "gameengine/java/jni_util.h"

#ifndef QL_JVM_LIBRARY
#error "QL_JVM_LIBRARY names libjvm.so (set by gameengine/CMakeLists.txt)"
#endif
#ifndef QL_JAVA_CLASSPATH
#error "QL_JAVA_CLASSPATH names the bridge's jar (set by gameengine/CMakeLists.txt)"
#endif
#ifndef QL_JAVA_CLASS_ARCHIVE
#error "QL_JAVA_CLASS_ARCHIVE names the archive of the jar's classes (set by java/CMakeLists.txt)"
#endif
#ifndef QL_JVM_MAX_HEAP
#error "QL_JVM_MAX_HEAP is the JVM's heap cap, shared with the class archive's dump"
#endif

namespace ge::java {

void RegisterHostNatives(JNIEnv* env);  // host.cpp

namespace {

using CreateVmFn = jint (*)(JavaVM**, void**, void*);
using CreatedVmsFn = jint (*)(JavaVM**, jsize, jsize*);

// Serialises the start and guards configured and vmStats.
std::mutex vmMutex;
// Null until a JVM has been created or found, and not reset afterwards. Atomic, so that once the
// JVM runs it is read without vmMutex.
std::atomic<JavaVM*> vm{nullptr};
VmOptions configured;
VmStats vmStats;
// Set when the process is exiting: global references are then left to the
// JVM's end instead of being deleted from static destructors.
std::atomic<bool> exiting{false};

// The second field of statm is the resident size in pages: 25600 pages of 4096 bytes give 25600 *
// 4 = 102400 KiB. An unreadable file gives 0.
long ResidentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Detaches a thread the bridge attached, when the thread ends.
struct AttachedThread {
    bool attached = false;
    ~AttachedThread() {
        // A thread must detach before it ends, but once exit has begun the JVM is no longer called
        // from here.
        if (attached && !exiting) {
            if (JavaVM* v = vm.load())
                v->DetachCurrentThread();
        }
    }
};
thread_local AttachedThread attachedThread;

// Nanoseconds only break a tie in seconds: 10 s + 900000000 ns is before 11 s + 100000000 ns.
bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The JVM refuses an archive made from another jar or by another JVM, and
// then shares no classes at all, not even the JDK's own. The build remakes
// the archive whenever the jar changes, so one older than the jar, or than
// the JVM's installation (its library's change time), is left out and the
// JDK's default archive serves instead.
bool ArchiveIsCurrent(const std::string& archive) {
    struct stat made = {}, jar = {}, jvm = {};
    if (archive.empty() || stat(archive.c_str(), &made) != 0 || !S_ISREG(made.st_mode))
        return false;
    // A jar that cannot be examined does not rule the archive out, and equal times count as
    // current.
    if (stat(QL_JAVA_CLASSPATH, &jar) == 0 && Before(made.st_mtim, jar.st_mtim))
        return false;
    // The change time is used because an installer can restore an old modification time, while the
    // change time still moves when the file is put in place.
    if (stat(QL_JVM_LIBRARY, &jvm) == 0 && Before(made.st_mtim, jvm.st_ctim))
        return false;
    return true;
}

// Whether the running JVM maps shared classes: "java.vm.info" then names
// "sharing" ("mixed mode, emulated-client, sharing"). An archive the JVM
// refused leaves sharing off.
bool SharesClasses(JNIEnv* env) {
    // Stays false when a lookup or the call fails.
    bool sharing = false;
    detail::LocalRef<jclass> system(env, env->FindClass("java/lang/System"));
    jmethodID get = system ? env->GetStaticMethodID(system.get(), "getProperty",
                                                    "(Ljava/lang/String;)Ljava/lang/String;")
                           : nullptr;
    if (get) {
        detail::LocalRef<jstring> key = detail::NewJavaString(env, "java.vm.info");
        detail::LocalRef<jstring> info(
            env, static_cast<jstring>(env->CallStaticObjectMethod(system.get(), get, key.get())));
        if (!env->ExceptionCheck())
            sharing = detail::ToUtf8(env, info.get()).find("sharing") != std::string::npos;
    }
    // The caller goes on to make JNI calls, so no exception from the lookups or the call may stay
    // pending.
    env->ExceptionClear();
    return sharing;
}

double SecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Call with vmMutex held. It looks at vm again because another thread may have finished the start
// between Machine's unlocked check and the lock.
JavaVM* StartLocked() {
    if (JavaVM* v = vm.load())
        return v;
    // The whole start is timed, not only the creation call: opening libjvm
    // and the first class from the jar (which builds the class path's
    // loader) cost as much as creating the JVM itself.
    VmStats stats;
    stats.residentBeforeKiB = ResidentKiB();
    const auto t0 = std::chrono::steady_clock::now();
    // The handle is not closed: the library has to stay mapped as long as the JVM is in use.
    void* lib = dlopen(QL_JVM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        throw SystemException(
            Format("java: cannot load the JVM library {0}: {1}", QL_JVM_LIBRARY, why ? why : ""));
    }
    auto created = reinterpret_cast<CreatedVmsFn>(dlsym(lib, "JNI_GetCreatedJavaVMs"));
    auto create = reinterpret_cast<CreateVmFn>(dlsym(lib, "JNI_CreateJavaVM"));
    if (!created || !create)
        throw SystemException("java: the JVM library lacks the invocation interface");

    // A process can hold only one JVM. If other code has already created it, that one is adopted
    // as it stands, and the options configured here have no effect on it.
    JavaVM* existing = nullptr;
    jsize count = 0;
    if (created(&existing, 1, &count) == JNI_OK && count > 0) {
        vm = existing;
        return existing;
    }
    stats.librarySeconds = SecondsSince(t0);

    // The bridge's jar comes first, so its classes win over classes of the same name in the
    // configured entries. With one extra entry the result has the form "bridge.jar:extra.jar".
    std::string classPath = QL_JAVA_CLASSPATH;
    for (const std::string& entry : configured.classPath)
        classPath += ":" + entry;
    const std::string archive =
        configured.classArchive.empty() ? QL_JAVA_CLASS_ARCHIVE : configured.classArchive;
    stats.classArchiveOffered = ArchiveIsCurrent(archive);
    // -Xrs leaves SIGINT, SIGTERM, SIGHUP and SIGQUIT to the program; the
    // JVM still handles SIGSEGV for its own null checks. G1 with one worker
    // of each kind: it is the one collector that maps the class archive's
    // objects (the module graph among them), which makes creation a fifth
    // shorter than the serial collector's at the same memory. A small heap
    // and the quick compiler suit the few calls a frame makes.
    std::vector<std::string> text = {
        "-Djava.class.path=" + classPath,
        "-Xrs",
        "-Xss1m",
        "-Xms8m",
        std::string("-Xmx") + QL_JVM_MAX_HEAP,
        "-XX:+UseG1GC",
        "-XX:ParallelGCThreads=1",
        "-XX:ConcGCThreads=1",
        "-XX:TieredStopAtLevel=1",
        "-XX:ReservedCodeCacheSize=32m",
        "-XX:-UsePerfData",
        "-XX:+DisableAttachMechanism",
        "-Djava.awt.headless=true",
        "-Dfile.encoding=UTF-8",
    };
    if (stats.classArchiveOffered) {
        // With auto, an archive the JVM cannot use costs only the sharing; the start itself goes
        // on.
        text.push_back("-Xshare:auto");
        text.push_back("-XX:SharedArchiveFile=" + archive);
    }
    // Configured options come last because the JVM lets the last of a repeated flag win: a second
    // -Xmx here replaces the one above.
    text.insert(text.end(), configured.options.begin(), configured.options.end());
    // The options point into the strings of text, so text must not be changed or destroyed before
    // the creation call returns.
    std::vector<JavaVMOption> options(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        options[i].optionString = text[i].data();
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_10;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    // An option the JVM does not know makes the creation fail instead of being skipped, so a
    // misspelt one shows up at once.
    args.ignoreUnrecognized = JNI_FALSE;

    const auto t1 = std::chrono::steady_clock::now();
    JavaVM* made = nullptr;
    JNIEnv* env = nullptr;
    const jint rc = create(&made, reinterpret_cast<void**>(&env), &args);
    if (rc != JNI_OK || !made)
        throw SystemException(Format("java: JNI_CreateJavaVM failed ({0})", rc));
    stats.createSeconds = SecondsSince(t1);
    // Published before the steps below: a CurrentEnv() call made on this thread while vm was still
    // null would try to lock vmMutex, which this thread already holds.
    vm = made;
    // Exit handlers and static destructors run in reverse order, so the flag is set before the
    // destruction of statics that were constructed before this point.
    std::atexit([] { exiting = true; });
    // The creating thread is attached now; a thread other than the main one
    // detaches when it ends.
    if (gettid() != getpid())
        attachedThread.attached = true;
    const auto t2 = std::chrono::steady_clock::now();
    RegisterHostNatives(env);
    stats.classesSeconds = SecondsSince(t2);
    stats.sharing = SharesClasses(env);
    stats.startSeconds = SecondsSince(t0);
    stats.residentAfterKiB = ResidentKiB();
    stats.started = true;
    vmStats = stats;
    // Rounds to the nearest millisecond: 0.1236 s gives 123.6 + 0.5, cut to 124.
    auto ms = [](double seconds) { return static_cast<int>(seconds * 1000 + 0.5); };
    // A refused archive turns sharing off altogether, so sharing with an archive offered means
    // that archive is in use.
    const char* sharing = !stats.sharing              ? "no class sharing"
                          : stats.classArchiveOffered ? "classes from the jar's archive"
                                                      : "classes from the JDK's archive";
    Log::Info(Format(
        "java: JVM started in {0} ms (library {1}, creation {2}, classes {3}), "
        "{4} KiB more resident, {5}",
        ms(stats.startSeconds), ms(stats.librarySeconds), ms(stats.createSeconds),
        ms(stats.classesSeconds), stats.residentAfterKiB - stats.residentBeforeKiB, sharing));
    if (stats.classArchiveOffered && !stats.sharing)
        Log::Warning(
            Format("java: the JVM refused the class archive {0}; a build remakes it", archive));
    return made;
}

// The first check spares callers the lock once the JVM runs.
JavaVM* Machine() {
    if (JavaVM* v = vm.load())
        return v;
    std::lock_guard lock(vmMutex);
    return StartLocked();
}

}  // namespace

// The base class is initialised before the members, so the message is formatted while the strings
// are still whole; only then are they moved. A message reads "java.lang.IllegalStateException:
// closed (at com.a.B.run()V)".
JavaException::JavaException(std::string exceptionClass, std::string javaMessage,
                             std::string javaClass, std::string member, std::string signature)
    : Exception(Format("{0}: {1} (at {2}.{3}{4})", exceptionClass, javaMessage, javaClass, member,
                       signature)),
      exceptionClass_(std::move(exceptionClass)),
      javaMessage_(std::move(javaMessage)),
      javaClass_(std::move(javaClass)),
      member_(std::move(member)),
      signature_(std::move(signature)) {}

void Vm::Configure(VmOptions options) {
    // Under the lock the options are either stored before a start reads them or refused after it;
    // they cannot change halfway through.
    std::lock_guard lock(vmMutex);
    if (vm.load())
        throw InvalidOperationException("java: the JVM is already running");
    configured = std::move(options);
}

void Vm::Start() {
    Machine();
}

// Only looks; unlike Start() and Env() it does not bring the JVM up.
bool Vm::started() {
    return vm.load() != nullptr;
}

// Waits for a start in progress, since the starting thread holds the lock until its figures are
// stored.
VmStats Vm::stats() {
    std::lock_guard lock(vmMutex);
    return vmStats;
}

// Starts the JVM and attaches the thread if needed. The result is valid on the calling thread only
// and must not be handed to another.
void* Vm::Env() {
    return detail::CurrentEnv();
}

namespace detail {

JNIEnv* CurrentEnv() {
    JavaVM* v = Machine();
    JNIEnv* env = nullptr;
    const jint rc = v->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_10);
    if (rc == JNI_OK)
        return env;
    // Only a detached thread can be helped by attaching; other codes, such as an unsupported
    // version, are errors.
    if (rc != JNI_EDETACHED)
        throw SystemException(Format("java: GetEnv failed ({0})", rc));
    // Has to outlive the attach call, which reads the name through a pointer. Thread 4711 becomes
    // "ge-native-4711".
    std::string name = Format("ge-native-{0}", static_cast<long>(gettid()));
    JavaVMAttachArgs attach{};
    attach.version = JNI_VERSION_10;
    attach.name = name.data();
    attach.group = nullptr;
    // Daemon: the JVM never waits for a game thread.
    if (v->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &attach) != JNI_OK)
        throw SystemException("java: cannot attach the thread to the JVM");
    // On Linux the two ids are equal only on the main thread, which therefore stays attached until
    // the process ends.
    if (gettid() != getpid())
        attachedThread.attached = true;
    return env;
}

bool Exiting() {
    return exiting.load();
}

namespace {

// Decodes one code point; invalid or truncated sequences give U+FFFD and
// consume one byte.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    // Unsigned, so that bytes from 0x80 up do not compare as negative.
    const auto b0 = static_cast<unsigned char>(s[i]);
    // Includes the bounds check, so bits() reads only bytes already known to exist.
    auto cont = [&](size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    auto bits = [&](size_t k) { return static_cast<char32_t>(s[i + k] & 0x3F); };
    if (b0 < 0x80) {
        i += 1;
        return b0;
    }
    // Leads 0xC0 and 0xC1 are left out because they could only encode values below 0x80 in
    // overlong form. Bytes C3 A9 give (0x03 << 6) | 0x29 = U+00E9.
    if (b0 >= 0xC2 && b0 <= 0xDF && cont(1)) {
        char32_t c = (static_cast<char32_t>(b0 & 0x1F) << 6) | bits(1);
        i += 2;
        return c;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && cont(1) && cont(2)) {
        char32_t c = (static_cast<char32_t>(b0 & 0x0F) << 12) | (bits(1) << 6) | bits(2);
        // Refuses overlong forms and surrogates. ED A0 80 would give 0xD800, so it falls through
        // to the end, and its three bytes become three U+FFFD.
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
            i += 3;
            return c;
        }
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && cont(1) && cont(2) && cont(3)) {
        char32_t c =
            (static_cast<char32_t>(b0 & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
        // The lead range alone is too wide: F4 90 80 80 would give 0x110000, past the last code
        // point.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            i += 4;
            return c;
        }
    }
    // Advancing by at least one byte is what guarantees that the loop in NewJavaString ends.
    i += 1;
    return 0xFFFD;
}

// Expects a valid code point; ToUtf8 replaces lone surrogates before calling. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void PutUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

LocalRef<jstring> NewJavaString(JNIEnv* env, std::string_view utf8) {
    std::u16string units;
    // The byte count is an upper bound: one to three bytes give one unit, four bytes give two, and
    // an invalid byte gives one.
    units.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = NextCodePoint(utf8, i);
        if (c >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D
            // and lower ten bits 0x200 give DE00.
            c -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (c >> 10));
            units += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            units += static_cast<char16_t>(c);
        }
    }
    // The length is passed explicitly, so NUL characters inside the text survive.
    jstring s = env->NewString(reinterpret_cast<const jchar*>(units.data()),
                               static_cast<jsize>(units.size()));
    CheckJava(env, "java.lang.String", "<init>", "([C)V");
    return {env, s};
}

std::string ToUtf8(JNIEnv* env, jstring text) {
    // A null Java string and an empty one give the same result.
    if (!text)
        return {};
    const jsize n = env->GetStringLength(text);
    std::u16string units(static_cast<size_t>(n), u'\0');
    env->GetStringRegion(text, 0, n, reinterpret_cast<jchar*>(units.data()));
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Reverses the split in NewJavaString: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
            // = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form.
            c = 0xFFFD;
        }
        PutUtf8(out, c);
    }
    return out;
}

// Only dots change, so a nested class keeps its dollar sign: "com.a.B$C" gives "com/a/B$C".
std::string SlashName(std::string_view dotted) {
    std::string s(dotted);
    for (char& c : s) {
        if (c == '.')
            c = '/';
    }
    return s;
}

std::string DotName(std::string_view slashed) {
    std::string s(slashed);
    for (char& c : s) {
        if (c == '/')
            c = '.';
    }
    return s;
}

// CheckJava calls this while describing an exception, so a failed lookup or call is cleared and
// answered with "?" instead of being reported through CheckJava again. No exception may be pending
// on entry.
std::string ClassName(JNIEnv* env, jclass cls) {
    LocalRef<jclass> classClass(env, env->GetObjectClass(cls));
    jmethodID getName = env->GetMethodID(classClass.get(), "getName", "()Ljava/lang/String;");
    if (!getName) {
        env->ExceptionClear();
        return "?";
    }
    LocalRef<jstring> name(env, static_cast<jstring>(env->CallObjectMethod(cls, getName)));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return "?";
    }
    return ToUtf8(env, name.get());
}

void CheckJava(JNIEnv* env, std::string_view javaClass, std::string_view member,
               std::string_view signature) {
    if (!env->ExceptionCheck())
        return;
    // The reference has to be taken before the clearing, which drops the pending exception, and
    // the clearing has to precede the lookups below, which JNI does not allow while one is
    // pending.
    LocalRef<jthrowable> thrown(env, env->ExceptionOccurred());
    env->ExceptionClear();
    std::string type = "java.lang.Throwable";
    std::string message;
    {
        LocalRef<jclass> cls(env, env->GetObjectClass(thrown.get()));
        type = ClassName(env, cls.get());
        jmethodID getMessage = env->GetMethodID(cls.get(), "getMessage", "()Ljava/lang/String;");
        if (getMessage) {
            LocalRef<jstring> text(
                env, static_cast<jstring>(env->CallObjectMethod(thrown.get(), getMessage)));
            // A getMessage() that itself throws leaves the message empty, as does one that returns
            // null; the original exception is still reported.
            if (env->ExceptionCheck())
                env->ExceptionClear();
            else
                message = ToUtf8(env, text.get());
        } else {
            env->ExceptionClear();
        }
    }
    throw JavaException(std::move(type), std::move(message), std::string(javaClass),
                        std::string(member), std::string(signature));
}

}  // namespace detail
}  // namespace ge::java
