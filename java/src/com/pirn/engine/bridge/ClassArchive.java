package com.pirn.engine.bridge;

import java.io.IOException;
import java.io.OutputStream;
import java.net.URISyntaxException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.util.Enumeration;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;

/**
 * Run by the build, never by the program: the JVM that runs it lists the
 * classes it loads, and the build archives that list for the program's JVM.
 * So it loads every class of this jar, and appends to a file of its own the
 * way the analytics log does, since the program's start writes that log.
 * Classes left out are not an error: the program's JVM loads them as usual.
 * The one argument is a folder it may write in (and removes).
 */
public final class ClassArchive {
    private ClassArchive() {}

    public static void main(String[] args)
            throws IOException, URISyntaxException, ClassNotFoundException {
        Path jar = Paths.get(
                ClassArchive.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        ClassLoader loader = ClassArchive.class.getClassLoader();
        try (JarFile file = new JarFile(jar.toFile())) {
            for (Enumeration<JarEntry> e = file.entries(); e.hasMoreElements();) {
                String name = e.nextElement().getName();
                if (name.endsWith(".class") && !name.equals("module-info.class")) {
                    String dotted = name.substring(0, name.length() - 6).replace('/', '.');
                    Class.forName(dotted, false, loader);
                }
            }
        }

        Path dir = Paths.get(args[0]);
        Path log = dir.resolve("events.jsonl");
        try {
            // Twice: the log's folder is there already on every later write.
            Files.createDirectories(dir);
            Files.createDirectories(dir);
            try (OutputStream out = Files.newOutputStream(log, StandardOpenOption.CREATE,
                    StandardOpenOption.APPEND, StandardOpenOption.WRITE)) {
                out.write("{}\n".getBytes(StandardCharsets.UTF_8));
            }
            Files.size(log);
        } finally {
            Files.deleteIfExists(log);
            Files.deleteIfExists(dir);
        }
    }
}
