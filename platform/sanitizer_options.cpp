// Every program that links this layer embeds the JVM, which handles SIGSEGV
// itself (its null checks and safepoint polls fault on purpose). Under
// AddressSanitizer the sanitizer must then leave that signal to the JVM. The
// leak check at exit cannot walk the JVM threads' thread-local storage (its
// tracer faults there), and what the JVM and the libraries it loads still
// hold at exit are not leaks of this program. Settings given in ASAN_OPTIONS
// and LSAN_OPTIONS still win.
//
// Suppressions name modules, not functions: a function name is only known
// through an external symbolizer, which a machine may lack, while the module
// of every frame is always known. The loader's own allocation for a library
// the JVM opens is held until exit by design, and the sound server's client
// library (opened by SDL when a test plays a clip on a real device) keeps a
// name it allocated for the whole process.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QL_PLATFORM_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QL_PLATFORM_ASAN 1
#endif

#ifdef QL_PLATFORM_ASAN
extern "C" {
__attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "handle_segv=0:allow_user_segv_handler=1:use_sigaltstack=0";
}
__attribute__((visibility("default"), used)) const char* __lsan_default_options() {
    return "use_tls=0:print_suppressions=0";
}
__attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\n"
           "leak:libjava.so\n"
           "leak:libzip.so\n"
           "leak:libz.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libSDL2-2.0.so\n"
           "leak:libpulse.so\n"
           "leak:ld-linux-x86-64.so.2\n";
}
}
#endif
