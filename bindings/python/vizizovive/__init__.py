"""The VIZizoVive library from Python: converts electronic-seal records into B-style merge data.

The library is loaded over ctypes at its first use (importing this package does nothing else),
from where VIZIZOVIVE_LIBRARY names it, from beside this file, or from the system's paths. A
conversion that fails raises ConversionError, which carries the library's outcome: the result
code, the stage that decided it, the system's error number, the file it concerns, a one-line
message and what became of the seal picture. A conversion that succeeds returns that outcome.
"""

import contextlib
import ctypes
import ctypes.util
import enum
import os
import sys
import threading
from typing import Callable, Iterator, List, Optional, Tuple, Union

__all__ = [
    "ConversionError",
    "LibraryNotFound",
    "Outcome",
    "PAYLOAD_KEY_LENGTH",
    "Picture",
    "Result",
    "Stage",
    "convert",
    "convert_text",
    "library_path",
    "set_code_page",
    "set_payload_key",
    "trace",
    "version",
]

PAYLOAD_KEY_LENGTH = 360
_OUTCOME_TEXT_ROOM = 1024
_OPTION_REQUIRE_CLEAN_PICTURE = 0x1

Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


class Result(enum.IntEnum):
    """The result codes of a conversion (KT_RESULT_ in VIZizoVive.h)."""

    OK = 0
    INPUT_NOT_UNWRAPPED = 101
    IMAGE_NOT_UNWRAPPED = 102
    TOO_FEW_FIELDS = 104
    NO_TEMP_NAME = 105
    SIGNATURE_REFUSED = 106
    PICTURE_NOT_CLEAN = 107
    FILE_OR_MEMORY_ERROR = 404


class Stage(enum.IntEnum):
    """The stage of a conversion that decided its result (KT_STAGE_ in VIZizoVive.h)."""

    NONE = 0
    ARGUMENTS = 1
    INPUT = 2
    KEY = 3
    UNWRAP = 4
    SPLIT = 5
    PICTURE = 6
    SIGNATURE = 7
    DOCUMENT = 8
    OUTPUT = 9
    DONE = 10


class Picture(enum.IntEnum):
    """What became of the seal picture (KT_PICTURE_ in VIZizoVive.h)."""

    NONE = 0
    CLEAN = 1
    NOT_GIF = 2
    DECLINED = 3
    RESAVE_FAILED = 4


class LibraryNotFound(OSError):
    """The VIZizoVive library could not be loaded from any of the places searched."""


def _known(kind, number):
    try:
        return kind(number)
    except ValueError:
        return number


class Outcome:
    """How a conversion ended, as the library tells it (KTOutcome)."""

    __slots__ = ("code", "stage", "errno", "path", "message", "picture", "picture_reason")

    def __init__(self, code: Union[Result, int], stage: Union[Stage, int], errno: int,
                 path: str, message: str, picture: Union[Picture, int],
                 picture_reason: str) -> None:
        self.code = code
        self.stage = stage
        self.errno = errno  # errno on POSIX, GetLastError() on Windows; 0 for none
        self.path = path  # the file or folder it concerns; "" for none
        self.message = message
        self.picture = picture
        self.picture_reason = picture_reason  # why the picture was kept as it came; "" if clean

    def __repr__(self) -> str:
        return "Outcome(code=%r, stage=%r, errno=%d, path=%r, message=%r, picture=%r)" % (
            self.code, self.stage, self.errno, self.path, self.message, self.picture)


class ConversionError(Exception):
    """A conversion that did not give Result.OK.

    code is the Result (or the plain number of a code this package does not know), text the
    library's sentence for it; stage, errno, path, message, picture and picture_reason are the
    outcome's (see Outcome), and cause is the message.
    """

    def __init__(self, outcome: Outcome, text: str) -> None:
        self.outcome = outcome
        self.code = outcome.code
        self.text = text
        self.stage = outcome.stage
        self.errno = outcome.errno
        self.path = outcome.path
        self.message = outcome.message
        self.picture = outcome.picture
        self.picture_reason = outcome.picture_reason
        self.cause = outcome.message
        super().__init__("%d: %s" % (int(outcome.code), outcome.message))


