package org.vizizovive;

import com.sun.jna.IntegerType;
import com.sun.jna.Library;
import com.sun.jna.Native;
import com.sun.jna.Pointer;
import com.sun.jna.Structure;
import com.sun.jna.WString;
import com.sun.jna.ptr.PointerByReference;

/** The library's C functions, as VIZizoVive.h declares them (cdecl on every platform). */
interface KTFunctions extends Library {
    int KT_OUTCOME_TEXT_ROOM = 1024;
    int KT_OPTION_REQUIRE_CLEAN_PICTURE = 0x1;

    /** size_t, whatever the platform's long. */
    final class SizeT extends IntegerType {
        private static final long serialVersionUID = 1L;

        public SizeT() {
            this(0);
        }

        public SizeT(long value) {
            super(Native.SIZE_T_SIZE, value, true);
        }
    }

    /** KTOutcome: the host sets size; the library fills the rest. */
    @Structure.FieldOrder({"size", "result", "stage", "systemError", "picture", "path",
                           "message", "pictureReason"})
    final class KTOutcome extends Structure {
        public SizeT size;
        public int result;
        public int stage;
        public int systemError;
        public int picture;
        public byte[] path = new byte[KT_OUTCOME_TEXT_ROOM];
        public byte[] message = new byte[KT_OUTCOME_TEXT_ROOM];
        public byte[] pictureReason = new byte[KT_OUTCOME_TEXT_ROOM];

        KTOutcome() {
            size = new SizeT(size());
        }
    }

    int KTConvertFileEx(String inputPath, String outputPath, int options, KTOutcome outcome);

    /** Windows only: the paths as UTF-16, whatever the ANSI code page. */
    int KTConvertFileExW(WString inputPath, WString outputPath, int options, KTOutcome outcome);

    int KTConvertBufferEx(byte[] input, SizeT inputLength, PointerByReference output,
                          Pointer outputLength, int options, KTOutcome outcome);

    void KTFreeBuffer(Pointer buffer);

    int KTSetPayloadKey(byte[] key, int length);

    int KTSetCodePage(int codePage);

    /** Static texts: read, never freed. */
    Pointer KTResultText(int result);

    Pointer KTVersion();
}
