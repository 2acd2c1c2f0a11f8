// The VIZizoVive library for .NET: converts electronic-seal records into B-style merge data.
//
// SealConverter calls the library's C functions (VIZizoVive.dll on Windows, libVIZizoVive.so.1
// elsewhere, as VIZizoVive.Net.dll.config maps it for Mono; the package's own copy first, see
// NativeLibraryLocator.cs) and turns every failure into an
// exception of its own type, which carries the library's outcome of the conversion: the result
// code, the stage that decided it, the system's error number, the file it concerns, a one-line
// message and what became of the seal picture. Nothing parses trace lines.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;

namespace VIZizoVive
{
    /// <summary>The result codes of a conversion (KT_RESULT_ in VIZizoVive.h).</summary>
    public enum ResultCode
    {
        /// <summary>The output file has been written.</summary>
        Ok = 0,
        /// <summary>The input text does not unwrap.</summary>
        InputNotUnwrapped = 101,
        /// <summary>Field 20, the seal image, is empty or not strict base64.</summary>
        ImageNotUnwrapped = 102,
        /// <summary>The record has fewer than 21 fields (usually a wrong key).</summary>
        TooFewFields = 104,
        /// <summary>No unique name could be made for the temporary image file.</summary>
        NoTempName = 105,
        /// <summary>Field 17, the signature, is refused.</summary>
        SignatureRefused = 106,
        /// <summary>A clean picture was asked for, and the seal picture was not re-saved clean.
        /// </summary>
        PictureNotClean = 107,
        /// <summary>A file or memory operation failed.</summary>
        FileOrMemoryError = 404,
    }

    /// <summary>The stage of a conversion that decided its result (KT_STAGE_).</summary>
    public enum Stage
    {
        /// <summary>No conversion yet.</summary>
        None = 0,
        /// <summary>An argument was refused.</summary>
        Arguments = 1,
        /// <summary>Reading the input file.</summary>
        Input = 2,
        /// <summary>Finding and reading the payload key.</summary>
        Key = 3,
        /// <summary>Unwrapping the input text into the record (101).</summary>
        Unwrap = 4,
        /// <summary>Splitting the record into its fields (104).</summary>
        Split = 5,
        /// <summary>The seal picture (102, 105, 107).</summary>
        Picture = 6,
        /// <summary>The signature (106).</summary>
        Signature = 7,
        /// <summary>Building the document.</summary>
        Document = 8,
        /// <summary>Writing the output.</summary>
        Output = 9,
        /// <summary>The conversion succeeded.</summary>
        Done = 10,
    }

    /// <summary>What became of the seal picture (KT_PICTURE_).</summary>
    public enum PictureFate
    {
        /// <summary>The conversion ended before the re-saver had it.</summary>
        None = 0,
        /// <summary>Re-saved: only what shows was kept.</summary>
        Clean = 1,
        /// <summary>Kept as it came: not a GIF that decodes.</summary>
        NotGif = 2,
        /// <summary>Kept as it came: beyond the re-saver's budget.</summary>
        Declined = 3,
        /// <summary>Kept as it came: the re-save failed (see PictureReason).</summary>
        ResaveFailed = 4,
    }

    /// <summary>How a conversion ended, as the library tells it (KTOutcome).</summary>
    public sealed class Outcome
    {
        internal Outcome(int code, Stage stage, int systemError, string path, string message,
                         PictureFate picture, string pictureReason)
        {
            Code = code;
            Stage = stage;
            SystemError = systemError;
            Path = path;
            Message = message;
            Picture = picture;
            PictureReason = pictureReason;
        }

        /// <summary>The result code as the library gave it.</summary>
        public int Code { get; }
        /// <summary>The stage that decided the result.</summary>
        public Stage Stage { get; }
        /// <summary>errno on POSIX, GetLastError() on Windows, of the system call that failed;
        /// 0 for none.</summary>
        public int SystemError { get; }
        /// <summary>The file or folder the failure concerns; "" for none.</summary>
        public string Path { get; }
        /// <summary>One line that says what happened.</summary>
        public string Message { get; }
        /// <summary>What became of the seal picture.</summary>
        public PictureFate Picture { get; }
        /// <summary>Why the picture was kept as it came; "" when it was clean.</summary>
        public string PictureReason { get; }
    }

    /// <summary>A conversion that did not give <see cref="ResultCode.Ok"/>.</summary>
    public class ConversionException : Exception
    {
        internal ConversionException(Outcome outcome, string resultText)
            : base(outcome.Code + ": " + outcome.Message)
        {
            Outcome = outcome;
            ResultText = resultText;
        }