class _KTOutcome(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("result", ctypes.c_int),
        ("stage", ctypes.c_int),
        ("systemError", ctypes.c_int),
        ("picture", ctypes.c_int),
        ("path", ctypes.c_char * _OUTCOME_TEXT_ROOM),
        ("message", ctypes.c_char * _OUTCOME_TEXT_ROOM),
        ("pictureReason", ctypes.c_char * _OUTCOME_TEXT_ROOM),
    ]


if sys.platform == "win32":
    _FILE_NAMES = ("VIZizoVive.dll",)
    _SYSTEM_NAME = "VIZizoVive.dll"
else:
    _FILE_NAMES = ("libVIZizoVive.so.1", "libVIZizoVive.so")
    _SYSTEM_NAME = "libVIZizoVive.so.1"


def _candidates() -> Iterator[str]:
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


def _declare(library: ctypes.CDLL) -> None:
    outcome = ctypes.POINTER(_KTOutcome)
    library.KTConvertFileEx.argtypes = (ctypes.c_char_p, ctypes.c_char_p, ctypes.c_uint, outcome)
    library.KTConvertFileEx.restype = ctypes.c_int
    library.KTConvertBufferEx.argtypes = (
        ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(ctypes.c_void_p),
        ctypes.POINTER(ctypes.c_size_t), ctypes.c_uint, outcome)
    library.KTConvertBufferEx.restype = ctypes.c_int
    if sys.platform == "win32":
        library.KTConvertFileExW.argtypes = (
            ctypes.c_wchar_p, ctypes.c_wchar_p, ctypes.c_uint, outcome)
        library.KTConvertFileExW.restype = ctypes.c_int
    library.KTFreeBuffer.argtypes = (ctypes.c_void_p,)
    library.KTFreeBuffer.restype = None
    library.KTSetPayloadKey.argtypes = (ctypes.c_char_p, ctypes.c_int)
    library.KTSetPayloadKey.restype = ctypes.c_int
    library.KTSetTraceSink.argtypes = (_TraceSinkType,)
    library.KTSetTraceSink.restype = None
    library.KTSetCodePage.argtypes = (ctypes.c_int,)
    library.KTSetCodePage.restype = ctypes.c_int
    # Static texts: read as pointers and copied, never freed.
    library.KTResultText.argtypes = (ctypes.c_int,)
    library.KTResultText.restype = ctypes.c_void_p
    library.KTVersion.argtypes = ()
    library.KTVersion.restype = ctypes.c_void_p


def _load() -> Tuple[ctypes.CDLL, str]:
    tried = []
    for candidate in _candidates():
        try:
            # Loaded by full path, a Windows DLL's own folder is searched for HandWriteDll.dll.
            library = ctypes.CDLL(candidate)
        except OSError as error:
            tried.append("%s (%s)" % (candidate, error))
            continue
        if not hasattr(library, "KTConvertFileEx"):
            raise LibraryNotFound(
                "the VIZizoVive library at %s is older than 1.1, which this package needs"
                % candidate)
        _declare(library)
        return library, candidate
    raise LibraryNotFound(
        "the VIZizoVive library cannot be loaded: tried " + "; ".join(tried)
        + "; install libvizizovive1 or set VIZIZOVIVE_LIBRARY to the library file"
    )


_TraceSinkType = ctypes.CFUNCTYPE(None, ctypes.c_char_p)
_loaded: Optional[Tuple[ctypes.CDLL, str]] = None
_load_lock = threading.Lock()


def _library() -> ctypes.CDLL:
    global _loaded
    if _loaded is None:
        with _load_lock:
            if _loaded is None:
                _loaded = _load()
    return _loaded[0]


def library_path() -> str:
    """Where the loaded library came from (a path, or the name the system resolved)."""
    _library()
    assert _loaded is not None
    return _loaded[1]


def version() -> str:
    """The loaded library's version, "MAJOR.MINOR.PATCH"."""
    return ctypes.string_at(_library().KTVersion()).decode("ascii")


def _result_text(code: int) -> str:
    return ctypes.string_at(_library().KTResultText(code)).decode("ascii")


def _text(raw: bytes) -> str:
    return raw.decode("utf-8", "replace")


def _outcome_of(raw: _KTOutcome) -> Outcome:
    return Outcome(_known(Result, raw.result), _known(Stage, raw.stage), raw.systemError,
                   _text(raw.path), _text(raw.message), _known(Picture, raw.picture),
                   _text(raw.pictureReason))


def _new_outcome() -> _KTOutcome:
    raw = _KTOutcome()
    raw.size = ctypes.sizeof(_KTOutcome)
    return raw


