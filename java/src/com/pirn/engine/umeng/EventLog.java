package com.pirn.engine.umeng;

import com.pirn.engine.bridge.Host;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;

/**
 * The analytics record: one JSON line per call appended to "analytics.jsonl"
 * in the program's data folder, and nothing sent anywhere. A line holds the
 * method, the Java kinds of its arguments and the arguments in order:
 *
 * <pre>{"seq":3,"time":"2026-01-01T10:00:00.000Z","method":"_use","kinds":["String","int","double"],"args":["item_add5",1,50.0]}</pre>
 *
 * The file is moved to "analytics.jsonl.1" when it passes 4 MiB. A failure to
 * write is logged and dropped: analytics never disturbs the game.
 */
final class EventLog {
    static final String FILE_NAME = "analytics.jsonl";
    private static final long MAX_BYTES = 4L << 20;
    private static long seq;

    private EventLog() {}

    static synchronized void write(String method, String[] kinds, Object[] args) {
        StringBuilder line = new StringBuilder(128);
        line.append("{\"seq\":").append(++seq);
        line.append(",\"time\":");
        line.append('"');
        utc(line, System.currentTimeMillis());
        line.append('"');
        line.append(",\"method\":");
        quote(line, method);
        line.append(",\"kinds\":[");
        for (int i = 0; i < kinds.length; i++) {
            if (i > 0) {
                line.append(',');
            }
            quote(line, kinds[i]);
        }
        line.append("],\"args\":[");
        for (int i = 0; i < args.length; i++) {
            if (i > 0) {
                line.append(',');
            }
            value(line, args[i]);
        }
        line.append("]}\n");
        try {
            String folder = Host.dataFolder();
            if (folder == null || folder.isEmpty()) {
                Host.warning("UMengAppPlugin: no data folder; " + method + " not recorded");
                return;
            }
            Path dir = Paths.get(folder);
            Files.createDirectories(dir);
            Path file = dir.resolve(FILE_NAME);
            if (Files.exists(file) && Files.size(file) > MAX_BYTES) {
                Files.move(file, dir.resolve(FILE_NAME + ".1"), StandardCopyOption.REPLACE_EXISTING);
            }
            try (OutputStream out = Files.newOutputStream(file, StandardOpenOption.CREATE,
                    StandardOpenOption.APPEND, StandardOpenOption.WRITE)) {
                out.write(line.toString().getBytes(StandardCharsets.UTF_8));
            }
        } catch (IOException | RuntimeException e) {
            Host.warning("UMengAppPlugin: " + method + " not recorded: " + e.getMessage());
        }
    }

    /**
     * Milliseconds since 1970 as "2026-01-01T10:00:00.000Z". Written out here
     * because java.time's formatter sets up the JVM's method handles on first
     * use, which made the first analytics call the slowest Java call of the
     * program's start.
     */
    static void utc(StringBuilder out, long millis) {
        long seconds = Math.floorDiv(millis, 1000L);
        long days = Math.floorDiv(seconds, 86400L);
        int inDay = (int) Math.floorMod(seconds, 86400L);
        // Days to a proleptic Gregorian date, counted in 400-year eras from
        // 0000-03-01 so that the leap day ends each year.
        long z = days + 719468;
        long era = Math.floorDiv(z, 146097L);
        long dayOfEra = z - era * 146097;
        long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        long shifted = (5 * dayOfYear + 2) / 153;
        int day = (int) (dayOfYear - (153 * shifted + 2) / 5 + 1);
        int month = (int) (shifted < 10 ? shifted + 3 : shifted - 9);
        long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
        digits(out, year, 4);
        out.append('-');
        digits(out, month, 2);
        out.append('-');
        digits(out, day, 2);
        out.append('T');
        digits(out, inDay / 3600, 2);
        out.append(':');
        digits(out, inDay / 60 % 60, 2);
        out.append(':');
        digits(out, inDay % 60, 2);
        out.append('.');
        digits(out, Math.floorMod(millis, 1000L), 3);
        out.append('Z');
    }

    private static void digits(StringBuilder out, long value, int width) {
        String text = Long.toString(value);
        for (int i = text.length(); i < width; i++) {
            out.append('0');
        }
        out.append(text);
    }

    private static void value(StringBuilder out, Object v) {
        if (v == null) {
            out.append("null");
        } else if (v instanceof String) {
            quote(out, (String) v);
        } else if (v instanceof Double) {
            double d = (Double) v;
            if (Double.isNaN(d) || Double.isInfinite(d)) {
                quote(out, Double.toString(d));
            } else {
                out.append(Double.toString(d));
            }
        } else {
            out.append(v);
        }
    }

    private static void quote(StringBuilder out, String s) {
        out.append('"');
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            switch (c) {
                case '"':
                    out.append("\\\"");
                    break;
                case '\\':
                    out.append("\\\\");
                    break;
                case '\n':
                    out.append("\\n");
                    break;
                case '\r':
                    out.append("\\r");
                    break;
                case '\t':
                    out.append("\\t");
                    break;
                default:
                    if (c < 0x20 || c == 0x2028 || c == 0x2029) {
                        out.append(String.format("\\u%04x", (int) c));
                    } else {
                        out.append(c);
                    }
            }
        }
        out.append('"');
    }
}
