package com.pirn.engine;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/** Device and network state of a Linux desktop, read from /sys and /proc. */
final class SysFs {
    private static final Path POWER = Paths.get("/sys/class/power_supply");
    private static final Path NET = Paths.get("/sys/class/net");
    private static final Path WIRELESS = Paths.get("/proc/net/wireless");

    private SysFs() {}

    /** The first battery's charge in percent; 100 on a machine without one (on mains). */
    static int batteryLevel() {
        for (Path supply : list(POWER)) {
            if ("Battery".equals(read(supply.resolve("type")))) {
                Integer capacity = parse(read(supply.resolve("capacity")));
                if (capacity != null) {
                    return Math.max(0, Math.min(100, capacity));
                }
            }
        }
        return 100;
    }

    /** The best connected interface: Network.WIFI, WIRED or MOBILE, or NONE. */
    static int networkType() {
        int best = Network.NONE;
        for (Path dev : list(NET)) {
            String name = dev.getFileName().toString();
            if (name.equals("lo") || !connected(dev)) {
                continue;
            }
            int type;
            if (Files.isDirectory(dev.resolve("wireless")) || Files.exists(dev.resolve("phy80211"))) {
                type = Network.WIFI;
            } else if (name.startsWith("ww") || name.startsWith("rmnet")) {
                type = Network.MOBILE;
            } else {
                type = Network.WIRED;
            }
            if (best == Network.NONE || type == Network.WIRED) {
                best = type;
            }
        }
        return best;
    }

    /**
     * Signal strength in bars, 0 to 4: a wired connection counts as full, a
     * wireless one by its link quality (of 70), no connection as 0.
     */
    static int signalStrength() {
        int type = networkType();
        if (type == Network.WIRED) {
            return 4;
        }
        if (type != Network.WIFI) {
            return 0;
        }
        // "wlan0: 0000   54.  -56.  -256  ..." after two header lines.
        String text = read(WIRELESS);
        if (text == null) {
            return 0;
        }
        String[] lines = text.split("\n");
        for (int i = 2; i < lines.length; i++) {
            String[] fields = lines[i].trim().split("\\s+");
            if (fields.length > 2) {
                try {
                    double quality = Double.parseDouble(fields[2].replace(".", ""));
                    return (int) Math.max(0, Math.min(4, Math.round(quality / 70.0 * 4)));
                } catch (NumberFormatException e) {
                    return 0;
                }
            }
        }
        return 0;
    }

    private static boolean connected(Path dev) {
        String state = read(dev.resolve("operstate"));
        if ("up".equals(state)) {
            return true;
        }
        return "unknown".equals(state) && "1".equals(read(dev.resolve("carrier")));
    }

    private static List<Path> list(Path dir) {
        List<Path> out = new ArrayList<>();
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(dir)) {
            for (Path p : entries) {
                out.add(p);
            }
        } catch (IOException | SecurityException e) {
            // An absent or unreadable folder reads as empty.
        }
        out.sort(null);
        return out;
    }

    private static String read(Path file) {
        try {
            byte[] bytes = Files.readAllBytes(file);
            if (bytes.length > 4096) {
                return null;
            }
            return new String(bytes, StandardCharsets.UTF_8).trim();
        } catch (IOException | SecurityException e) {
            return null;
        }
    }

    private static Integer parse(String text) {
        if (text == null) {
            return null;
        }
        try {
            return Integer.parseInt(text);
        } catch (NumberFormatException e) {
            return null;
        }
    }
}