def _checked(number: int, raw: _KTOutcome) -> Outcome:
    outcome = _outcome_of(raw)
    if number != Result.OK:
        raise ConversionError(outcome, _result_text(number))
    return outcome


def _options(require_clean_picture: bool) -> int:
    return _OPTION_REQUIRE_CLEAN_PICTURE if require_clean_picture else 0


def _path_bytes(path: Path) -> bytes:
    if isinstance(path, bytes):
        return path
    if sys.platform == "win32":
        return os.fspath(path).encode("mbcs")
    return os.fsencode(path)


def convert(input_path: Path, output_path: Path, *,
            require_clean_picture: bool = False) -> Outcome:
    """Converts the record in input_path into merge data at output_path; returns the outcome.

    Paths are str, bytes or path-like; bytes are passed as they are, and on Windows str paths
    go to the system as UTF-16, whatever the ANSI code page. With require_clean_picture, a seal
    picture that was not re-saved clean fails the conversion (Result.PICTURE_NOT_CLEAN).
    Raises ConversionError on any result but OK, with the former output left as it was.
    """
    library = _library()
    raw = _new_outcome()
    options = _options(require_clean_picture)
    wide = sys.platform == "win32" and not isinstance(os.fspath(input_path), bytes) \
        and not isinstance(os.fspath(output_path), bytes)
    if wide:
        number = library.KTConvertFileExW(os.fspath(input_path), os.fspath(output_path),
                                          options, ctypes.byref(raw))
    else:
        number = library.KTConvertFileEx(_path_bytes(input_path), _path_bytes(output_path),
                                         options, ctypes.byref(raw))
    return _checked(number, raw)


def convert_text(input_text: bytes, *, require_clean_picture: bool = False) -> bytes:
    """Converts an input text held in memory (bytes); returns the output text (bytes).

    The result is the output file's text, byte for byte; the library's copy is wiped.
    """
    library = _library()
    data = bytes(input_text)
    output = ctypes.c_void_p()
    length = ctypes.c_size_t()
    raw = _new_outcome()
    number = library.KTConvertBufferEx(data, len(data), ctypes.byref(output),
                                       ctypes.byref(length), _options(require_clean_picture),
                                       ctypes.byref(raw))
    try:
        _checked(number, raw)
        return ctypes.string_at(output, length.value)
    finally:
        library.KTFreeBuffer(output)


def set_payload_key(key: Optional[bytes]) -> None:
    """Sets the host's payload key (360 bytes), copied by the library; None drops it."""
    library = _library()
    if key is None:
        status = library.KTSetPayloadKey(None, 0)
    else:
        key = bytes(key)
        if len(key) != PAYLOAD_KEY_LENGTH:
            raise ValueError("a payload key has %d bytes, not %d" % (PAYLOAD_KEY_LENGTH, len(key)))
        status = library.KTSetPayloadKey(key, len(key))
    if status != 0:
        raise ValueError("the library refused the payload key")


def set_code_page(code_page: int) -> None:
    """Sets the code page of record texts (936 by default on Linux, the ANSI one on Windows)."""
    if _library().KTSetCodePage(int(code_page)) != 0:
        raise ValueError("code page %d is not one the library knows" % code_page)


_receivers: List[Callable[[str], None]] = []
_receivers_lock = threading.Lock()


def _receive(line: bytes) -> None:
    with _receivers_lock:
        receivers = list(_receivers)
    text = line.decode("utf-8", "surrogateescape")
    for receiver in receivers:
        receiver(text)


# Kept for the life of the module: the library calls it long after KTSetTraceSink returned.
_sink = _TraceSinkType(_receive)


@contextlib.contextmanager
def trace(receiver: Callable[[str], None]) -> Iterator[Callable[[str], None]]:
    """Hands every trace line (str) to receiver while the block runs.

    Only while a receiver listens does the package take the library's trace sink; when the last
    one leaves, the library's default channel is back. The receiver is called on the converting
    thread, from several threads at once where several convert; it should be quick and must not
    raise.
    """
    library = _library()
    with _receivers_lock:
        _receivers.append(receiver)
        if len(_receivers) == 1:
            library.KTSetTraceSink(_sink)
    try:
        yield receiver
    finally:
        with _receivers_lock:
            _receivers.remove(receiver)
            if not _receivers:
                library.KTSetTraceSink(_TraceSinkType())
