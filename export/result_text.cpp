// The text of each result code, for hosts and the command alike.
#include "VIZizoVive.h"

extern "C" KT_API const char *KT_CALL KTResultText(int result) {
    switch (result) {
        case KT_RESULT_OK:
            return "the output file has been written";
        case KT_RESULT_INPUT_NOT_UNWRAPPED:
            return "the input text does not unwrap: it is empty or not strict base64";
        case KT_RESULT_IMAGE_NOT_UNWRAPPED:
            return "field 20, the seal image, does not unwrap";
        case KT_RESULT_TOO_FEW_FIELDS:
            return "the record has fewer than 21 fields (a wrong key usually gives this)";
        case KT_RESULT_NO_TEMP_NAME:
            return "no unique name could be made for the temporary image file";
        case KT_RESULT_SIGNATURE_REFUSED:
            return "field 17, the signature, does not unwrap or has more than 6144 bytes";
        case KT_RESULT_PICTURE_NOT_CLEAN:
            return "the seal picture was not re-saved clean, and a clean one was asked for";
        case KT_RESULT_FILE_OR_MEMORY_ERROR:
            // Which one, the outcome's message and the trace line before the result say.
            return "a file or memory operation failed";
        default:
            return "unknown result";
    }
}
