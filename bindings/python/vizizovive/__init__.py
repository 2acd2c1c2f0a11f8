"""The VIZizoVive library from Python: converts electronic-seal records into B-style merge data.

The library is loaded over ctypes from where VIZIZOVIVE_LIBRARY names it, from beside this file,
or from the system's paths. Every conversion that fails raises ConversionError, which carries
the result code, its text and the trace line that gives the cause.
"""

import contextlib
import ctypes
import ctypes.util
import enum
import os
import re
import sys
import threading

__all__ = [
    "ConversionError",
    "LibraryNotFound",
    "PAYLOAD_KEY_LENGTH",
    "Result",
    "convert",
    "convert_text",
    "library_path",
    "set_code_page",
    "set_payload_key",
    "trace",
    "version",
]

PAYLOAD_KEY_LENGTH = 360


class Result(enum.IntEnum):
    """The result codes of a conversion (KT_RESULT_ in VIZizoVive.h)."""

    OK = 0
    INPUT_NOT_UNWRAPPED = 101
    IMAGE_NOT_UNWRAPPED = 102
    TOO_FEW_FIELDS = 104
    NO_TEMP_NAME = 105
    SIGNATURE_REFUSED = 106
    FILE_OR_MEMORY_ERROR = 404


class LibraryNotFound(OSError):
    """The VIZizoVive library could not be loaded from any of the places searched."""


class ConversionError(Exception):
    """A conversion that did not give KT_RESULT_OK.

    code is the Result (or the plain number of a code this package does not know), text the
    library's sentence for it, cause the trace line that says why (None where the library gave
    none).
    """

    def __init__(self, code, text, cause):
        self.code = code
        self.text = text
        self.cause = cause
        message = "%d: %s" % (int(code), text)
        if cause:
            message += " (%s)" % cause
        super().__init__(message)


if sys.platform == "win32":
    _FILE_NAMES = ("VIZizoVive.dll",)
    _SYSTEM_NAME = "VIZizoVive.dll"
else:
    _FILE_NAMES = ("libVIZizoVive.so.1", "libVIZizoVive.so")
    _SYSTEM_NAME = "libVIZizoVive.so.1"


def _candidates():
    named = os.environ.get("VIZIZOVIVE_LIBRARY")
    if named:
        yield named
        return
    here = os.path.dirname(os.path.abspath(__file__))
    for name in _FILE_NAMES:
        beside = os.path.join(here, name)
        if os.path.exists(beside):
            yield beside
    yield _SYSTEM_NAME
    found = ctypes.util.find_library("VIZizoVive")
    if found:
        yield found


def _load():
    tried = []
    for candidate in _candidates():
        try:
            # Loaded by full path, a Windows DLL's own folder is searched for HandWriteDll.dll.
            return ctypes.CDLL(candidate), candidate
        except OSError as error:
            tried.append("%s (%s)" % (candidate, error))
    raise LibraryNotFound(
        "the VIZizoVive library cannot be loaded: tried " + "; ".join(tried)
        + "; install libvizizovive1 or set VIZIZOVIVE_LIBRARY to the library file"
    )


_library, _library_path = _load()

_TraceSinkType = ctypes.CFUNCTYPE(None, ctypes.c_char_p)

_library.KTConverToBStyleMergeData.argtypes = (ctypes.c_char_p, ctypes.c_char_p)
_library.KTConverToBStyleMergeData.restype = ctypes.c_int
_library.KTConvertBuffer.argtypes = (
    ctypes.c_char_p,
    ctypes.c_size_t,
    ctypes.POINTER(ctypes.c_void_p),
    ctypes.POINTER(ctypes.c_size_t),
)
_library.KTConvertBuffer.restype = ctypes.c_int
_library.KTFreeBuffer.argtypes = (ctypes.c_void_p,)
_library.KTFreeBuffer.restype = None
_library.KTSetPayloadKey.argtypes = (ctypes.c_char_p, ctypes.c_int)
_library.KTSetPayloadKey.restype = ctypes.c_int
_library.KTSetTraceSink.argtypes = (_TraceSinkType,)
_library.KTSetTraceSink.restype = None
_library.KTSetCodePage.argtypes = (ctypes.c_int,)
_library.KTSetCodePage.restype = ctypes.c_int
# Static texts: read as pointers and copied, never freed.
_library.KTResultText.argtypes = (ctypes.c_int,)
_library.KTResultText.restype = ctypes.c_void_p
_library.KTVersion.argtypes = ()
_library.KTVersion.restype = ctypes.c_void_p

