// A .NET host that references the VIZizoVive.Net package: it converts through SealConverter
// and checks every answer against the example C host's output.
//
//   mono PackageHost.exe KEYFILE INPUT C-HOST-OUTPUT WORKFOLDER VERSION NATIVE BAD-INPUT...
// where NATIVE is the native library the package must load (its path), and each BAD-INPUT is
// CODE=PATH, a record the conversion must refuse with CODE.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Threading;
using VIZizoVive;
using static Checks;

static class PackageHost
{
    static ConversionException Refusal(Action conversion)
    {
        try {
            conversion();
        } catch (ConversionException error) {
            return error;
        }
        return null;
    }

    static readonly Dictionary<int, Type> exceptionOf = new Dictionary<int, Type> {
        {101, typeof(InputNotUnwrappedException)}, {102, typeof(ImageNotUnwrappedException)},
        {104, typeof(TooFewFieldsException)}, {106, typeof(SignatureRefusedException)},
        {107, typeof(PictureNotCleanException)}, {404, typeof(FileOrMemoryException)},
    };

    // The stage that decides each refused record, read from the outcome.
    static readonly Dictionary<int, Stage> stageOf = new Dictionary<int, Stage> {
        {101, Stage.Unwrap}, {102, Stage.Picture}, {104, Stage.Split}, {106, Stage.Signature},
        {107, Stage.Picture}, {404, Stage.Input},
    };

    static int Main(string[] args)
    {
        byte[] key = File.ReadAllBytes(args[0]);
        string input = args[1], folder = args[3], version = args[4];
        byte[] expected = File.ReadAllBytes(args[2]);

        Check("a key of another length is refused",
              ThrowsArgument(() => SealConverter.SetPayloadKey(new byte[359])));
        Check("an unknown code page is refused",
              ThrowsArgument(() => SealConverter.SetCodePage(65001)));
        SealConverter.SetPayloadKey(key);
        Check("the library's version is the package's", SealConverter.Version == version);
        Check("the native library is the package's own (" + SealConverter.NativeLibraryPath + ")",
              SealConverter.NativeLibraryPath == Path.GetFullPath(args[5]));

        var heard = new List<string>();
        Action<string> listener = line => { lock (heard) heard.Add(line); };
        SealConverter.TraceLine += listener;
        // The sink delegate must outlive any collection.
        GC.Collect();
        GC.WaitForPendingFinalizers();
        string output = Path.Combine(folder, "out.txt");
        Outcome converted = SealConverter.Convert(input, output);
        Check("the conversion is byte-identical to the C host's",
              File.ReadAllBytes(output).SequenceEqual(expected));
        Check("the outcome says the picture was cleaned",
              converted.Stage == Stage.Done && converted.Picture == PictureFate.Clean);
        Check("the trace event heard the end", heard.Contains("Convert...End..."));
        SealConverter.TraceLine -= listener;
        Check("from memory too",
              SealConverter.ConvertBuffer(File.ReadAllBytes(input)).SequenceEqual(expected));

        foreach (string bad in args.Skip(6)) {
            int code = int.Parse(bad.Substring(0, bad.IndexOf('=')));
            string path = bad.Substring(bad.IndexOf('=') + 1);
            File.WriteAllText(output, "former output");
            ConversionException error =
                Refusal(() => SealConverter.Convert(path, output, requireCleanPicture: code == 107));
            Check(code + ": refused", error != null);
            if (error == null) continue;
            Check(code + ": code", error.Code == code && (int)error.Result == code);
            Check(code + ": its own exception type", error.GetType() == exceptionOf[code]);
            Check(code + ": the library's text", error.ResultText == SealConverter.ResultText(code) &&
                                                 error.ResultText != "unknown result");
            Check(code + ": the former output stays", File.ReadAllText(output) == "former output");
            Check(code + ": the stage", error.Stage == stageOf[code]);
            Check(code + ": one line", !error.Cause.Contains("\n"));
            if (code == 404) {
                Check("404: the cause names the file", error.Cause.Contains(path) && error.Path == path);
                Check("404: the system's error (ENOENT)", error.SystemError == 2);
            } else {
                Check(code + ": no system error", error.SystemError == 0);
            }
            if (code == 107) {
                Check("107: the picture was kept as it came", error.Picture == PictureFate.NotGif);
                Check("107: without the flag it converts",
                      SealConverter.Convert(path, output).Picture == PictureFate.NotGif);
            }
        }
        Check("ResultText knows unknown codes", SealConverter.ResultText(7) == "unknown result");

        // Threads: half convert, half meet a missing input, each with its own cause. A
        // conversion opens its input without sharing: each thread converts its own copy.
        int threadFailures = 0;
        var threads = Enumerable.Range(0, 8).Select(index => new Thread(() => {
            string ownInput = Path.Combine(folder, "input-" + index + ".txt");
            File.Copy(input, ownInput);
            for (int round = 0; round < 10; round++) {
                bool ok;
                if (index % 2 == 0) {
                    string mine = Path.Combine(folder, "out-" + index + "-" + round + ".txt");
                    SealConverter.Convert(ownInput, mine);
                    ok = File.ReadAllBytes(mine).SequenceEqual(expected);
                } else {
                    string missing = Path.Combine(folder, "missing-" + index + "-" + round);
                    ConversionException error =
                        Refusal(() => SealConverter.Convert(missing, Path.Combine(folder, "never")));
                    ok = error is FileOrMemoryException && error.Cause.Contains(missing);
                }
                if (!ok) Interlocked.Increment(ref threadFailures);
            }
        })).ToList();
        threads.ForEach(thread => thread.Start());
        threads.ForEach(thread => thread.Join());
        Check("threads convert at once, each with its own cause", threadFailures == 0);

        SealConverter.SetPayloadKey(null);
        return Finish();
    }

    static bool ThrowsArgument(Action action)
    {
        try {
            action();
        } catch (ArgumentException) {
            return true;
        }
        return false;
    }
}
