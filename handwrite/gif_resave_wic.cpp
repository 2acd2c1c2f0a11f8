// SaveGifAsGif on the Windows Imaging Component: decode the picture, encode it again as a GIF
// with its palette, and keep the result only when it shows exactly what the source showed.
//
// The platform's GIF encoder writes one plain frame: it keeps no frame delay, loop count, frame
// offset or transparency. A picture that has any of them is left as it was.
#include <windows.h>
#include <wincodec.h>

#include <atomic>
#include <string>
#include <vector>

#include "handwrite/HandWriteDll.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Releases a COM interface when it goes.
template <typename Interface>
class ComPtr {
  public:
    ComPtr() = default;
    // A copy would release the same reference twice.
    ComPtr(const ComPtr &) = delete;
    ComPtr &operator=(const ComPtr &) = delete;
    ~ComPtr() {
        if (pointer != nullptr) {
            pointer->Release();
        }
    }
    // For calls that hand back a new interface. It does not release one already held, so it is
    // meant for an empty ComPtr.
    Interface **Out() { return &pointer; }
    Interface *operator->() const { return pointer; }
    Interface *Get() const { return pointer; }

  private:
    Interface *pointer = nullptr;
};

// Reads files below 1 GiB (0x40000000 bytes), so the size fits the DWORD that ReadFile takes. An
// empty file succeeds with no bytes, and Decode then refuses it.
bool ReadWhole(const char *path, Bytes &bytes) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < 0x40000000;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD got = 0;
        // Fewer bytes than the size promised count as a failure, so a part of a picture is never
        // taken for the whole.
        ok = bytes.empty() ||
             (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
              got == bytes.size());
    }
    CloseHandle(file);
    return ok;
}

