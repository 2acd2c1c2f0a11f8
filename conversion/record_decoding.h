// Decoding a seal record from its input text: the conversion's one order of stages, which
// `vizizovive open` runs too, so that the two cannot disagree. The input text is unwrapped
// (101), split into its fields (104), the picture unwrapped (102) and re-saved through
// HandWriteDll (105), the signature unwrapped and held to its room (106). Each stage returns a
// Status whose where is a byte of the text it examined.
#pragma once

#include <string>
#include <string_view>

#include "VIZizoVive.h"
#include "conversion/picture_resave.h"
#include "encodings/fields.h"
#include "platform/status.h"
#include "secrets/payload_key.h"

namespace vizizovive {

// How far a conversion came, for its outcome, kept where its caller reads it however the
// conversion ends (an exception included): the stage it is in and what the re-saver said of
// the picture.
struct ConversionProgress {
    int stage = KT_STAGE_INPUT;   // a KT_STAGE_ code
    bool pictureResaved = false;  // whether the picture went through the re-saver
    int resaverResult = 0;        // what SaveGifAsGif returned for it then
    int resaverSystemError = 0;   // the system's error it left then; 0 for none
};

// Where the stages unwrap the picture: into its buffer, or in the record's own memory over its
// field's text, which is gone then (the conversion's way: a large record's picture is not
// copied, and the conversion holds one buffer fewer of its size).
enum class PicturePlace { Buffer, InRecord };

// A decoded record, in buffers that the caller owns (the conversion's come from its pool and
// are wiped when it ends). The fields are views into record.
struct DecodedRecord {
    DecodedRecord(std::string &recordBuffer, std::string &pictureBuffer,
                  std::string &signatureBuffer)
        : DecodedRecord(recordBuffer, pictureBuffer, signatureBuffer, ownProgress,
                        PicturePlace::Buffer) {}
    DecodedRecord(std::string &recordBuffer, std::string &pictureBuffer,
                  std::string &signatureBuffer, ConversionProgress &progressKept,
                  PicturePlace picturePlace)
        : record(recordBuffer),
          picture(pictureBuffer),
          signature(signatureBuffer),
          place(picturePlace),
          progress(progressKept) {}
    DecodedRecord(const DecodedRecord &) = delete;
    DecodedRecord &operator=(const DecodedRecord &) = delete;

    std::string &record;     // the unwrapped record, up to its own first zero byte
    PictureBytes picture;    // the picture, as the re-saver left it
    std::string &signature;  // the signature's bytes
    FieldViews fields;
    const PicturePlace place;

  private:
    ConversionProgress ownProgress;  // where the caller keeps none

  public:
    ConversionProgress &progress;
};

// Every stage in order, stopping at the first that refuses; decoded holds what the stages
// before it made. The input text (the file's bytes up to its first zero byte) is unwrapped in
// its own memory, which becomes decoded.record: the conversion passes the same string as both.
// Where they are two strings, inputText holds afterwards what decoded.record held.
Status DecodeRecord(std::string &inputText, const PayloadKey &key, DecodedRecord &decoded);

// Field 20 (up to its first zero byte) unwrapped; 102 otherwise, where the field leaves strict
// base64.
Status UnwrapPicture(std::string_view field, const PayloadKey &key, std::string &picture);

// Field 17 (up to its first zero byte) unwrapped, whatever its size; 106 when it does not
// unwrap.
Status UnwrapSignature(std::string_view field, const PayloadKey &key, std::string &signature);

// 106 for a signature that does not fit the digits of signatureinfo.
Status CheckSignatureSize(const std::string &signature);

}  // namespace vizizovive
