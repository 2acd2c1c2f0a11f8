/**
 * @file VIZizoVive.h
 * VIZizoVive: converts one electronic-seal record into B-style merge data.
 *
 * A host calls KTConverToBStyleMergeData with the path of an input file (base64 text of an
 * RC4-enciphered seal record) and the path of the output file to write (one base64 line of the
 * "sealinfo" XML document). The call returns one of the KT_RESULT_ codes below.
 *
 * Threads: conversions may run on any number of threads at once, each with its own paths. The
 * settings (KTSetPayloadKey, KTSetTraceSink, KTSetCodePage) may be changed at any time, also
 * while conversions run: nothing breaks, but a conversion that is running may use the former
 * or the new value, so change them between conversions where that matters.
 *
 * Paths: zero-terminated 8-bit strings, passed to the system as they are: bytes on POSIX, the
 * ANSI code page of the process on Windows.
 *
 * Files a conversion touches: it reads the input (refusing other openers while it does; on
 * Windows it waits up to one second in all for another opener, whatever that one shares, to let
 * go of it, and as long for one that holds the former output), no further than its first
 * zero byte; it writes the seal picture into the process's private workspace below the
 * temporary folder (TMPDIR, else /tmp, on POSIX; GetTempPath on Windows): a folder of mode
 * 0700 with an unpredictable name, removed when the library is unloaded or the process exits,
 * and by the next process of the same user when the process was killed; the picture itself is
 * deleted before the call returns. It writes the output to a new file beside the output path
 * (on Linux a new output is a file without a name until it is whole), which replaces the
 * output only when it is complete; the output's folder is opened once, through no link that
 * another user could have put on the path (on Linux a link in a folder that other users may
 * write is followed only when it is its folder's owner's or the process's user's), and every
 * step is taken relative to it, so that what is checked is what is written.
 *
 * The output: a symbolic link at the output path stays and leads to the new content; a device
 * or pipe there is written into; a former output keeps its permission bits (and its owner and
 * group where the process may set them, as a write in place would). A former output
 * that the process may not write (by its effective ids; read-only on Windows) gives 404 and
 * stays as it was. In a sticky, world-writable folder such as /tmp, links are followed and
 * files replaced only as the kernel's fs.protected_symlinks and fs.protected_regular allow,
 * whatever those settings are: another user's link there is not followed and another user's
 * file is neither replaced nor written (404). Where no file can be made beside a former output
 * that may be written (its folder is not writable, it is a file mounted on its own), it is
 * written in place, as a truncating open writes it: such an output is not whole-or-nothing.
 * A hard link to a former output keeps the former content.
 */
#ifndef VIZIZOVIVE_H
#define VIZIZOVIVE_H

#include <stddef.h>

#include "VIZizoVive_version.h"