        /// <summary>The library's whole outcome of the conversion.</summary>
        public Outcome Outcome { get; }

        /// <summary>The result code as the library gave it.</summary>
        public int Code => Outcome.Code;

        /// <summary>The result code, where it is one this library knows.</summary>
        public ResultCode Result => (ResultCode)Code;

        /// <summary>The library's sentence for the code (KTResultText).</summary>
        public string ResultText { get; }

        /// <summary>The stage that decided the result.</summary>
        public Stage Stage => Outcome.Stage;

        /// <summary>errno on POSIX, GetLastError() on Windows; 0 for none.</summary>
        public int SystemError => Outcome.SystemError;

        /// <summary>The file or folder the failure concerns; "" for none.</summary>
        public string Path => Outcome.Path;

        /// <summary>The outcome's one-line message, which says why.</summary>
        public string Cause => Outcome.Message;

        /// <summary>What became of the seal picture.</summary>
        public PictureFate Picture => Outcome.Picture;
    }

    /// <summary>101: the input text does not unwrap (empty, not strict base64).</summary>
    public sealed class InputNotUnwrappedException : ConversionException
    {
        internal InputNotUnwrappedException(Outcome o, string t) : base(o, t) {}
    }

    /// <summary>102: the seal image (field 20) is empty or not strict base64.</summary>
    public sealed class ImageNotUnwrappedException : ConversionException
    {
        internal ImageNotUnwrappedException(Outcome o, string t) : base(o, t) {}
    }

    /// <summary>104: the record has fewer than 21 fields; a wrong key is the usual cause.</summary>
    public sealed class TooFewFieldsException : ConversionException
    {
        internal TooFewFieldsException(Outcome o, string t) : base(o, t) {}
    }

    /// <summary>105: no unique name could be made for the temporary image file.</summary>
    public sealed class NoTempNameException : ConversionException
    {
        internal NoTempNameException(Outcome o, string t) : base(o, t) {}
    }

    /// <summary>106: the signature (field 17) is refused.</summary>
    public sealed class SignatureRefusedException : ConversionException
    {
        internal SignatureRefusedException(Outcome o, string t) : base(o, t) {}
    }

    /// <summary>107: a clean picture was asked for, and the seal picture was not re-saved clean;
    /// <see cref="ConversionException.Picture"/> says what became of it.</summary>
    public sealed class PictureNotCleanException : ConversionException
    {
        internal PictureNotCleanException(Outcome o, string t) : base(o, t) {}
    }

    /// <summary>404: a file or memory operation failed; <see cref="ConversionException.Path"/>
    /// and <see cref="ConversionException.Cause"/> name the file.</summary>
    public sealed class FileOrMemoryException : ConversionException
    {
        internal FileOrMemoryException(Outcome o, string t) : base(o, t) {}
    }

    /// <summary>The library's functions. Every method may be called from any thread.</summary>
    public static class SealConverter
    {
        /// <summary>Length in bytes of the payload key.</summary>
        public const int PayloadKeyLength = 360;

        const string Library = "VIZizoVive";
        const int OutcomeTextRoom = 1024;
        const uint RequireCleanPicture = 0x1;

