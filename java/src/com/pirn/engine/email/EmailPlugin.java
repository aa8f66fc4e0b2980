package com.pirn.engine.email;

import com.pirn.engine.Native;
import com.pirn.engine.bridge.Host;
import java.io.IOException;
import java.util.regex.Pattern;

/**
 * The mail composer: opens a mailto URI with the desktop's opener
 * (xdg-open, or the system property "pirn.email.opener"), started directly
 * with the URI as its one argument - never through a shell. Only a mailto
 * URI with one plain address and a percent-encoded query is opened; any
 * other text is refused and logged.
 */
public final class EmailPlugin {
    private static final int MAX_LENGTH = 2048;
    private static final Pattern ADDRESS =
            Pattern.compile("[A-Za-z0-9._%+-]{1,64}@[A-Za-z0-9-]{1,63}(\\.[A-Za-z0-9-]{1,63})*\\.[A-Za-z]{2,63}");
    private static final Pattern QUERY = Pattern.compile("[A-Za-z0-9%._~=&+-]*");

    public void __openEmail(String uri) {
        Native.count("EmailPlugin.__openEmail");
        String problem = problem(uri);
        if (problem != null) {
            Host.warning("EmailPlugin: refused " + printable(uri) + ": " + problem);
            return;
        }
        String opener = System.getProperty("pirn.email.opener", "xdg-open");
        try {
            new ProcessBuilder(opener, uri)
                    .redirectInput(ProcessBuilder.Redirect.from(new java.io.File("/dev/null")))
                    .redirectOutput(ProcessBuilder.Redirect.DISCARD)
                    .redirectError(ProcessBuilder.Redirect.DISCARD)
                    .start();
            Host.info("EmailPlugin: opening " + uri);
        } catch (IOException | SecurityException e) {
            Host.warning("EmailPlugin: cannot start " + opener + ": " + e.getMessage());
        }
    }

    /** Why the text is not a URI this side opens, or null when it is one. */
    static String problem(String uri) {
        if (uri == null || uri.isEmpty()) {
            return "no uri";
        }
        if (uri.length() > MAX_LENGTH) {
            return "longer than " + MAX_LENGTH + " characters";
        }
        if (!uri.startsWith("mailto:")) {
            return "not a mailto uri";
        }
        String rest = uri.substring("mailto:".length());
        int q = rest.indexOf('?');
        String address = q < 0 ? rest : rest.substring(0, q);
        String query = q < 0 ? "" : rest.substring(q + 1);
        if (!ADDRESS.matcher(address).matches()) {
            return "not one plain e-mail address";
        }
        if (!QUERY.matcher(query).matches()) {
            return "the query holds characters that are not percent-encoded";
        }
        return null;
    }

    private static String printable(String text) {
        if (text == null) {
            return "null";
        }
        StringBuilder out = new StringBuilder("\"");
        for (int i = 0; i < text.length() && i < 200; i++) {
            char c = text.charAt(i);
            out.append(c < 0x20 || c == 0x7f ? '?' : c);
        }
        return out.append(text.length() > 200 ? "...\"" : "\"").toString();
    }
}
