// A C# host, with the declarations the README gives integrators: it P/Invokes the library,
// sets the key and a trace sink delegate, converts, and checks every answer.
//
//   mono host.exe KEYFILE INPUT WORKFOLDER
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using static Checks;

static class VIZizoVive
{
    // Windows finds VIZizoVive.dll, Linux libVIZizoVive.so.
    const string Library = "VIZizoVive";

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Ansi)]
    public static extern int KTConverToBStyleMergeData(string inputPath, string outputPath);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern int KTSetPayloadKey(byte[] key, int length);

    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void TraceSink(IntPtr line);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern void KTSetTraceSink(TraceSink sink);

    // The texts are the library's own and static: they come back as pointers, never freed.
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    static extern IntPtr KTResultText(int result);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    static extern IntPtr KTVersion();

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    static extern int KTConvertBuffer(byte[] input, UIntPtr inputLength,
                                      out IntPtr output, out UIntPtr outputLength);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    static extern void KTFreeBuffer(IntPtr buffer);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern int KTSetCodePage(int codePage);

    // The record in memory converted; the output's bytes, or null for a result other than 0.
    public static byte[] ConvertBuffer(byte[] input, out int result)
    {
        result = KTConvertBuffer(input, (UIntPtr)input.Length, out IntPtr output,
                                 out UIntPtr length);
        if (result != 0) {
            return null;
        }
        var bytes = new byte[(int)length];
        Marshal.Copy(output, bytes, 0, bytes.Length);
        KTFreeBuffer(output);
        return bytes;
    }

    public static string ResultText(int result) => Marshal.PtrToStringAnsi(KTResultText(result));
    public static string Version() => Marshal.PtrToStringAnsi(KTVersion());
}

static class Host
{
    static readonly List<string> lines = new List<string>();
    // Kept in a field: the library calls it long after KTSetTraceSink returned.
    static readonly VIZizoVive.TraceSink sink = line => {
        lock (lines) {
            lines.Add(Marshal.PtrToStringAnsi(line));
        }
    };

    static int Main(string[] args)
    {
        byte[] key = File.ReadAllBytes(args[0]);
        string input = args[1], folder = args[2];
        Check("a key of another length is refused", VIZizoVive.KTSetPayloadKey(key, 359) != 0);
        Check("the key is set", VIZizoVive.KTSetPayloadKey(key, key.Length) == 0);
        VIZizoVive.KTSetTraceSink(sink);

        string output = Path.Combine(folder, "out.txt");
        Check("the example converts", VIZizoVive.KTConverToBStyleMergeData(input, output) == 0);
        Check("the output is one base64 line", File.ReadAllText(output).StartsWith("PHNlYWxpbmZv"));
        Check("the sink heard the end", lines.Contains("Convert...End..."));

        string missing = Path.Combine(folder, "missing.txt");
        lines.Clear();
        int result = VIZizoVive.KTConverToBStyleMergeData(missing, output);
        Check("a missing input is 404", result == 404);
        Check("the sink names the missing file", lines.Exists(line => line.Contains(missing)));

        File.WriteAllText(Path.Combine(folder, "text.txt"), "not a record");
        Check("text that is not base64 is 101",
              VIZizoVive.KTConverToBStyleMergeData(Path.Combine(folder, "text.txt"), output) == 101);
        Check("KTResultText answers", VIZizoVive.ResultText(104).Contains("fewer than 21 fields"));
        Check("KTResultText knows unknown codes", VIZizoVive.ResultText(7) == "unknown result");
        Check("KTVersion answers", VIZizoVive.Version().Split('.').Length == 3);
        Check("KTSetCodePage takes 936", VIZizoVive.KTSetCodePage(936) == 0);
        Check("KTSetCodePage refuses 65001", VIZizoVive.KTSetCodePage(65001) != 0);

        byte[] fromMemory = VIZizoVive.ConvertBuffer(File.ReadAllBytes(input), out int memoryResult);
        Check("the record converts from memory", memoryResult == 0);
        Check("to the bytes of the output file",
              fromMemory != null && Convert.ToBase64String(fromMemory) ==
                                        Convert.ToBase64String(File.ReadAllBytes(output)));
        VIZizoVive.ConvertBuffer(System.Text.Encoding.ASCII.GetBytes("not a record"),
                                 out memoryResult);
        Check("text that is not base64 is 101 from memory too", memoryResult == 101);

        VIZizoVive.KTSetTraceSink(null);
        return Finish();
    }
}
