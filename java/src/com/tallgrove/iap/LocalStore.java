package com.tallgrove.iap;

import com.pirn.engine.bridge.Host;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.util.Properties;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;

/**
 * The store behind the desktop billing library: no money moves. The outcome
 * of the next purchases is chosen by {@link #setOutcome} (tests) or by the
 * line "outcome=purchased|cancelled|error|none" of billing.properties in the data
 * folder (manual play); the default is purchased; none never answers. Owned and consumed
 * products are kept in billing-ledger.properties in the data folder, written
 * whole through a temporary file so a crash never leaves half a ledger.
 * Results are delivered on the store's own thread, as a phone's billing
 * service does, after the delay (milliseconds) chosen by {@link #setDelayMillis}.
 */
public final class LocalStore {
    public static final int CODE_USER_CANCELED = 1;
    public static final int CODE_ERROR = 6;
    public static final int CODE_ITEM_ALREADY_OWNED = 7;

    private static final ExecutorService worker =
            Executors.newSingleThreadExecutor(r -> {
                Thread t = new Thread(r, "billing-store");
                t.setDaemon(true);
                return t;
            });
    private static String outcome;
    private static int delayMillis = 50;

    private LocalStore() {}

    public static synchronized void setOutcome(String value) {
        outcome = value;
    }

    public static synchronized void setDelayMillis(int value) {
        delayMillis = Math.max(0, value);
    }

    /** Blocks until every result asked for so far was delivered; for tests. */
    public static void flush() throws Exception {
        worker.submit(() -> {}).get(10, TimeUnit.SECONDS);
    }

    /** Forgets the ledger and the chosen outcome; for tests. */
    public static synchronized void reset() throws IOException {
        outcome = null;
        delayMillis = 50;
        Path ledger = ledgerPath();
        if (ledger != null) {
            Files.deleteIfExists(ledger);
        }
    }

    static synchronized String currentOutcome() {
        if (outcome != null) {
            return outcome;
        }
        Properties settings = read(file("billing.properties"));
        return settings.getProperty("outcome", "purchased").trim();
    }

    static void later(Runnable job) {
        int delay;
        synchronized (LocalStore.class) {
            delay = delayMillis;
        }
        worker.submit(() -> {
            try {
                Thread.sleep(delay);
                job.run();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            } catch (RuntimeException e) {
                Host.warning("billing: listener failed: " + e);
            }
        });
    }

    static synchronized boolean isOwned(String productId) {
        return Boolean.parseBoolean(ledger().getProperty("owned." + productId, "false"));
    }

    static synchronized void setOwned(String productId) {
        Properties p = ledger();
        p.setProperty("owned." + productId, "true");
        int bought = Integer.parseInt(p.getProperty("bought." + productId, "0"));
        p.setProperty("bought." + productId, Integer.toString(bought + 1));
        write(p);
    }

    static synchronized boolean consume(String productId) {
        Properties p = ledger();
        if (!Boolean.parseBoolean(p.getProperty("owned." + productId, "false"))) {
            return false;
        }
        p.setProperty("owned." + productId, "false");
        int consumed = Integer.parseInt(p.getProperty("consumed." + productId, "0"));
        p.setProperty("consumed." + productId, Integer.toString(consumed + 1));
        write(p);
        return true;
    }

    /** How often the product was consumed, from the ledger on disk. */
    public static synchronized int consumedCount(String productId) {
        return Integer.parseInt(ledger().getProperty("consumed." + productId, "0"));
    }

    private static Path file(String name) {
        String folder = Host.dataFolder();
        return folder == null || folder.isEmpty() ? null : Paths.get(folder, name);
    }

    private static Path ledgerPath() {
        return file("billing-ledger.properties");
    }

    private static Properties ledger() {
        return read(ledgerPath());
    }

    private static Properties read(Path path) {
        Properties p = new Properties();
        if (path == null || !Files.exists(path)) {
            return p;
        }
        try (InputStream in = Files.newInputStream(path)) {
            p.load(in);
        } catch (IOException e) {
            Host.warning("billing: cannot read " + path + ": " + e.getMessage());
        }
        return p;
    }

    private static void write(Properties p) {
        Path path = ledgerPath();
        if (path == null) {
            return;
        }
        Path tmp = path.resolveSibling(path.getFileName() + ".tmp");
        try {
            Files.createDirectories(path.getParent());
            try (OutputStream out = Files.newOutputStream(tmp)) {
                p.store(new java.io.OutputStreamWriter(out, StandardCharsets.UTF_8), "billing ledger");
            }
            Files.move(tmp, path, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException e) {
            Host.warning("billing: cannot write the ledger: " + e.getMessage());
        }
    }
}
