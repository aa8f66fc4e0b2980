package com.pirn.engine.bridge;

/**
 * What the Java side asks of the program that hosts the JVM. The engine
 * registers these natives when it starts the JVM; outside it (a plain JVM)
 * the logging forms fall back to standard error and the rest fail.
 */
public final class Host {
    public static final int INFO = 0;
    public static final int WARNING = 1;
    public static final int ERROR = 2;

    private Host() {}

    /** Writes a line to the engine log. */
    public static native void log(int level, String text);

    /** The program's data folder (its persistent folder); empty when none. */
    public static native String dataFolder();

    /** The desktop clipboard's text. */
    public static native String clipboardText();

    public static native void setClipboardText(String text);

    public static void info(String text) {
        write(INFO, text);
    }

    public static void warning(String text) {
        write(WARNING, text);
    }

    private static void write(int level, String text) {
        try {
            log(level, text);
        } catch (UnsatisfiedLinkError e) {
            System.err.println(text);
        }
    }
}
