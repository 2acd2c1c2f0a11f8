// What a project that links VIZizoVive::VIZizoVive sees: the public header, and none of the
// library's own headers, by their bare names or by their folders.
#include <VIZizoVive.h>

#if __has_include("output_file.h")
#error "output_file.h is visible to a project that links the library"
#endif
#if __has_include("scratch.h")
#error "scratch.h is visible to a project that links the library"
#endif
#if __has_include("record_layout.h")
#error "record_layout.h is visible to a project that links the library"
#endif
#if __has_include("record_decoding.h")
#error "record_decoding.h is visible to a project that links the library"
#endif
#if __has_include("sealinfo_document.h")
#error "sealinfo_document.h is visible to a project that links the library"
#endif
#if __has_include("picture_resave.h")
#error "picture_resave.h is visible to a project that links the library"
#endif
#if __has_include("key_lookup.h")
#error "key_lookup.h is visible to a project that links the library"
#endif
#if __has_include("command_face.h")
#error "command_face.h is visible to a project that links the library"
#endif
#if __has_include("convert.h")
#error "convert.h is visible to a project that links the library"
#endif
#if __has_include("input_text.h")
#error "input_text.h is visible to a project that links the library"
#endif
#if __has_include("trace_lines.h")
#error "trace_lines.h is visible to a project that links the library"
#endif
#if __has_include("workspace.h")
#error "workspace.h is visible to a project that links the library"
#endif
#if __has_include("status.h")
#error "status.h is visible to a project that links the library"
#endif
#if __has_include("keystream.h")
#error "keystream.h is visible to a project that links the library"
#endif
#if __has_include("host_key.h")
#error "host_key.h is visible to a project that links the library"
#endif
#if __has_include("payload.h")
#error "payload.h is visible to a project that links the library"
#endif
#if __has_include("kernel_registry.h")
#error "kernel_registry.h is visible to a project that links the library"
#endif
#if __has_include("base64_decode.h")
#error "base64_decode.h is visible to a project that links the library"
#endif
#if __has_include("fields.h")
#error "fields.h is visible to a project that links the library"
#endif
#if __has_include("conversion/scratch.h")
#error "conversion/scratch.h is visible to a project that links the library"
#endif
#if __has_include("conversion/command_face.h")
#error "conversion/command_face.h is visible to a project that links the library"
#endif
#if __has_include("encodings/fields.h")
#error "encodings/fields.h is visible to a project that links the library"
#endif
#if __has_include("platform/file.h")
#error "platform/file.h is visible to a project that links the library"
#endif
#if __has_include("platform/output_file.h")
#error "platform/output_file.h is visible to a project that links the library"
#endif
#if __has_include("platform/status.h")
#error "platform/status.h is visible to a project that links the library"
#endif
#if __has_include("secrets/payload_key.h")
#error "secrets/payload_key.h is visible to a project that links the library"
#endif
#if __has_include("xml/xml_doc.h")
#error "xml/xml_doc.h is visible to a project that links the library"
#endif
#if __has_include("handwrite/picture_file.h")
#error "handwrite/picture_file.h is visible to a project that links the library"
#endif

// The checks above are settled by the preprocessor: one reachable header stops the compilation, so
// this program exists only when none was found. A bare name catches a library folder that is
// itself on the include path, as "status.h" would if platform/ were there; the same header as
// "platform/status.h" catches the folder above it. The quoted form also looks beside this source
// file, so a header of one of these names placed there would trip its check too. A header that has
// no check of its own goes unnoticed, so a new one needs its own block.
int main() {
    // Using KTResultText and KT_RESULT_OK shows that the public header is enough by itself to
    // compile a caller, since it is the only header included here. The exit code is 0 when the
    // text for KT_RESULT_OK is not null and 1 when it is null, which a test runner counts as a
    // failure. Only the pointer is compared: the wording of the text is not looked at, so changing
    // it cannot fail this program.
    return KTResultText(KT_RESULT_OK) != nullptr ? 0 : 1;
}