// Writes bytes to a new file beside destination and moves it over the destination.
bool ReplaceWhole(const char *destination, const Bytes &bytes) {
    static std::atomic<unsigned> counter{0};
    // The process id keeps processes apart and the counter keeps calls within one process apart.
    // CREATE_NEW then refuses a name that exists already, so no other file is overwritten.
    const std::string partial = std::string(destination) + ".~hw" +
                                std::to_string(GetCurrentProcessId()) + "-" +
                                std::to_string(counter++);
    HANDLE file = CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD put = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
              put == bytes.size();
    // CloseHandle stands first so that it runs after a failed write too. The file was opened
    // without sharing, so it must be closed before it can be moved.
    ok = CloseHandle(file) && ok;
    // The partial file lies in the destination's folder, so this is a rename on one volume and not
    // a copy. Until it succeeds the old destination stays in place.
    ok = ok && MoveFileExA(partial.c_str(), destination,
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    // Covers a failed write, close or move alike: the partial file does not stay behind.
    if (!ok) {
        DeleteFileA(partial.c_str());
    }
    return ok;
}

// A metadata item as an unsigned number; absent items are 0.
unsigned long MetadataNumber(IWICMetadataQueryReader *reader, const wchar_t *name) {
    PROPVARIANT value;
    // Makes the value valid for PropVariantClear even when the query fails and fills in nothing.
    PropVariantInit(&value);
    unsigned long number = 0;
    if (SUCCEEDED(reader->GetMetadataByName(name, &value))) {
        switch (value.vt) {
            case VT_UI1:
                number = value.bVal;
                break;
            case VT_UI2:
                number = value.uiVal;
                break;
            case VT_UI4:
                number = value.ulVal;
                break;
            case VT_BOOL:
                number = value.boolVal ? 1 : 0;
                break;
            // The 1 makes a comparison with 0 fail, so an offset, flag or delay of an unexpected
            // kind counts as set and the picture is left as it was.
            default:
                number = 1;
                break;  // present, of a kind that is not a number
        }
    }
    PropVariantClear(&value);
    return number;
}

// For items whose mere presence matters, where MetadataNumber could not tell an absent one from a
// stored 0.
bool HasMetadata(IWICMetadataQueryReader *reader, const wchar_t *name) {
    PROPVARIANT value;
    PropVariantInit(&value);
    const bool present = SUCCEEDED(reader->GetMetadataByName(name, &value));
    PropVariantClear(&value);
    return present;
}

// A decoded frame: one palette index per pixel, row after row without padding, and the colours
// those indices name.
struct Picture {
    UINT width = 0;
    UINT height = 0;
    std::vector<BYTE> indices;
    std::vector<WICColor> colors;
};

// Takes only frames that are 8-bit indexed as they stand and converts nothing, so the indices and
// the palette are those the decoder gave.
bool ReadPicture(IWICBitmapFrameDecode *frame, IWICImagingFactory *factory, Picture &picture) {
    WICPixelFormatGUID format{};
    if (FAILED(frame->GetPixelFormat(&format)) || format != GUID_WICPixelFormat8bppIndexed ||
        FAILED(frame->GetSize(&picture.width, &picture.height))) {
        return false;
    }
    ComPtr<IWICPalette> palette;
    // The number of colours is asked for first, because GetColors fills an array that the caller
    // has sized.
    UINT count = 0;
    if (FAILED(factory->CreatePalette(palette.Out())) ||
        FAILED(frame->CopyPalette(palette.Get())) || FAILED(palette->GetColorCount(&count))) {
        return false;
    }
    picture.colors.resize(count);
    UINT got = 0;
    if (FAILED(palette->GetColors(count, picture.colors.data(), &got))) {
        return false;
    }
    // One byte per pixel, so the width also serves as the stride: 100 x 50 takes 5000 bytes. The
    // cast makes the product a size_t before it is multiplied.
    picture.indices.resize(static_cast<std::size_t>(picture.width) * picture.height);
    return SUCCEEDED(frame->CopyPixels(
        nullptr, picture.width, static_cast<UINT>(picture.indices.size()), picture.indices.data()));
}

// The colour each pixel shows: the same picture may use another palette order.
bool ShowsTheSame(const Picture &a, const Picture &b) {
    if (a.width != b.width || a.height != b.height) {
        return false;
    }
    // Equal sizes give both index arrays the same length, as ReadPicture fills them, so one bound
    // serves for both.
    for (std::size_t i = 0; i < a.indices.size(); ++i) {
        const BYTE x = a.indices[i], y = b.indices[i];
        if (x >= a.colors.size() || y >= b.colors.size() || a.colors[x] != b.colors[y]) {
            return false;
        }
    }
    return true;
}

// The stream reads straight from the caller's bytes without copying them, so those bytes must
// outlive this. Resave declares each buffer before the Decoded that uses it, so the buffer is
// destroyed after it.
struct Decoded {
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
};

// Each step needs the interface the one before it delivered, and the chain stops at the first
// failure. The container is checked because the factory also opens other formats, such as PNG.
int Decode(IWICImagingFactory *factory, Bytes &bytes, Decoded &decoded) {
    GUID container{};
    UINT frames = 0;
    if (bytes.empty() || FAILED(factory->CreateStream(decoded.stream.Out())) ||
        FAILED(
            decoded.stream->InitializeFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()))) ||
        FAILED(factory->CreateDecoderFromStream(
            decoded.stream.Get(), nullptr, WICDecodeMetadataCacheOnLoad, decoded.decoder.Out())) ||
        FAILED(decoded.decoder->GetContainerFormat(&container)) ||
        container != GUID_ContainerFormatGif || FAILED(decoded.decoder->GetFrameCount(&frames)) ||
        frames == 0 || FAILED(decoded.decoder->GetFrame(0, decoded.frame.Out()))) {
        return HW_ERROR_NOT_GIF;
    }
    // An animation is a valid GIF, but the encoder would keep just one of its frames, hence a
    // different code.
    return frames == 1 ? HW_OK : HW_ERROR_CANNOT_KEEP;
}

// Only a single opaque frame that covers the whole screen, with no delay and no looping
// application block, can go through the platform's encoder unchanged.
bool EncoderKeepsEverything(const Decoded &decoded, const Picture &picture) {
    ComPtr<IWICMetadataQueryReader> screen, frame;
    if (FAILED(decoded.decoder->GetMetadataQueryReader(screen.Out())) ||
        FAILED(decoded.frame->GetMetadataQueryReader(frame.Out()))) {
        return false;
    }
    // The frame covers the screen when both have the same size and the offset is 0: a frame of 80
    // x 50 on a screen of 100 x 50 is refused. Absent items read as 0, so a picture without a
    // graphic control block passes as opaque and without delay.
    return MetadataNumber(screen.Get(), L"/logscrdesc/Width") == picture.width &&
           MetadataNumber(screen.Get(), L"/logscrdesc/Height") == picture.height &&
           !HasMetadata(screen.Get(), L"/appext/Application") &&
           MetadataNumber(frame.Get(), L"/imgdesc/Left") == 0 &&
           MetadataNumber(frame.Get(), L"/imgdesc/Top") == 0 &&
           MetadataNumber(frame.Get(), L"/grctlext/TransparencyFlag") == 0 &&
           MetadataNumber(frame.Get(), L"/grctlext/Delay") == 0;
}