        [StructLayout(LayoutKind.Sequential)]
        struct KTOutcome
        {
            public UIntPtr Size;
            public int Result;
            public int Stage;
            public int SystemError;
            public int Picture;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = OutcomeTextRoom)]
            public byte[] Path;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = OutcomeTextRoom)]
            public byte[] Message;
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = OutcomeTextRoom)]
            public byte[] PictureReason;
        }

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        delegate void TraceSink(IntPtr line);

        // The library's functions. Each is reached through a method of its own that the JIT may
        // not inline: Mono binds a DllImport when it compiles the method that calls it, which
        // must come after the class constructor has loaded the package's native library.
        static class Native
        {
            [DllImport(Library, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Ansi)]
            static extern int KTConvertFileEx(string inputPath, string outputPath, uint options,
                                              ref KTOutcome outcome);

            // Windows only: the paths as UTF-16, whatever the ANSI code page.
            [DllImport(Library, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode)]
            static extern int KTConvertFileExW(string inputPath, string outputPath, uint options,
                                               ref KTOutcome outcome);

            [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
            static extern int KTConvertBufferEx(byte[] input, UIntPtr inputLength,
                                                out IntPtr output, out UIntPtr outputLength,
                                                uint options, ref KTOutcome outcome);

            [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
            static extern void KTFreeBuffer(IntPtr buffer);

            [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
            static extern int KTSetPayloadKey(byte[] key, int length);

            [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
            static extern int KTSetCodePage(int codePage);

            [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
            static extern void KTSetTraceSink(TraceSink sink);

            // Static texts of the library: read as pointers and copied, never freed (a string
            // return would have the marshaller free them).
            [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
            static extern IntPtr KTResultText(int result);

            [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
            static extern IntPtr KTVersion();

            [MethodImpl(MethodImplOptions.NoInlining)]
            internal static int ConvertFile(bool wide, string inputPath, string outputPath,
                                            uint options, ref KTOutcome outcome) =>
                wide ? KTConvertFileExW(inputPath, outputPath, options, ref outcome)
                     : KTConvertFileEx(inputPath, outputPath, options, ref outcome);

            [MethodImpl(MethodImplOptions.NoInlining)]
            internal static int ConvertBuffer(byte[] input, out IntPtr output,
                                              out UIntPtr outputLength, uint options,
                                              ref KTOutcome outcome) =>
                KTConvertBufferEx(input, (UIntPtr)input.Length, out output, out outputLength,
                                  options, ref outcome);

            [MethodImpl(MethodImplOptions.NoInlining)]
            internal static void FreeBuffer(IntPtr buffer) => KTFreeBuffer(buffer);

            [MethodImpl(MethodImplOptions.NoInlining)]
            internal static int SetPayloadKey(byte[] key, int length) =>
                KTSetPayloadKey(key, length);

            [MethodImpl(MethodImplOptions.NoInlining)]
            internal static int SetCodePage(int codePage) => KTSetCodePage(codePage);

            [MethodImpl(MethodImplOptions.NoInlining)]
            internal static void SetTraceSink(TraceSink sink) => KTSetTraceSink(sink);

            [MethodImpl(MethodImplOptions.NoInlining)]
            internal static IntPtr ResultText(int result) => KTResultText(result);

            [MethodImpl(MethodImplOptions.NoInlining)]
            internal static IntPtr Version() => KTVersion();
        }

        // The one sink, kept in a static field for the life of the process: the library calls it
        // long after KTSetTraceSink returned, and a collected delegate would crash the host. It is
        // the library's only while a handler listens.
        // Before any call reaches DllImport: the package's own native library, where its
        // layout holds it (NativeLibraryLocator).
        static SealConverter()
        {
            NativeLibraryLocator.LoadOnce();
        }

        /// <summary>The native library that the package loaded from its own layout (the
        /// package's runtimes/RID/native folder, or beside the assembly), or null where the
        /// system's search found it (the Debian package, PATH).</summary>
        public static string NativeLibraryPath => NativeLibraryLocator.LoadOnce();

        static readonly TraceSink sink = Receive;
        static readonly object sinkLock = new object();
        static event Action<string> traceLine;

        /// <summary>Every trace line, on the converting thread (several at once where several
        /// convert). A handler should be quick; what it throws is dropped. Only while a handler
        /// listens is the library's trace sink this package's.</summary>
        public static event Action<string> TraceLine
        {
            add {
                lock (sinkLock) {
                    if (traceLine == null) Native.SetTraceSink(sink);
                    traceLine += value;
                }
            }
            remove {
                lock (sinkLock) {
                    traceLine -= value;
                    if (traceLine == null) Native.SetTraceSink(null);
                }
            }
        }

        static void Receive(IntPtr linePointer)
        {
            string line = Marshal.PtrToStringAnsi(linePointer);
            Action<string> handlers;
            lock (sinkLock) {
                handlers = traceLine;
            }
            if (handlers == null) {
                return;
            }
            foreach (Action<string> handler in handlers.GetInvocationList()) {
                try {
                    handler(line);
                } catch (Exception) {
                    // An exception must not cross into the library's frames.
                }
            }
        }

        static KTOutcome NewOutcome() => new KTOutcome {
            Size = (UIntPtr)Marshal.SizeOf(typeof(KTOutcome)),
            Path = new byte[OutcomeTextRoom],
            Message = new byte[OutcomeTextRoom],
            PictureReason = new byte[OutcomeTextRoom],
        };

        static string TextOf(byte[] room)
        {
            int length = Array.IndexOf(room, (byte)0);
            return Encoding.UTF8.GetString(room, 0, length < 0 ? room.Length : length);
        }

        static Outcome OutcomeOf(KTOutcome raw) =>
            new Outcome(raw.Result, (Stage)raw.Stage, raw.SystemError, TextOf(raw.Path),
                        TextOf(raw.Message), (PictureFate)raw.Picture, TextOf(raw.PictureReason));

        static Outcome Checked(int code, KTOutcome raw)
        {
            Outcome outcome = OutcomeOf(raw);
            if (code != 0) {
                throw Failure(outcome, ResultText(code));
            }
            return outcome;
        }

        static bool OnWindows => Environment.OSVersion.Platform == PlatformID.Win32NT;

        /// <summary>Converts the record in inputPath into merge data at outputPath; returns the
        /// outcome. On Windows the paths reach the system as UTF-16, whatever the ANSI code
        /// page. With requireCleanPicture a seal picture that was not re-saved clean fails the
        /// conversion (<see cref="PictureNotCleanException"/>).</summary>
        /// <exception cref="ConversionException">a subclass for each result but Ok; the former
        /// output is left as it was.</exception>
        public static Outcome Convert(string inputPath, string outputPath,
                                      bool requireCleanPicture = false)
        {
            if (inputPath == null) throw new ArgumentNullException(nameof(inputPath));
            if (outputPath == null) throw new ArgumentNullException(nameof(outputPath));
            KTOutcome raw = NewOutcome();
            uint options = requireCleanPicture ? RequireCleanPicture : 0;
            int code = Native.ConvertFile(OnWindows, inputPath, outputPath, options, ref raw);
            return Checked(code, raw);
        }

        /// <summary>Converts an input text held in memory; returns the output text's bytes.
        /// </summary>
        public static byte[] ConvertBuffer(byte[] input, bool requireCleanPicture = false)
        {
            if (input == null) throw new ArgumentNullException(nameof(input));
            IntPtr output = IntPtr.Zero;
            UIntPtr length = UIntPtr.Zero;
            KTOutcome raw = NewOutcome();
            try {
                int code = Native.ConvertBuffer(input, out output, out length,
                                                requireCleanPicture ? RequireCleanPicture : 0,
                                                ref raw);
                Checked(code, raw);
                var bytes = new byte[checked((int)length.ToUInt64())];
                Marshal.Copy(output, bytes, 0, bytes.Length);
                return bytes;
            } finally {
                Native.FreeBuffer(output);  // wipes the library's copy; null is fine
            }
        }

        static ConversionException Failure(Outcome outcome, string text)
        {
            switch ((ResultCode)outcome.Code) {
                case ResultCode.InputNotUnwrapped: return new InputNotUnwrappedException(outcome, text);
                case ResultCode.ImageNotUnwrapped: return new ImageNotUnwrappedException(outcome, text);
                case ResultCode.TooFewFields: return new TooFewFieldsException(outcome, text);
                case ResultCode.NoTempName: return new NoTempNameException(outcome, text);
                case ResultCode.SignatureRefused: return new SignatureRefusedException(outcome, text);
                case ResultCode.PictureNotClean: return new PictureNotCleanException(outcome, text);
                case ResultCode.FileOrMemoryError: return new FileOrMemoryException(outcome, text);
                default: return new ConversionException(outcome, text);
            }
        }

        /// <summary>Sets the host's payload key (copied by the library); null drops it, and the
        /// key file is the key again.</summary>
        public static void SetPayloadKey(byte[] key)
        {
            if (key != null && key.Length != PayloadKeyLength) {
                throw new ArgumentException("a payload key has " + PayloadKeyLength + " bytes",
                                            nameof(key));
            }
            if (Native.SetPayloadKey(key, key == null ? 0 : key.Length) != 0) {
                throw new ArgumentException("the library refused the payload key", nameof(key));
            }
        }

        /// <summary>Sets the code page of record texts (936 by default on Linux, the ANSI code
        /// page on Windows).</summary>
        public static void SetCodePage(int codePage)
        {
            if (Native.SetCodePage(codePage) != 0) {
                throw new ArgumentOutOfRangeException(nameof(codePage), codePage,
                                                      "not a code page the library knows");
            }
        }

        /// <summary>The library's sentence for a result code.</summary>
        public static string ResultText(int code) => Marshal.PtrToStringAnsi(Native.ResultText(code));

        /// <summary>The loaded library's version, "MAJOR.MINOR.PATCH".</summary>
        public static string Version => Marshal.PtrToStringAnsi(Native.Version());
    }
}
