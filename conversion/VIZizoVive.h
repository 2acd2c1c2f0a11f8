/*
 * VIZizoVive: converts one electronic-seal record into B-style merge data.
 *
 * A host calls KTConverToBStyleMergeData with the path of an input file (base64 text of an
 * RC4-enciphered seal record) and the path of the output file to write (one base64 line of the
 * "sealinfo" XML document). The call returns one of the KT_RESULT_ codes below and writes its
 * progress as trace lines.
 */
#ifndef VIZIZOVIVE_H
#define VIZIZOVIVE_H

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

/* Result codes of KTConverToBStyleMergeData. */
#define KT_RESULT_OK 0                    /* the output file has been written */
#define KT_RESULT_INPUT_NOT_UNWRAPPED 101 /* the input text does not unwrap under the key */
#define KT_RESULT_IMAGE_NOT_UNWRAPPED 102 /* field 20, the seal image, does not unwrap */
#define KT_RESULT_TOO_FEW_FIELDS 104      /* the record has fewer than 21 fields */
#define KT_RESULT_NO_TEMP_NAME 105        /* no unique name for the temporary image file */
#define KT_RESULT_SIGNATURE_REFUSED 106   /* field 17 does not unwrap, or is over 6,144 bytes */
#define KT_RESULT_FILE_OR_MEMORY_ERROR \
    404 /* a file or memory operation failed, or a bad argument */

/*
 * A static English sentence for a result code ("unknown result" for a code that is not one of
 * the above). The text is never freed and never changes.
 */
KT_API const char *KT_CALL KTResultText(int result);

/* Length in bytes of the payload key. */
#define KT_PAYLOAD_KEY_LENGTH 360

/*
 * Converts the record in inputPath into merge data at outputPath. The output file appears
 * whole or not at all: on any result but KT_RESULT_OK a file already at outputPath is left
 * as it was.
 */
KT_API int KT_CALL KTConverToBStyleMergeData(const char *inputPath, const char *outputPath);

/*
 * Sets the payload key for the process: length must be KT_PAYLOAD_KEY_LENGTH. Returns 0 on
 * success, nonzero (keeping the former key) otherwise. Without it the key is read from the file
 * named by VIZIZOVIVE_KEY_FILE, else from VIZizoVive.key beside the library file.
 */
KT_API int KT_CALL KTSetPayloadKey(const unsigned char *key, int length);

/*
 * Receives every trace line, zero-terminated and without a line end, in place of the default
 * channel (standard error on POSIX, the debugger output on Windows). A null sink restores the
 * default. The sink may be called from several threads at once.
 */
typedef void(KT_CALL *KTTraceSink)(const char *line);
KT_API void KT_CALL KTSetTraceSink(KTTraceSink sink);

#if !defined(_WIN32)
/*
 * Sets the code page of record texts (936 by default). Accepted: the double-byte code pages
 * 932, 936, 949, 950 and 1361, whose lead byte and the byte after it are one character, and
 * the single-byte code pages 437, 720, 737, 775, 850, 852, 855, 857, 858, 860 to 866, 869, 874,
 * 1250 to 1258, 20127, 28591 to 28599, 28603 and 28605. Returns 0 on success, nonzero (keeping
 * the former code page) for any other value. Windows takes the system's ANSI code page instead.
 */
KT_API int KT_CALL KTSetCodePage(int codePage);
#endif

#ifdef __cplusplus
}
#endif

#endif /* VIZIZOVIVE_H */
