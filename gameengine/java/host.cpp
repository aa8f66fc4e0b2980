// What the Java side asks of the program (com.pirn.engine.bridge.Host): the
// engine log, the program's data folder and the desktop clipboard.

#include <SDL.h>

#include <mutex>
#include <string>

#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"
#include "gameengine/java/jni_util.h"

namespace ge::java {
namespace {

constexpr const char* kHostClass = "com/pirn/engine/bridge/Host";

// Without a video subsystem (tests, a program that never opened SDL video)
// the clipboard is this process's own.
std::mutex clipboardMutex;
std::string& OwnClipboard() {
    static auto* text = new std::string();
    return *text;
}

void JNICALL HostLog(JNIEnv* env, jclass, jint level, jstring text) {
    const std::string line = detail::ToUtf8(env, text);
    Log::Write(level >= 2   ? LogLevel::Error
               : level == 1 ? LogLevel::Warning
                            : LogLevel::Info,
               line);
}

jstring JNICALL HostDataFolder(JNIEnv* env, jclass) {
    Runtime* runtime = Runtime::Current();
    const std::string folder = runtime ? runtime->persistentDataPath().string() : std::string();
    return detail::NewJavaString(env, folder).release();
}

jstring JNICALL HostClipboardText(JNIEnv* env, jclass) {
    std::string text;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        if (char* got = SDL_GetClipboardText()) {
            text = got;
            SDL_free(got);
        }
    } else {
        std::lock_guard lock(clipboardMutex);
        text = OwnClipboard();
    }
    return detail::NewJavaString(env, text).release();
}

void JNICALL HostSetClipboardText(JNIEnv* env, jclass, jstring jtext) {
    const std::string text = detail::ToUtf8(env, jtext);
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        if (SDL_SetClipboardText(text.c_str()) != 0)
            Log::Warning(std::string("java: clipboard not set: ") + SDL_GetError());
    } else {
        std::lock_guard lock(clipboardMutex);
        OwnClipboard() = text;
    }
}

}  // namespace

// Called once, right after the JVM starts. A class path without the bridge's
// jar still gives a working JVM, only without these services.
void RegisterHostNatives(JNIEnv* env) {
    detail::LocalRef<jclass> host(env, env->FindClass(kHostClass));
    if (!host) {
        env->ExceptionClear();
        Log::Warning("java: com.pirn.engine.bridge.Host is not on the class path");
        return;
    }
    JNINativeMethod natives[] = {
        {const_cast<char*>("log"), const_cast<char*>("(ILjava/lang/String;)V"),
         reinterpret_cast<void*>(&HostLog)},
        {const_cast<char*>("dataFolder"), const_cast<char*>("()Ljava/lang/String;"),
         reinterpret_cast<void*>(&HostDataFolder)},
        {const_cast<char*>("clipboardText"), const_cast<char*>("()Ljava/lang/String;"),
         reinterpret_cast<void*>(&HostClipboardText)},
        {const_cast<char*>("setClipboardText"), const_cast<char*>("(Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&HostSetClipboardText)},
    };
    if (env->RegisterNatives(host.get(), natives, 4) != JNI_OK) {
        env->ExceptionClear();
        Log::Error("java: cannot register the host's native methods");
    }
}

}  // namespace ge::java
