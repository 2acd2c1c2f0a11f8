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
#if __has_include("record_stages.h")
#error "record_stages.h is visible to a project that links the library"
#endif
#if __has_include("merge_data.h")
#error "merge_data.h is visible to a project that links the library"
#endif
#if __has_include("seal_image.h")
#error "seal_image.h is visible to a project that links the library"
#endif
#if __has_include("key_lookup.h")
#error "key_lookup.h is visible to a project that links the library"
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
#if __has_include("keystream.h")
#error "keystream.h is visible to a project that links the library"
#endif
#if __has_include("conversion/scratch.h")
#error "conversion/scratch.h is visible to a project that links the library"
#endif
#if __has_include("platform/file.h")
#error "platform/file.h is visible to a project that links the library"
#endif
#if __has_include("platform/output_file.h")
#error "platform/output_file.h is visible to a project that links the library"
#endif
#if __has_include("codecs/payload_key.h")
#error "codecs/payload_key.h is visible to a project that links the library"
#endif
#if __has_include("xml/xml_doc.h")
#error "xml/xml_doc.h is visible to a project that links the library"
#endif
#if __has_include("handwrite/picture_file.h")
#error "handwrite/picture_file.h is visible to a project that links the library"
#endif

int main() {
    return KTResultText(KT_RESULT_OK) != nullptr ? 0 : 1;
}
