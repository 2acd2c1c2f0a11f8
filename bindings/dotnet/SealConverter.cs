// The VIZizoVive library for .NET: converts electronic-seal records into B-style merge data.
//
// SealConverter calls the library's C functions (VIZizoVive.dll on Windows, libVIZizoVive.so.1
// elsewhere, as VIZizoVive.Net.dll.config maps it for Mono) and turns every failure into an
// exception of its own type, which carries the result code, its text and the trace line that
// gives the cause.
using System;
using System.Collections.Generic;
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
        /// <summary>A file or memory operation failed.</summary>
        FileOrMemoryError = 404,
    }

    /// <summary>A conversion that did not give <see cref="ResultCode.Ok"/>.</summary>
    public class ConversionException : Exception
    {
        internal ConversionException(int code, string resultText, string cause)
            : base(Describe(code, resultText, cause))
        {
            Code = code;
            ResultText = resultText;
            Cause = cause;
        }

        /// <summary>The result code as the library gave it.</summary>
        public int Code { get; }

        /// <summary>The result code, where it is one this library knows.</summary>
        public ResultCode Result => (ResultCode)Code;

        /// <summary>The library's sentence for the code (KTResultText).</summary>
        public string ResultText { get; }

        /// <summary>The trace line that says why, or null where the library gave none.</summary>
        public string Cause { get; }

        static string Describe(int code, string resultText, string cause) =>
            cause == null ? code + ": " + resultText : code + ": " + resultText + " (" + cause + ")";
    }

    /// <summary>101: the input text does not unwrap (empty, not strict base64).</summary>
    public sealed class InputNotUnwrappedException : ConversionException
    {
        internal InputNotUnwrappedException(int c, string t, string w) : base(c, t, w) {}
    }

    /// <summary>102: the seal image (field 20) is empty or not strict base64.</summary>
    public sealed class ImageNotUnwrappedException : ConversionException
    {
        internal ImageNotUnwrappedException(int c, string t, string w) : base(c, t, w) {}
    }

    /// <summary>104: the record has fewer than 21 fields; a wrong key is the usual cause.</summary>
    public sealed class TooFewFieldsException : ConversionException
    {
        internal TooFewFieldsException(int c, string t, string w) : base(c, t, w) {}
    }

    /// <summary>105: no unique name could be made for the temporary image file.</summary>
    public sealed class NoTempNameException : ConversionException
    {
        internal NoTempNameException(int c, string t, string w) : base(c, t, w) {}
    }

    /// <summary>106: the signature (field 17) is refused.</summary>
    public sealed class SignatureRefusedException : ConversionException
    {
        internal SignatureRefusedException(int c, string t, string w) : base(c, t, w) {}
    }

    /// <summary>404: a file or memory operation failed; <see cref="ConversionException.Cause"/>
    /// names the file.</summary>
    public sealed class FileOrMemoryException : ConversionException
    {
        internal FileOrMemoryException(int c, string t, string w) : base(c, t, w) {}
    }

    /// <summary>The library's functions. Every method may be called from any thread.</summary>
    public static class SealConverter
    {
        /// <summary>Length in bytes of the payload key.</summary>
        public const int PayloadKeyLength = 360;

        const string Library = "VIZizoVive";

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Ansi)]
        static extern int KTConverToBStyleMergeData(string inputPath, string outputPath);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        static extern int KTConvertBuffer(byte[] input, UIntPtr inputLength, out IntPtr output,
                                          out UIntPtr outputLength);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        static extern void KTFreeBuffer(IntPtr buffer);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        static extern int KTSetPayloadKey(byte[] key, int length);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        static extern int KTSetCodePage(int codePage);

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        delegate void TraceSink(IntPtr line);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        static extern void KTSetTraceSink(TraceSink sink);

        // Static texts of the library: read as pointers and copied, never freed (a string
        // return would have the marshaller free them).
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        static extern IntPtr KTResultText(int result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        static extern IntPtr KTVersion();

        // The one sink, kept in a static field for the life of the process: the library calls it
        // long after KTSetTraceSink returned, and a collected delegate would crash the host.
        static readonly TraceSink sink = Receive;
        static readonly object sinkLock = new object();
        static bool sinkSet;
        [ThreadStatic] static List<string> linesOfThisCall;
        static event Action<string> traceLine;

        /// <summary>Every trace line, on the converting thread (several at once where several
        /// convert). A handler should be quick; what it throws is dropped.</summary>
        public static event Action<string> TraceLine
        {
            add { lock (sinkLock) { traceLine += value; } }
            remove { lock (sinkLock) { traceLine -= value; } }
        }

        static void EnsureSink()
        {
            lock (sinkLock) {
                if (!sinkSet) {
                    KTSetTraceSink(sink);
                    sinkSet = true;
                }
            }
        }

        static void Receive(IntPtr linePointer)
        {
            string line = Marshal.PtrToStringAnsi(linePointer);
            linesOfThisCall?.Add(line);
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

        /// <summary>Converts the record in inputPath into merge data at outputPath.</summary>
        /// <exception cref="ConversionException">a subclass for each result but Ok; the former
        /// output is left as it was.</exception>
        public static void Convert(string inputPath, string outputPath)
        {
            if (inputPath == null) throw new ArgumentNullException(nameof(inputPath));
            if (outputPath == null) throw new ArgumentNullException(nameof(outputPath));
            RunCapturingCause(() => KTConverToBStyleMergeData(inputPath, outputPath));
        }

        /// <summary>Converts an input text held in memory; returns the output text's bytes.
        /// </summary>
        public static byte[] ConvertBuffer(byte[] input)
        {
            if (input == null) throw new ArgumentNullException(nameof(input));
            IntPtr output = IntPtr.Zero;
            UIntPtr length = UIntPtr.Zero;
            try {
                RunCapturingCause(() => KTConvertBuffer(input, (UIntPtr)input.Length, out output,
                                                        out length));
                var bytes = new byte[checked((int)length.ToUInt64())];
                Marshal.Copy(output, bytes, 0, bytes.Length);
                return bytes;
            } finally {
                KTFreeBuffer(output);  // wipes the library's copy; null is fine
            }
        }

        static void RunCapturingCause(Func<int> conversion)
        {
            EnsureSink();
            List<string> outer = linesOfThisCall;
            var lines = new List<string>();
            linesOfThisCall = lines;
            int code;
            try {
                code = conversion();
            } finally {
                linesOfThisCall = outer;
            }
            if (code != 0) {
                throw Failure(code, ResultText(code), CauseIn(lines));
            }
        }

        // The conversion's progress lines (its start, the input read, a result code, the
        // success line) say nothing of a cause.
        static bool IsProgressLine(string line)
        {
            if (line == "Convert...End...") return true;
            if (line.Length < 43 || line.Substring(0, 42) != new string('=', 42)) return false;
            string rest = line.Substring(42);
            if (rest == ">" || rest == "1") return true;
            foreach (char c in rest) {
                if (c < '0' || c > '9') return false;
            }
            return true;
        }

        static string CauseIn(List<string> lines)
        {
            for (int i = lines.Count - 1; i >= 0; i--) {
                if (!IsProgressLine(lines[i])) return lines[i];
            }
            return null;
        }

        static ConversionException Failure(int code, string text, string cause)
        {
            switch ((ResultCode)code) {
                case ResultCode.InputNotUnwrapped: return new InputNotUnwrappedException(code, text, cause);
                case ResultCode.ImageNotUnwrapped: return new ImageNotUnwrappedException(code, text, cause);
                case ResultCode.TooFewFields: return new TooFewFieldsException(code, text, cause);
                case ResultCode.NoTempName: return new NoTempNameException(code, text, cause);
                case ResultCode.SignatureRefused: return new SignatureRefusedException(code, text, cause);
                case ResultCode.FileOrMemoryError: return new FileOrMemoryException(code, text, cause);
                default: return new ConversionException(code, text, cause);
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
            if (KTSetPayloadKey(key, key == null ? 0 : key.Length) != 0) {
                throw new ArgumentException("the library refused the payload key", nameof(key));
            }
        }

        /// <summary>Sets the code page of record texts (936 by default on Linux, the ANSI code
        /// page on Windows).</summary>
        public static void SetCodePage(int codePage)
        {
            if (KTSetCodePage(codePage) != 0) {
                throw new ArgumentOutOfRangeException(nameof(codePage), codePage,
                                                      "not a code page the library knows");
            }
        }

        /// <summary>The library's sentence for a result code.</summary>
        public static string ResultText(int code) => Marshal.PtrToStringAnsi(KTResultText(code));

        /// <summary>The loaded library's version, "MAJOR.MINOR.PATCH".</summary>
        public static string Version => Marshal.PtrToStringAnsi(KTVersion());
    }
}