# The conversion's own progress lines, which say nothing of a cause.
_PROGRESS_LINE = re.compile(rb"^={42}(?:>|1|\d+)$|^Convert\.\.\.End\.\.\.$")

_local = threading.local()
_receivers = []
_receivers_lock = threading.Lock()


def _receive(line):
    """The library's one sink: keeps this thread's lines for the cause, and hands them on."""
    lines = getattr(_local, "lines", None)
    if lines is not None:
        lines.append(line)
    with _receivers_lock:
        receivers = list(_receivers)
    text = line.decode("utf-8", "surrogateescape")
    for receiver in receivers:
        receiver(text)


# Kept for the life of the module: the library calls it long after KTSetTraceSink returned.
_sink = _TraceSinkType(_receive)
_library.KTSetTraceSink(_sink)


def library_path():
    """Where the loaded library came from (a path, or the name the system resolved)."""
    return _library_path


def version():
    """The loaded library's version, "MAJOR.MINOR.PATCH"."""
    return ctypes.string_at(_library.KTVersion()).decode("ascii")


def _result_text(code):
    return ctypes.string_at(_library.KTResultText(code)).decode("ascii")


def _code(number):
    try:
        return Result(number)
    except ValueError:
        return number


def _cause(lines):
    for line in reversed(lines):
        if not _PROGRESS_LINE.match(line):
            return line.decode("utf-8", "surrogateescape")
    return None


def _raise_unless_ok(number, lines):
    if number != Result.OK:
        raise ConversionError(_code(number), _result_text(number), _cause(lines))


@contextlib.contextmanager
def _lines_of_this_call():
    outer = getattr(_local, "lines", None)
    _local.lines = []
    try:
        yield _local.lines
    finally:
        _local.lines = outer


def _path_bytes(path):
    if isinstance(path, bytes):
        return path
    if sys.platform == "win32":
        return os.fspath(path).encode("mbcs")
    return os.fsencode(path)


def convert(input_path, output_path):
    """Converts the record in input_path into merge data at output_path.

    Paths are str, bytes or path-like (bytes are passed as they are). Raises ConversionError
    on any result but OK, with the former output left as it was.
    """
    with _lines_of_this_call() as lines:
        number = _library.KTConverToBStyleMergeData(
            _path_bytes(input_path), _path_bytes(output_path)
        )
    _raise_unless_ok(number, lines)


def convert_text(input_text):
    """Converts an input text held in memory (bytes); returns the output text (bytes).

    The result is the output file's text, byte for byte; the library's copy is wiped.
    """
    data = bytes(input_text)
    output = ctypes.c_void_p()
    length = ctypes.c_size_t()
    with _lines_of_this_call() as lines:
        number = _library.KTConvertBuffer(
            data, len(data), ctypes.byref(output), ctypes.byref(length)
        )
    try:
        _raise_unless_ok(number, lines)
        return ctypes.string_at(output, length.value)
    finally:
        _library.KTFreeBuffer(output)


def set_payload_key(key):
    """Sets the host's payload key (360 bytes), copied by the library; None drops it."""
    if key is None:
        status = _library.KTSetPayloadKey(None, 0)
    else:
        key = bytes(key)
        if len(key) != PAYLOAD_KEY_LENGTH:
            raise ValueError("a payload key has %d bytes, not %d" % (PAYLOAD_KEY_LENGTH, len(key)))
        status = _library.KTSetPayloadKey(key, len(key))
    if status != 0:
        raise ValueError("the library refused the payload key")


def set_code_page(code_page):
    """Sets the code page of record texts (936 by default on Linux, the ANSI one on Windows)."""
    if _library.KTSetCodePage(int(code_page)) != 0:
        raise ValueError("code page %d is not one the library knows" % code_page)


@contextlib.contextmanager
def trace(receiver):
    """Hands every trace line (str) to receiver while the block runs.

    The receiver is called on the converting thread, from several threads at once where several
    convert; it should be quick and must not raise.
    """
    with _receivers_lock:
        _receivers.append(receiver)
    try:
        yield receiver
    finally:
        with _receivers_lock:
            _receivers.remove(receiver)
