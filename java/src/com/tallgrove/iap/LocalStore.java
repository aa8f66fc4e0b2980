package com.tallgrove.iap;

import com.pirn.engine.bridge.Host;
import java.io.IOException;
import java.io.StringReader;
import java.io.StringWriter;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.util.Properties;
import java.util.SortedMap;
import java.util.TreeMap;
import java.util.UUID;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;

/**
 * The store behind the desktop billing library: no money moves. The outcome
 * of the next purchases is chosen by {@link #setOutcome} (tests) or by the
 * line "outcome=purchased|cancelled|error|none" of billing.properties in the data
 * folder (manual play); the default is purchased; none never answers.
 * Results are delivered on the store's own thread, as a phone's billing
 * service does, after the delay (milliseconds) chosen by {@link #setDelayMillis}.
 *
 * <p>The ledger, billing-ledger.properties in the data folder, is the one
 * truth about payments and is read from disk on every question:
 * "bought.ID" and "consumed.ID" count purchases and consumes of a product,
 * "unconsumed.ID" holds the order id of its purchase that is paid and not
 * yet consumed (at most one: the store refuses to sell an owned product).
 * The last line is "#end"; a ledger without it was not written by this store.
 */
public final class LocalStore {
    public static final int CODE_USER_CANCELED = 1;
    public static final int CODE_ERROR = 6;
    public static final int CODE_ITEM_ALREADY_OWNED = 7;

    private static final String LEDGER = "billing-ledger.properties";
    private static final String END_LINE = "#end\n";
    private static final String BOUGHT = "bought.";
    private static final String CONSUMED = "consumed.";
    private static final String UNCONSUMED = "unconsumed.";

    private static final ExecutorService worker =
            Executors.newSingleThreadExecutor(r -> {
                Thread t = new Thread(r, "billing-store");
                t.setDaemon(true);
                return t;
            });
    private static String outcome;
    private static int delayMillis = 50;
    private static int writePauseMillis;

    private LocalStore() {}

    public static synchronized void setOutcome(String value) {
        outcome = value;
    }

    public static synchronized void setDelayMillis(int value) {
        delayMillis = Math.max(0, value);
    }

    /**
     * Makes every ledger write stop this long halfway through its temporary
     * file, so that a test can kill the program in the middle of a write.
     */
    public static synchronized void setWritePauseMillis(int value) {
        writePauseMillis = Math.max(0, value);
    }

    /** Blocks until every result asked for so far was delivered; for tests. */
    public static void flush() throws Exception {
        worker.submit(() -> {}).get(10, TimeUnit.SECONDS);
    }

    /** Forgets the ledger and the chosen outcome; for tests. */
    public static synchronized void reset() throws IOException {
        outcome = null;
        delayMillis = 50;
        writePauseMillis = 0;
        Path ledger = ledgerPath();
        if (ledger != null) {
            Files.deleteIfExists(ledger);
            Files.deleteIfExists(ledger.resolveSibling(LEDGER + ".tmp"));
        }
    }

    static synchronized String currentOutcome() {
        if (outcome != null) {
            return outcome;
        }
        Properties settings = read(file("billing.properties"), false);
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
        return ledger().getProperty(UNCONSUMED + productId) != null;
    }

    /**
     * Records a payment for the product and returns its new order id, or
     * null when the product is already owned and not consumed. The ledger is
     * on disk when this returns.
     */
    static synchronized String recordPurchase(String productId) throws IOException {
        Properties p = ledger();
        if (p.getProperty(UNCONSUMED + productId) != null) {
            return null;
        }
        String orderId = "local-" + UUID.randomUUID();
        p.setProperty(UNCONSUMED + productId, orderId);
        p.setProperty(BOUGHT + productId, Integer.toString(count(p, BOUGHT + productId) + 1));
        write(p);
        return orderId;
    }

