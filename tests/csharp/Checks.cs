// The checks of the C# test hosts: each one counted, each failure named, and one closing line
// with the counts.
using System;

static class Checks
{
    static int passed, failed;

    public static void Check(string name, bool ok)
    {
        if (ok) {
            passed++;
        } else {
            failed++;
            Console.WriteLine("FAILED: " + name);
        }
    }

    // The closing line; the exit status of the host.
    public static int Finish()
    {
        Console.WriteLine(passed + " passed, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }
}
