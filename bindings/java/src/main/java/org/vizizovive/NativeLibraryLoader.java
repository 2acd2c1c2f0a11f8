package org.vizizovive;

import com.sun.jna.Native;
import com.sun.jna.Platform;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;

/**
 * Finds the native library: where the system property vizizovive.library names it (the library
 * file), else the jar's own copy for this platform, else the system's (the Debian package
 * libvizizovive1, by its soname, or JNA's search: jna.library.path, PATH).
 *
 * The jar's copy is written into a folder of its own that only this user may enter, each file
 * beside the others, so that the library finds HandWriteDll (and on Linux giflib) beside itself
 * as it does when installed; the folder goes when the JVM exits.
 */
final class NativeLibraryLoader {
    private static final String RESOURCES = "/org/vizizovive/native/";

    private NativeLibraryLoader() {}

    /** The files of the jar's copy for this platform, the library last; empty for none. */
    private static String[] bundledFiles() {
        if (Platform.isWindows()) {
            return new String[] {"HandWriteDll.dll", "VIZizoVive.dll"};
        }
        if (Platform.isLinux()) {
            return new String[] {"libgif.so.7", "libHandWriteDll.so.1", "libVIZizoVive.so.1"};
        }
        return new String[0];
    }

    static final class Loaded {
        final KTFunctions functions;
        final String path;

        Loaded(KTFunctions functions, String path) {
            this.functions = functions;
            this.path = path;
        }
    }

    static Loaded load() {
        String named = System.getProperty("vizizovive.library");
        if (named != null && !named.isEmpty()) {
            return new Loaded(Native.load(named, KTFunctions.class), named);
        }
        String bundled = extractBundled();
        if (bundled != null) {
            return new Loaded(Native.load(bundled, KTFunctions.class), bundled);
        }
        List<String> tried = new ArrayList<>();
        String[] names = Platform.isWindows() ? new String[] {"VIZizoVive"}
                                              : new String[] {"libVIZizoVive.so.1", "VIZizoVive"};
        for (String name : names) {
            try {
                return new Loaded(Native.load(name, KTFunctions.class), name);
            } catch (UnsatisfiedLinkError error) {
                tried.add(name + " (" + error.getMessage() + ")");
            }
        }
        throw new UnsatisfiedLinkError("the VIZizoVive library cannot be loaded: the jar holds "
            + "none for " + Platform.RESOURCE_PREFIX + ", and the system has none: tried "
            + String.join("; ", tried) + "; set the system property vizizovive.library to the "
            + "library file");
    }

    /** Writes the jar's copy for this platform into a private folder; its library's path, or
     *  null where the jar holds none. */
    private static String extractBundled() {
        String[] files = bundledFiles();
        String folder = RESOURCES + Platform.RESOURCE_PREFIX + "/";
        if (files.length == 0 || NativeLibraryLoader.class.getResource(folder + files[files.length - 1]) == null) {
            return null;
        }
        try {
            Path target = Files.createTempDirectory("vizizovive-");  // the owner's alone
            target.toFile().deleteOnExit();
            File library = null;
            for (String name : files) {
                File written = target.resolve(name).toFile();
                written.deleteOnExit();  // before the folder, which goes last
                try (InputStream in = NativeLibraryLoader.class.getResourceAsStream(folder + name)) {
                    if (in == null) {
                        throw new IOException("the jar has no " + folder + name);
                    }
                    Files.copy(in, written.toPath(), StandardCopyOption.REPLACE_EXISTING);
                }
                library = written;
            }
            return library.getAbsolutePath();
        } catch (IOException error) {
            throw new UnsatisfiedLinkError("the jar's VIZizoVive library cannot be written to the "
                + "temporary folder: " + error.getMessage());
        }
    }
}