#if defined(_WIN32)
#define KT_CALL __cdecl
#if defined(VIZIZOVIVE_BUILDING)
#define KT_API __declspec(dllexport)
#elif defined(VIZIZOVIVE_STATIC)
#define KT_API
#else
#define KT_API __declspec(dllimport)
#endif
#else
#define KT_CALL
#define KT_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** @name Result codes of KTConverToBStyleMergeData
 * Every code but 0 leaves a former output file as it was and writes no output. The trace line
 * before the result says which cause it was (see KTSetTraceSink).
 * @{ */
/** The output file has been written. */
#define KT_RESULT_OK 0
/** The input text does not unwrap: the file is empty (or starts with a zero byte), or it is not
 * strict base64 (another alphabet, a byte-order mark, a truncated text). */
#define KT_RESULT_INPUT_NOT_UNWRAPPED 101
/** Field 20, the seal image, is empty or not strict base64. */
#define KT_RESULT_IMAGE_NOT_UNWRAPPED 102
/** The record has fewer than 21 fields. A wrong key is the usual cause: the text unwraps, but
 * into bytes that hold no separators. */
#define KT_RESULT_TOO_FEW_FIELDS 104
/** No unique name could be made for the temporary image file (the system's GUID service
 * failed). */
#define KT_RESULT_NO_TEMP_NAME 105
/** Field 17, the signature, is empty or not strict base64, or has more than 6,144 bytes. */
#define KT_RESULT_SIGNATURE_REFUSED 106
/** A file or memory operation failed: the input is missing or unreadable or held by another
 * opener; the key file is missing, not 360 bytes, not a regular file, writable by others than
 * its owner or owned by another user than the process's or root; the temporary folder cannot
 * be written; the output may not be written or replaced (see the file comment); a disk is
 * full; memory ran out, or the document would pass 2 GiB; or an argument is null (or, for the
 * functions of version 1.1, an outcome's size or an option is not one of theirs). */
#define KT_RESULT_FILE_OR_MEMORY_ERROR 404
/** Since 1.1, only where the host asks for it (KT_OPTION_REQUIRE_CLEAN_PICTURE): the seal
 * picture was not re-saved clean (not a GIF, declined by the re-saver, or the re-save failed),
 * so it would have gone into the output with whatever it hides. No output is written. */
#define KT_RESULT_PICTURE_NOT_CLEAN 107
/** @} */

/** Length in bytes of the payload key. */
#define KT_PAYLOAD_KEY_LENGTH 360

/**
 * Converts the record in inputPath into merge data at outputPath.
 *
 * @param inputPath  the input file; must exist.
 * @param outputPath the output file to create or replace.
 * @return one of the KT_RESULT_ codes. The output file appears whole or not at all: on any
 *         result but KT_RESULT_OK a file already at outputPath is left as it was.
 *
 * The payload key is the host's (KTSetPayloadKey), else the file that the environment variable
 * VIZIZOVIVE_KEY_FILE names, else VIZizoVive.key in the folder of the library file. A key file
 * is read, with shared access, by every conversion that needs it: a replaced key file is the
 * key of the next conversion. As OpenSSH requires of its keys, a key file must be a regular
 * file that no one but its owner may write, owned by the process's user or root (on Windows:
 * no account but its owner, the process's user, SYSTEM and the Administrators may write it,
 * as its access list says, and it belongs to one of them); otherwise the conversion gives 404
 * with a trace line that names the file and the reason.
 *
 * What the library keeps between calls: the RC4 keystream of the key last used (up to 256 KiB,
 * with the 256 key bytes its schedule reads; as secret as the key: in locked memory kept out of
 * core dumps, wiped when the last conversion that uses it ends after another key was set or
 * dropped, and when the library is unloaded; never traced), and the buffers of finished
 * conversions, kept for their capacity (a buffer that grew past 16 MiB is let go) and wiped when
 * each conversion ends, so no deciphered record, picture or document stays in them.
 */
KT_API int KT_CALL KTConverToBStyleMergeData(const char *inputPath, const char *outputPath);
/* Example:
 *   int result = KTConverToBStyleMergeData("record.txt", "merge-data.txt");
 *   if (result != KT_RESULT_OK)
 *       fprintf(stderr, "%d: %s\n", result, KTResultText(result));
 */

/**
 * Converts an input text held in memory, as KTConverToBStyleMergeData converts an input file,
 * for a host that has the record in memory: no input or output file is read or written (the
 * seal picture still passes through its private file for the re-saver).
 *
 * @param input        the input text; it ends at its first zero byte, as a file's text does.
 *                     May be null only with inputLength 0.
 * @param inputLength  the bytes at input.
 * @param output       receives, on result 0, a new buffer holding the output text (what the
 *                     output file would hold) and a zero byte after it; null otherwise, also
 *                     when the call is refused.
 * @param outputLength receives the output text's length (the zero byte not counted); 0 when
 *                     *output is null.
 * @return the result codes of KTConverToBStyleMergeData, with the same trace lines, except
 *         "==========================================1", which marks an input file read.
 *         404 for a null output or outputLength, or a null input with a length.
 *
 * The buffer holds the deciphered document's base64 text: free it with KTFreeBuffer, which
 * wipes it first, and never with free().
 */
KT_API int KT_CALL KTConvertBuffer(const char *input, size_t inputLength, char **output,
                                   size_t *outputLength);

/**
 * Wipes and frees a buffer that KTConvertBuffer gave; null does nothing.
 */
KT_API void KT_CALL KTFreeBuffer(char *buffer);
/* Example:
 *   char *merged = NULL;
 *   size_t length = 0;
 *   if (KTConvertBuffer(text, textLength, &merged, &length) == KT_RESULT_OK)
 *       send(merged, length);
 *   KTFreeBuffer(merged);  (also after a failure: merged is then null)
 */

/**
 * Sets the payload key for the process.
 *
 * @param key    KT_PAYLOAD_KEY_LENGTH bytes; they are copied into locked memory kept out of core
 *               dumps, so the host may wipe or free its buffer when the call returns. Null with
 *               length 0 drops the host's key: the former key and its keystream are wiped, and
 *               the key file is the key again.
 * @param length KT_PAYLOAD_KEY_LENGTH, or 0 with a null key.
 * @return 0 on success (also when a key is dropped); nonzero (keeping the former key) for a
 *         null key with another length, or a key of another length.
 */
KT_API int KT_CALL KTSetPayloadKey(const unsigned char *key, int length);
/* Example:
 *   unsigned char key[KT_PAYLOAD_KEY_LENGTH];  (read from where the host keeps it)
 *   if (KTSetPayloadKey(key, KT_PAYLOAD_KEY_LENGTH) != 0) ...;
 *   memset(key, 0, sizeof key);                (the library has its own copy)
 *   KTSetPayloadKey(NULL, 0);                  (later: the key file is the key again)
 */

/**
 * A receiver of trace lines.
 *
 * @param line one whole line, zero-terminated, without a line end. It is valid only during the
 *             call: a sink that keeps it must copy it.
 *
 * The sink is called on the thread of the conversion that writes the line, so it may be called
 * from several threads at once. For a 404 the line before the result's end is the cause (the
 * error's description, naming the file where there is one); the same is in the outcome's
 * message (KTConvertFileEx, KTLastOutcome), which needs no sink.
 */
typedef void(KT_CALL *KTTraceSink)(const char *line);

/**
 * Receives every trace line in place of the default channel.
 *
 * @param sink the receiver, which must stay callable until it is replaced; null restores the
 *             default. The default is the debugger output (OutputDebugStringA) on Windows, and
 *             on POSIX nothing at all unless the environment variable VIZIZOVIVE_TRACE is
 *             "stderr", which sends the lines to standard error with control bytes shown as
 *             \xNN (so a path holding a line break cannot forge a line).
 */
KT_API void KT_CALL KTSetTraceSink(KTTraceSink sink);
/* Example:
 *   static void KT_CALL ToLog(const char *line) { log_line(line); }  (on any thread)
 *   KTSetTraceSink(ToLog);
 *   KTSetTraceSink(NULL);  (the default channel again)
 */

/**
 * The text of a result code.
 *
 * @param result a result of KTConverToBStyleMergeData.
 * @return a static English sentence, never freed and never changed; "unknown result" for a code
 *         that is not one of the KT_RESULT_ codes.
 */
KT_API const char *KT_CALL KTResultText(int result);

/**
 * The version of the library that is loaded.
 *
 * @return a static text "MAJOR.MINOR.PATCH"; the header's own version is VIZIZOVIVE_VERSION_TEXT
 *         (and VIZIZOVIVE_VERSION_MAJOR, _MINOR, _PATCH).
 */
KT_API const char *KT_CALL KTVersion(void);
/* Example:
 *   if (strcmp(KTVersion(), VIZIZOVIVE_VERSION_TEXT) != 0)
 *       fprintf(stderr, "built against %s, running %s\n", VIZIZOVIVE_VERSION_TEXT, KTVersion());
 */

/**
 * Sets the code page of record texts, which decides where characters begin when the record is
 * split, escaped and read back. Until a host sets one it is the system's: the ANSI code page on
 * Windows, 936 on POSIX. A Windows host whose system code page is another (1252 on a Western
 * server) sets 936 to convert the records of a Chinese producer as a Chinese system does.
 *
 * @param codePage one of the double-byte code pages 932, 936, 949, 950 and 1361, whose lead
 *                 byte and the byte after it are one character, or of the single-byte code
 *                 pages 437, 720, 737, 775, 850, 852, 855, 857, 858, 860 to 866, 869, 874, 1250 to
 *                 1258, 20127, 28591 to 28599, 28603 and 28605.
 * @return 0 on success; nonzero (keeping the former code page) for any other value.
 */
KT_API int KT_CALL KTSetCodePage(int codePage);
/* Example, on a Western Windows server converting a Chinese producer's records:
 *   KTSetCodePage(936);
 */

/** @name Version 1.1: the outcome of a conversion
 * What a host learns of a conversion besides its result code, without a trace sink: the stage
 * that decided it, the system's error, the file it concerns, a one-line message and what became
 * of the seal picture. The functions of this part are in the version node VIZIZOVIVE_1.1 (on
 * Linux; KTVersion() "1.1.0" or later everywhere); those above are in VIZIZOVIVE_1.
 * @{ */

/** The stage of a conversion that decided its result (KTOutcome::stage). */
#define KT_STAGE_NONE 0      /**< no conversion yet on this thread (KTLastOutcome only) */
#define KT_STAGE_ARGUMENTS 1 /**< an argument was refused (null, an outcome's size, an option) */
#define KT_STAGE_INPUT 2     /**< reading the input file */
#define KT_STAGE_KEY 3       /**< finding and reading the payload key */
#define KT_STAGE_UNWRAP 4    /**< unwrapping the input text into the record (101) */
#define KT_STAGE_SPLIT 5     /**< splitting the record into its fields (104) */
#define KT_STAGE_PICTURE 6   /**< the picture: unwrapped (102), its file (105), re-saved (107) */
#define KT_STAGE_SIGNATURE 7 /**< the signature (106) */
#define KT_STAGE_DOCUMENT 8  /**< building the document (404 for want of memory) */
#define KT_STAGE_OUTPUT 9    /**< writing the output file or buffer */
#define KT_STAGE_DONE 10     /**< the conversion succeeded (result 0) */

/** What became of the seal picture (KTOutcome::picture). */
#define KT_PICTURE_NONE 0          /**< the conversion ended before the re-saver had it */
#define KT_PICTURE_CLEAN 1         /**< re-saved: only what shows was kept */
#define KT_PICTURE_NOT_GIF 2       /**< kept as it came: not a GIF that decodes */
#define KT_PICTURE_DECLINED 3      /**< kept as it came: beyond the re-saver's budget */
#define KT_PICTURE_RESAVE_FAILED 4 /**< kept as it came: the re-save failed (pictureReason) */

/** Options of KTConvertFileEx and KTConvertBufferEx, or-ed together; 0 for none. */
/** A picture that was not re-saved clean fails the conversion with KT_RESULT_PICTURE_NOT_CLEAN
 * and writes no output; without it such a picture is embedded as it came, and the result is 0. */
#define KT_OPTION_REQUIRE_CLEAN_PICTURE 0x1u

/** Room of each text of an outcome, its zero byte included. */
#define KT_OUTCOME_TEXT_ROOM 1024

/**
 * How a conversion ended. The host sets size to sizeof(KTOutcome) before the call, so that a
 * later library, whose outcome may be longer, fills only what this one holds; every other
 * field is the library's to fill. The texts are UTF-8 (on Windows converted from the ANSI code
 * page), with control bytes and bytes that are not UTF-8 shown as \xNN, zero-terminated, cut at
 * a character's end to fit their room; message and pictureReason show a backslash doubled, as
 * the trace sink does (so that a name holding the text "\x0A" cannot pass for a line break),
 * path shows it as it is.
 */
typedef struct KTOutcome {
    size_t size;     /**< set by the host: sizeof(KTOutcome) */
    int result;      /**< the result code the call returned */
    int stage;       /**< a KT_STAGE_ code: the stage that decided the result */
    int systemError; /**< errno (POSIX) or GetLastError() (Windows) of the system call that
                          failed, for a 404 that a system call caused; 0 otherwise */
    int picture;     /**< a KT_PICTURE_ code */
    char path[KT_OUTCOME_TEXT_ROOM];          /**< the file or folder the failure concerns, as the
                                                   message names it (a path of over 400 bytes with
                                                   "..." in its middle); "" for none */
    char message[KT_OUTCOME_TEXT_ROOM];       /**< one line: for a 404 the trace line that names the
                                                   cause, else the result's text with the detail */
    char pictureReason[KT_OUTCOME_TEXT_ROOM]; /**< why the picture was kept as it came, as the
                                                   trace line says it; "" when it was clean */
} KTOutcome;

/** An outcome ready for a call: its size set, every other field zero (no compiler warns of a
 * missing initializer): KTOutcome outcome = KT_OUTCOME_INIT; */
/* clang-format off */
#define KT_OUTCOME_INIT {sizeof(KTOutcome), 0, 0, 0, 0, {0}, {0}, {0}}
/* clang-format on */

/**
 * Converts as KTConverToBStyleMergeData converts, with options, and fills outcome.
 *
 * @param inputPath  as for KTConverToBStyleMergeData.
 * @param outputPath as for KTConverToBStyleMergeData.
 * @param options    KT_OPTION_ flags or-ed together, or 0; an unknown flag gives 404 (stage
 *                   KT_STAGE_ARGUMENTS) and converts nothing.
 * @param outcome    filled before the call returns, or null for none. Its size must be at least
 *                   sizeof(KTOutcome) of version 1.1; a smaller one gives 404 and converts
 *                   nothing.
 * @return the result code, as in outcome->result.
 *
 * The trace lines are those of KTConverToBStyleMergeData. Example:
 * @code
 *   KTOutcome outcome = KT_OUTCOME_INIT;
 *   if (KTConvertFileEx("in.txt", "out.txt", KT_OPTION_REQUIRE_CLEAN_PICTURE, &outcome) != 0)
 *       fprintf(stderr, "stage %d, errno %d: %s\n", outcome.stage, outcome.systemError,
 *               outcome.message);
 * @endcode
 */
KT_API int KT_CALL KTConvertFileEx(const char *inputPath, const char *outputPath,
                                   unsigned int options, KTOutcome *outcome);

/**
 * Converts as KTConvertBuffer converts, with options, and fills outcome; the arguments and the
 * buffer's rules are those of KTConvertBuffer and KTConvertFileEx.
 */
KT_API int KT_CALL KTConvertBufferEx(const char *input, size_t inputLength, char **output,
                                     size_t *outputLength, unsigned int options,
                                     KTOutcome *outcome);
/* Example:
 *   KTOutcome outcome = KT_OUTCOME_INIT;
 *   char *merged = NULL;
 *   size_t length = 0;
 *   if (KTConvertBufferEx(text, textLength, &merged, &length, 0, &outcome) == 0 &&
 *       outcome.picture != KT_PICTURE_CLEAN)
 *       log("picture kept as it came: %s", outcome.pictureReason);
 *   KTFreeBuffer(merged);
 */

/**
 * The outcome of the last conversion on the calling thread, by any of the conversion
 * functions, KTConverToBStyleMergeData and KTConvertBuffer included: for a host that keeps
 * calling the classic functions.
 *
 * @param outcome filled, its size set by the host as for KTConvertFileEx; with stage
 *                KT_STAGE_NONE where the thread has not converted yet.
 * @return 0; nonzero (filling nothing) for a null outcome or one whose size is too small.
 */
KT_API int KT_CALL KTLastOutcome(KTOutcome *outcome);
/* Example, after a classic call on the same thread:
 *   if (KTConverToBStyleMergeData(in, out) == KT_RESULT_FILE_OR_MEMORY_ERROR) {
 *       KTOutcome outcome = KT_OUTCOME_INIT;
 *       if (KTLastOutcome(&outcome) == 0 && outcome.stage == KT_STAGE_KEY)
 *           alert_operator(outcome.message);
 *   }
 */

#if defined(_WIN32)
/**
 * Windows only, since 1.1: KTConverToBStyleMergeData and KTConvertFileEx with UTF-16 paths,
 * which reach the system's wide functions as they are (long ones with the \\?\ prefix),
 * whatever the ANSI code page: for hosts whose paths hold characters that it cannot (C#, Delphi,
 * C++ with wchar_t paths). A path that is not valid UTF-16 gives 404 (KT_STAGE_ARGUMENTS). The
 * trace lines and the outcome's texts show such a path in the ANSI code page, with "?" for what
 * it cannot hold. Example:
 * @code
 *   KTConverToBStyleMergeDataW(L"\u6570\u636e\\in.txt", L"\u7ed3\u679c\\out.txt");
 * @endcode
 */
KT_API int KT_CALL KTConverToBStyleMergeDataW(const wchar_t *inputPath, const wchar_t *outputPath);
KT_API int KT_CALL KTConvertFileExW(const wchar_t *inputPath, const wchar_t *outputPath,
                                    unsigned int options, KTOutcome *outcome);
#endif

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* VIZIZOVIVE_H */
