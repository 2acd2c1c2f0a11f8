"""Writes into a packed .nupkg's manifest what Debian's nuget (2.8) cannot pack but current
NuGet clients read: the license as an SPDX expression and the package's README. The licenseUrl
that nuget packed stays, pointing at the expression's page, as current NuGet itself writes it
for older clients.

    current_metadata.py PACKAGE.nupkg
"""
import os
import sys
import tempfile
import zipfile

LICENSE = '<license type="expression">MIT</license>'
README = "<readme>README.md</readme>"


def current(manifest):
    if LICENSE in manifest:
        return manifest
    if "<licenseUrl>" not in manifest or "</metadata>" not in manifest:
        raise SystemExit("current_metadata.py: the manifest has no licenseUrl or metadata end")
    manifest = manifest.replace("<licenseUrl>", LICENSE + "\n    <licenseUrl>", 1)
    return manifest.replace("</metadata>", "  " + README + "\n  </metadata>", 1)


def main():
    package = sys.argv[1]
    folder = os.path.dirname(os.path.abspath(package))
    with tempfile.NamedTemporaryFile(dir=folder, suffix=".nupkg", delete=False) as temporary:
        rewritten = temporary.name
    try:
        with zipfile.ZipFile(package) as packed, \
                zipfile.ZipFile(rewritten, "w", zipfile.ZIP_DEFLATED) as written:
            names = packed.namelist()
            if "README.md" not in names:
                raise SystemExit("current_metadata.py: the package holds no README.md")
            for item in packed.infolist():
                data = packed.read(item.filename)
                if item.filename.endswith(".nuspec") and "/" not in item.filename:
                    data = current(data.decode("utf-8")).encode("utf-8")
                written.writestr(item, data)
        os.chmod(rewritten, os.stat(package).st_mode & 0o777)  # the packed file's mode
        os.replace(rewritten, package)
    finally:
        if os.path.exists(rewritten):
            os.unlink(rewritten)


if __name__ == "__main__":
    main()
