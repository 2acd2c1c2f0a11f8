package org.vizizovive;

import com.sun.jna.Memory;
import com.sun.jna.Native;
import com.sun.jna.Platform;
import com.sun.jna.Pointer;
import com.sun.jna.WString;
import com.sun.jna.ptr.PointerByReference;

import java.nio.charset.StandardCharsets;
import java.util.Arrays;

/**
 * The VIZizoVive library from Java: converts electronic-seal records into B-style merge data.
 * Every failure is a {@link ConversionException} that carries the library's outcome of that
 * conversion (code, stage, system error, path, message). Every method may be called from any
 * thread; the library is loaded at the first call (see {@link #nativeLibraryPath()}).
 */
public final class SealConverter {
    /** Length in bytes of the payload key. */
    public static final int PAYLOAD_KEY_LENGTH = 360;

    private SealConverter() {}

    private static final class Holder {
        static final NativeLibraryLoader.Loaded LOADED = NativeLibraryLoader.load();
    }

    private static KTFunctions kt() {
        return Holder.LOADED.functions;
    }

    /** The native library the package loaded: the jar's own copy, the file that the system
     *  property vizizovive.library names, or the system's by its name. */
    public static String nativeLibraryPath() {
        return Holder.LOADED.path;
    }

    /** The library's version, "1.1.0". */
    public static String version() {
        return kt().KTVersion().getString(0, "US-ASCII");
    }

    /** The library's text for a result code. */
    public static String resultText(int code) {
        return kt().KTResultText(code).getString(0, "US-ASCII");
    }

    /** Sets the payload key (360 bytes, copied); null drops it, and the key file serves again. */
    public static void setPayloadKey(byte[] key) {
        if (key != null && key.length != PAYLOAD_KEY_LENGTH) {
            throw new IllegalArgumentException(
                "the payload key holds " + PAYLOAD_KEY_LENGTH + " bytes, not " + key.length);
        }
        if (kt().KTSetPayloadKey(key, key == null ? 0 : key.length) != 0) {
            throw new IllegalArgumentException("the library refused the payload key");
        }
    }

    /** Sets the code page of the record texts (936, 1252, ...); 0 for the system's. */
    public static void setCodePage(int codePage) {
        if (kt().KTSetCodePage(codePage) != 0) {
            throw new IllegalArgumentException("code page " + codePage + " is not one the library knows");
        }
    }

    /** Converts the input file into the output file. */
    public static Outcome convert(String inputPath, String outputPath) throws ConversionException {
        return convert(inputPath, outputPath, false);
    }

    /** Converts the input file into the output file; with requireCleanPicture a seal picture
     *  that was not re-saved clean fails the conversion (107) and writes no output. */
    public static Outcome convert(String inputPath, String outputPath, boolean requireCleanPicture)
            throws ConversionException {
        if (inputPath == null || outputPath == null) {
            throw new NullPointerException("the input and output paths");
        }
        KTFunctions.KTOutcome outcome = new KTFunctions.KTOutcome();
        int options = requireCleanPicture ? KTFunctions.KT_OPTION_REQUIRE_CLEAN_PICTURE : 0;
        int code = Platform.isWindows()
            ? kt().KTConvertFileExW(new WString(inputPath), new WString(outputPath), options, outcome)
            : kt().KTConvertFileEx(inputPath, outputPath, options, outcome);
        return checked(code, outcome);
    }

    /** Converts an input text held in memory; returns the output text's bytes. */
    public static byte[] convertBuffer(byte[] input) throws ConversionException {
        return convertBuffer(input, false);
    }

    public static byte[] convertBuffer(byte[] input, boolean requireCleanPicture)
            throws ConversionException {
        if (input == null) {
            throw new NullPointerException("the input");
        }
        KTFunctions.KTOutcome outcome = new KTFunctions.KTOutcome();
        PointerByReference output = new PointerByReference();
        Memory length = new Memory(Native.SIZE_T_SIZE);
        int code = kt().KTConvertBufferEx(input, new KTFunctions.SizeT(input.length), output,
            length, requireCleanPicture ? KTFunctions.KT_OPTION_REQUIRE_CLEAN_PICTURE : 0,
            outcome);
        Pointer converted = output.getValue();
        try {
            checked(code, outcome);
            long size = Native.SIZE_T_SIZE == 8 ? length.getLong(0) : length.getInt(0) & 0xFFFFFFFFL;
            return converted.getByteArray(0, Math.toIntExact(size));
        } finally {
            kt().KTFreeBuffer(converted);  // wipes the library's copy; null is fine
        }
    }

    private static String text(byte[] zeroTerminated) {
        int end = 0;
        while (end < zeroTerminated.length && zeroTerminated[end] != 0) {
            ++end;
        }
        return new String(Arrays.copyOf(zeroTerminated, end), StandardCharsets.UTF_8);
    }

    private static Outcome checked(int code, KTFunctions.KTOutcome outcome) throws ConversionException {
        Picture picture = Picture.of(outcome.picture);
        if (code == 0) {
            return new Outcome(picture, text(outcome.pictureReason));
        }
        throw new ConversionException(code, resultText(code), Stage.of(outcome.stage),
            outcome.systemError, text(outcome.path), text(outcome.message), picture);
    }
}
