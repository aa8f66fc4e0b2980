package com.pirn.engine;

import com.pirn.engine.bridge.Host;
import com.pirn.engine.email.EmailPlugin;
import com.pirn.engine.splash.SplashPlugin;
import com.pirn.engine.umeng.UMengAppPlugin;
import com.pirn.engine.umeng.UMengPushPlugin;
import java.util.HashMap;
import java.util.Iterator;
import java.util.Map;

/**
 * The framework's bridge class: the clipboard and the component objects the
 * native components call. Each component object is made on its first
 * request and handed out again until it is unloaded. The set of components
 * is closed: a name outside it gives null, never a class loaded by name.
 *
 * <p>Every entry point counts its calls (callCount), so the program's tests
 * can see which Java calls a C++ operation made.
 */
public final class Native {
    private static final Map<String, Object> COMPONENTS = new HashMap<>();
    private static final Map<String, Integer> CALLS = new HashMap<>();
    private static boolean initialised;

    private Native() {}

    public static synchronized void initNativeManager() {
        count("initNativeManager");
        if (!initialised) {
            Host.info("Native: initNativeManager");
        }
        initialised = true;
    }

    /** Drops the component objects of that class name; the next request makes new ones. */
    public static synchronized void unloadNativeComponent(String name) {
        count("unloadNativeComponent:" + name);
        for (Iterator<String> it = COMPONENTS.keySet().iterator(); it.hasNext(); ) {
            String key = it.next();
            if (key.equals(name) || key.endsWith("." + name)) {
                it.remove();
            }
        }
    }

    public static String getClipboardString() {
        count("getClipboardString");
        String text = Host.clipboardText();
        return text == null ? "" : text;
    }

    public static void copyToClipboard(String text) {
        count("copyToClipboard");
        Host.setClipboardText(text == null ? "" : text);
    }

    /** The plug-in object of a package and class, or null for one this side does not have. */
    public static synchronized Object findNativeComponent(String packageName, String className) {
        String key = packageName + "." + className;
        count("findNativeComponent:" + key);
        Object found = COMPONENTS.get(key);
        if (found == null) {
            found = makePlugin(key);
            if (found == null) {
                Host.warning("Native: no component " + key);
                return null;
            }
            COMPONENTS.put(key, found);
        }
        return found;
    }

    /** "Device" or "Network", or null for another name. */
    public static synchronized Object findNativeComponent(String name) {
        count("findNativeComponent:" + name);
        Object found = COMPONENTS.get(name);
        if (found == null) {
            if ("Device".equals(name)) {
                found = new Device();
            } else if ("Network".equals(name)) {
                found = new Network();
            } else {
                Host.warning("Native: no component " + name);
                return null;
            }
            COMPONENTS.put(name, found);
        }
        return found;
    }

    private static Object makePlugin(String key) {
        switch (key) {
            case "com.pirn.engine.email.EmailPlugin":
                return new EmailPlugin();
            case "com.pirn.engine.splash.SplashPlugin":
                return new SplashPlugin();
            case "com.pirn.engine.umeng.UMengAppPlugin":
                return new UMengAppPlugin();
            case "com.pirn.engine.umeng.UMengPushPlugin":
                return new UMengPushPlugin();
            default:
                return null;
        }
    }

    /** How often an entry point ran ("findNativeComponent:Network", "SplashPlugin.__hideSplash"). */
    public static synchronized int callCount(String key) {
        return CALLS.getOrDefault(key, 0);
    }

    public static synchronized void resetCallCounts() {
        CALLS.clear();
    }

    public static synchronized void count(String key) {
        // No method reference here: every entry point counts, and the first
        // lambda would set up the JVM's method handles inside the program's
        // first Java call.
        Integer n = CALLS.get(key);
        CALLS.put(key, n == null ? 1 : n + 1);
    }
}