    static synchronized boolean consume(String productId) {
        Properties p = ledger();
        if (p.remove(UNCONSUMED + productId) == null) {
            return false;
        }
        p.setProperty(CONSUMED + productId, Integer.toString(count(p, CONSUMED + productId) + 1));
        try {
            write(p);
            return true;
        } catch (IOException e) {
            // Still unconsumed on disk, so it is reported again: never lost.
            Host.warning("billing: consume of " + productId + " not recorded: " + e.getMessage());
            return false;
        }
    }

    /** Owned and not consumed products with their order ids, by product. */
    static synchronized SortedMap<String, String> unconsumed() {
        SortedMap<String, String> found = new TreeMap<>();
        Properties p = ledger();
        for (String key : p.stringPropertyNames()) {
            if (key.startsWith(UNCONSUMED)) {
                found.put(key.substring(UNCONSUMED.length()), p.getProperty(key));
            }
        }
        return found;
    }

    /** The order id of the product's unconsumed purchase, or empty text; for tests. */
    public static synchronized String unconsumedOrder(String productId) {
        return ledger().getProperty(UNCONSUMED + productId, "");
    }

    /** How often the product was consumed, from the ledger on disk. */
    public static synchronized int consumedCount(String productId) {
        return count(ledger(), CONSUMED + productId);
    }

    private static int count(Properties p, String key) {
        try {
            return Integer.parseInt(p.getProperty(key, "0").trim());
        } catch (NumberFormatException e) {
            Host.warning("billing: ledger entry " + key + " is not a count");
            return 0;
        }
    }

    private static Path file(String name) {
        String folder = Host.dataFolder();
        return folder == null || folder.isEmpty() ? null : Paths.get(folder, name);
    }

    private static Path ledgerPath() {
        return file(LEDGER);
    }

    private static Properties ledger() {
        return read(ledgerPath(), true);
    }

    private static Properties read(Path path, boolean endLineExpected) {
        Properties p = new Properties();
        if (path == null || !Files.exists(path)) {
            return p;
        }
        try {
            String text = new String(Files.readAllBytes(path), StandardCharsets.UTF_8);
            if (endLineExpected && !text.endsWith(END_LINE)) {
                Host.warning("billing: " + path + " lacks its end line; read what it holds");
            }
            p.load(new StringReader(text));
        } catch (IOException | IllegalArgumentException e) {
            Host.warning("billing: cannot read " + path + ": " + e.getMessage());
        }
        return p;
    }

    // Written whole to a temporary file and renamed over the ledger, so a
    // kill at any moment leaves the old ledger or the new one. The file is
    // forced to disk before the rename and the folder before and after it,
    // so a power cut cannot bring back a consumed product or drop a payment.
    private static void write(Properties p) throws IOException {
        Path path = ledgerPath();
        if (path == null) {
            return;
        }
        Path folder = path.getParent();
        Files.createDirectories(folder);
        StringWriter text = new StringWriter();
        p.store(text, "billing ledger");
        text.write(END_LINE);
        byte[] bytes = text.toString().getBytes(StandardCharsets.UTF_8);
        Path tmp = path.resolveSibling(path.getFileName() + ".tmp");
        try (FileChannel out = FileChannel.open(tmp, StandardOpenOption.CREATE,
                StandardOpenOption.TRUNCATE_EXISTING, StandardOpenOption.WRITE)) {
            int half = bytes.length / 2;
            writeFully(out, ByteBuffer.wrap(bytes, 0, half));
            pauseHalfway();
            writeFully(out, ByteBuffer.wrap(bytes, half, bytes.length - half));
            out.force(true);
        }
        syncFolder(folder);
        Files.move(tmp, path, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
        syncFolder(folder);
    }

    private static void writeFully(FileChannel out, ByteBuffer bytes) throws IOException {
        while (bytes.hasRemaining()) {
            out.write(bytes);
        }
    }

    // Called with the class's lock held (every writer holds it).
    private static void pauseHalfway() {
        if (writePauseMillis > 0) {
            try {
                Thread.sleep(writePauseMillis);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
    }

    private static void syncFolder(Path folder) throws IOException {
        try (FileChannel dir = FileChannel.open(folder, StandardOpenOption.READ)) {
            dir.force(true);
        }
    }
}