bool StreamBytes(IStream *stream, Bytes &bytes) {
    STATSTG status{};
    LARGE_INTEGER start{};
    // STATFLAG_NONAME spares a name string that would have to be freed. The seek is needed because
    // writing has moved the stream's position away from the start.
    if (FAILED(stream->Stat(&status, STATFLAG_NONAME)) ||
        FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(status.cbSize.QuadPart));
    ULONG got = 0;
    return bytes.empty() ||
           (SUCCEEDED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got)) &&
            got == bytes.size());
}

bool Encode(IWICImagingFactory *factory, IWICBitmapFrameDecode *source, const Picture &picture,
            Bytes &encoded) {
    ComPtr<IStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    ComPtr<IWICPalette> palette;
    // In and out: SetPixelFormat may put the nearest format the encoder supports here, so it is
    // compared again after the call.
    WICPixelFormatGUID format = GUID_WICPixelFormat8bppIndexed;
    // The order is the encoder's: it is initialized before it makes a frame, the frame is
    // initialized before it takes size, format and palette, and the pixels follow those. The frame
    // is committed before the encoder, and only then does the stream hold the complete file. TRUE
    // lets the stream free its memory on its last release.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out())) ||
        FAILED(factory->CreateEncoder(GUID_ContainerFormatGif, nullptr, encoder.Out())) ||
        FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.Out(), options.Out())) ||
        FAILED(frame->Initialize(options.Get())) ||
        FAILED(frame->SetSize(picture.width, picture.height)) ||
        FAILED(frame->SetPixelFormat(&format)) || format != GUID_WICPixelFormat8bppIndexed ||
        FAILED(factory->CreatePalette(palette.Out())) ||
        FAILED(source->CopyPalette(palette.Get())) || FAILED(frame->SetPalette(palette.Get())) ||
        FAILED(frame->WritePixels(picture.height, picture.width,
                                  static_cast<UINT>(picture.indices.size()),
                                  const_cast<BYTE *>(picture.indices.data()))) ||
        FAILED(frame->Commit()) || FAILED(encoder->Commit())) {
        return false;
    }
    return StreamBytes(stream.Get(), encoded);
}

// Everything up to the last line works in memory, so each refusal leaves the destination as it
// was, even when it is the source file itself.
int Resave(IWICImagingFactory *factory, const char *source, const char *destination) {
    Bytes original;
    if (!ReadWhole(source, original)) {
        return HW_ERROR_READ_SOURCE;
    }
    Decoded decoded;
    // Relies on HW_OK being 0: any other code ends the re-save and is passed on as it is.
    if (int result = Decode(factory, original, decoded)) {
        return result;
    }
    Picture picture;
    if (!ReadPicture(decoded.frame.Get(), factory, picture)) {
        return HW_ERROR_NOT_GIF;
    }
    // Asked before encoding because the comparison below looks at size and colours only and would
    // not notice a lost delay or loop.
    if (!EncoderKeepsEverything(decoded, picture)) {
        return HW_ERROR_CANNOT_KEEP;
    }

    Bytes encoded;
    if (!Encode(factory, decoded.frame.Get(), picture, encoded)) {
        return HW_ERROR_CANNOT_KEEP;
    }
    // The new file is read back: it replaces the old one only if it shows the same.
    Decoded again;
    Picture check;
    // The new bytes take the same path as the source did, so a result with more than one frame,
    // another size or a changed colour is dropped.
    if (Decode(factory, encoded, again) != HW_OK ||
        !ReadPicture(again.frame.Get(), factory, check) || !ShowsTheSame(picture, check)) {
        return HW_ERROR_CANNOT_KEEP;
    }
    return ReplaceWhole(destination, encoded) ? HW_OK : HW_ERROR_WRITE;
}

}  // namespace

extern "C" HW_API int HW_CALL SaveGifAsGif(const char *source, const char *destination) {
    if (source == nullptr || destination == nullptr) {
        return HW_ERROR_ARGUMENT;
    }
    // Succeeds also when the thread has COM initialized already in the same mode, and each success
    // needs its own CoUninitialize. It fails when the thread uses another mode; COM is then
    // available all the same, so the work goes on.
    const HRESULT initialized = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Stays the result when the imaging factory cannot be created.
    int result = HW_ERROR_CANNOT_KEEP;
    try {
        // Lives inside the try block so that it is released before CoUninitialize, after which no
        // COM interface may be used.
        ComPtr<IWICImagingFactory> factory;
        if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IWICImagingFactory,
                                       reinterpret_cast<void **>(factory.Out())))) {
            result = Resave(factory.Get(), source, destination);
        }
    } catch (const std::bad_alloc &) {
        result = HW_ERROR_CANNOT_KEEP;
    }
    // Balances only a successful call above; after a failed one it would undo the initialization
    // that the caller made.
    if (SUCCEEDED(initialized)) {
        CoUninitialize();
    }
    return result;
}
