// Where the package's native library lies, and loading it from there before the first call.
//
// nuget lays the package out as packages/VIZizoVive.Net.VERSION/lib/net45/VIZizoVive.Net.dll
// beside packages/VIZizoVive.Net.VERSION/runtimes/RID/native/; a project's build may copy the
// native files next to the assembly, flat or under runtimes/RID/native. Whichever holds the
// library for this process (its operating system and bitness) is loaded by its full path, so
// that DllImport("VIZizoVive") finds the loaded one: on Windows by its module name, under Mono
// through the dllmap's soname, which the loaded file carries. HandWriteDll (and on Linux giflib)
// lie beside it and are found there. Where no layout holds it, DllImport searches as it always
// does (the Debian package libvizizovive1, PATH, a .NET project's runtimes assets).
using System;
using System.IO;
using System.Runtime.InteropServices;

namespace VIZizoVive
{
    static class NativeLibraryLocator
    {
        const int RTLD_NOW = 2;
        const uint LOAD_WITH_ALTERED_SEARCH_PATH = 0x8;

        [DllImport("libdl.so.2", EntryPoint = "dlopen")]
        static extern IntPtr DlOpen(string file, int mode);

        [DllImport("kernel32", CharSet = CharSet.Unicode, SetLastError = true)]
        static extern IntPtr LoadLibraryExW(string file, IntPtr reserved, uint flags);

        static readonly object loadLock = new object();
        static bool tried;

        /// <summary>The runtime identifier of this process's native files, or null where the
        /// package carries none (an operating system or processor it was not built for).</summary>
        internal static string RuntimeIdentifier()
        {
            switch (Environment.OSVersion.Platform) {
                case PlatformID.Win32NT:
                    return IntPtr.Size == 8 ? "win-x64" : "win-x86";
                case PlatformID.Unix:
                    // Mono names macOS Unix too; only Linux has /proc/self/maps.
                    return IntPtr.Size == 8 && File.Exists("/proc/self/maps") &&
                           IsX64Linux() ? "linux-x64" : null;
                default:
                    return null;
            }
        }

        static bool IsX64Linux()
        {
            // The ELF header of the running process: machine 62 is x86-64.
            try {
                using (FileStream exe = File.OpenRead("/proc/self/exe")) {
                    byte[] header = new byte[20];
                    return exe.Read(header, 0, header.Length) == header.Length &&
                           header[18] == 62 && header[19] == 0;
                }
            } catch (IOException) {
                return false;
            } catch (UnauthorizedAccessException) {
                return false;
            }
        }

        /// <summary>The paths at which the package's library may lie for this process, in the
        /// order they are tried.</summary>
        internal static string[] Candidates(string assemblyFolder, string rid)
        {
            string file = rid.StartsWith("win", StringComparison.Ordinal) ? "VIZizoVive.dll"
                                                                         : "libVIZizoVive.so";
            string native = Path.Combine(Path.Combine("runtimes", rid), "native");
            string package = Path.GetDirectoryName(Path.GetDirectoryName(assemblyFolder));
            return new[] {
                Path.Combine(assemblyFolder, file),
                Path.Combine(Path.Combine(assemblyFolder, native), file),
                package == null ? null : Path.Combine(Path.Combine(package, native), file),
            };
        }

        /// <summary>Loads the package's library once, where its layout holds it; returns the
        /// path loaded, or null where DllImport is left to search.</summary>
        internal static string LoadOnce()
        {
            lock (loadLock) {
                if (tried) return Loaded;
                tried = true;
                string rid = RuntimeIdentifier();
                string location = typeof(NativeLibraryLocator).Assembly.Location;
                if (rid == null || string.IsNullOrEmpty(location)) return null;
                foreach (string candidate in Candidates(Path.GetDirectoryName(location), rid)) {
                    if (candidate == null || !File.Exists(candidate)) continue;
                    IntPtr handle = rid.StartsWith("win", StringComparison.Ordinal)
                                        ? LoadLibraryExW(candidate, IntPtr.Zero,
                                                         LOAD_WITH_ALTERED_SEARCH_PATH)
                                        : DlOpen(candidate, RTLD_NOW);
                    if (handle != IntPtr.Zero) {
                        Loaded = candidate;
                        return candidate;
                    }
                }
                return null;
            }
        }

        /// <summary>The file LoadOnce loaded, or null.</summary>
        internal static string Loaded { get; private set; }
    }
}
