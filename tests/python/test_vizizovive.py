"""The installed vizizovive package against the library and the example C host."""

import os
import pathlib
import shutil
import subprocess
import sys
import threading

import pytest

import vizizovive
from vizizovive import ConversionError, Picture, Result, Stage

EXAMPLES = pathlib.Path(os.environ["VIZIZOVIVE_EXAMPLES"])
C_HOST = os.environ["VIZIZOVIVE_C_HOST"]
REFUSED = pathlib.Path(os.environ["VIZIZOVIVE_REFUSED_RECORDS"])  # CODE.in for each code
KEY = (EXAMPLES / "demo.key").read_bytes()


@pytest.fixture(autouse=True)
def host_key():
    vizizovive.set_payload_key(KEY)
    yield
    vizizovive.set_payload_key(None)


@pytest.fixture
def record(tmp_path):
    """The example record, copied: the conversion opens its input without sharing."""
    path = tmp_path / "input.txt"
    shutil.copyfile(EXAMPLES / "input.txt", path)
    return path


def c_host_output(record, tmp_path):
    output = tmp_path / "c-host.txt"
    subprocess.run([C_HOST, str(EXAMPLES / "demo.key"), str(record), str(output)], check=True,
                   capture_output=True)
    return output.read_bytes()


def test_a_conversion_is_byte_identical_to_the_c_hosts(record, tmp_path):
    expected = c_host_output(record, tmp_path)
    outcome = vizizovive.convert(record, tmp_path / "python.txt")
    assert (outcome.code, outcome.stage, outcome.picture) == (Result.OK, Stage.DONE, Picture.CLEAN)
    assert (tmp_path / "python.txt").read_bytes() == expected
    assert vizizovive.convert_text(record.read_bytes()) == expected
    # bytes and str paths alike
    vizizovive.convert(os.fsencode(record), str(tmp_path / "bytes.txt"))
    assert (tmp_path / "bytes.txt").read_bytes() == expected


@pytest.mark.parametrize("code", [
    Result.INPUT_NOT_UNWRAPPED,
    Result.IMAGE_NOT_UNWRAPPED,
    Result.TOO_FEW_FIELDS,
    Result.SIGNATURE_REFUSED,
    Result.FILE_OR_MEMORY_ERROR,
])
def test_each_failure_raises_its_code_text_and_cause(code, tmp_path):
    path = REFUSED / ("%d.in" % code)
    output = tmp_path / "out.txt"
    output.write_bytes(b"former output")
    with pytest.raises(ConversionError) as raised:
        vizizovive.convert(path, output)
    error = raised.value
    assert error.code is code
    assert error.text == vizizovive._result_text(int(code)) and error.text != "unknown result"
    assert output.read_bytes() == b"former output"
    if code == Result.FILE_OR_MEMORY_ERROR:
        assert str(path) in error.cause
    if path.exists():
        with pytest.raises(ConversionError) as from_memory:
            vizizovive.convert_text(path.read_bytes())
        assert from_memory.value.code is code


@pytest.mark.parametrize("make, stage, errno_", [
    (lambda tmp: tmp / "missing.txt", Stage.INPUT, __import__("errno").ENOENT),
    (lambda tmp: REFUSED / "104.in", Stage.SPLIT, 0),
])
def test_the_stage_and_errno_of_a_failure_come_from_the_outcome(make, stage, errno_, tmp_path):
    path = make(tmp_path)
    with pytest.raises(ConversionError) as raised:
        vizizovive.convert(path, tmp_path / "out.txt")
    error = raised.value
    assert (error.stage, error.errno, error.picture) == (stage, errno_, Picture.NONE)
    assert error.path == (str(path) if stage == Stage.INPUT else "")
    assert "\n" not in error.message


def test_a_clean_picture_can_be_asked_for(tmp_path):
    record = REFUSED / "107.in"
    outcome = vizizovive.convert(record, tmp_path / "kept.txt")
    assert outcome.picture is Picture.NOT_GIF and outcome.picture_reason
    with pytest.raises(ConversionError) as raised:
        vizizovive.convert(record, tmp_path / "clean.txt", require_clean_picture=True)
    assert raised.value.code is Result.PICTURE_NOT_CLEAN
    assert raised.value.stage is Stage.PICTURE
    assert not (tmp_path / "clean.txt").exists()
    with pytest.raises(ConversionError):
        vizizovive.convert_text(record.read_bytes(), require_clean_picture=True)


def run_python(script, **environment):
    merged = {key: value for key, value in os.environ.items() if key != "VIZIZOVIVE_LIBRARY"}
    merged.update(environment)
    return subprocess.run([sys.executable, "-c", script], env=merged, capture_output=True,
                          text=True)


def test_importing_has_no_side_effect_and_the_first_use_finds_no_library(tmp_path):
    missing = str(tmp_path / "no-such-library.so")
    imported = run_python("import vizizovive; help(vizizovive.convert)",
                          VIZIZOVIVE_LIBRARY=missing)
    assert imported.returncode == 0, imported.stderr
    used = run_python("import vizizovive; vizizovive.convert('a', 'b')",
                      VIZIZOVIVE_LIBRARY=missing)
    assert used.returncode != 0 and "LibraryNotFound" in used.stderr


def test_the_package_leaves_the_librarys_trace_sink_alone(record, tmp_path):
    script = ("import vizizovive; vizizovive.set_payload_key(open(%r, 'rb').read()); "
              "vizizovive.convert(%r, %r)" % (str(EXAMPLES / "demo.key"), str(record),
                                              str(tmp_path / "out.txt")))
    ran = run_python(script, VIZIZOVIVE_LIBRARY=os.environ["VIZIZOVIVE_LIBRARY"],
                     VIZIZOVIVE_TRACE="stderr")
    assert ran.returncode == 0, ran.stderr
    assert "Convert...End..." in ran.stderr


def test_the_code_no_temp_name_has_its_text():
    # A failing GUID service cannot be brought about from outside; its code and text are known.
    assert Result(105) is Result.NO_TEMP_NAME
    assert vizizovive._result_text(105) != "unknown result"


def test_the_trace_receiver_hears_a_conversion_and_then_nothing(record, tmp_path):
    heard = []
    with vizizovive.trace(heard.append):
        vizizovive.convert(record, tmp_path / "out.txt")
    assert heard[0] == "=" * 42 + ">"
    assert heard[-1] == "Convert...End..."
    count = len(heard)
    vizizovive.convert(record, tmp_path / "again.txt")
    assert len(heard) == count


def test_threads_convert_at_once_and_each_gets_its_own_cause(record, tmp_path):
    expected = c_host_output(record, tmp_path)
    failures = []

    def work(index):
        # A conversion opens its input without sharing: each thread converts its own copy.
        own_record = tmp_path / ("input-%d.txt" % index)
        shutil.copyfile(record, own_record)
        try:
            for round_ in range(10):
                if index % 2 == 0:
                    output = tmp_path / ("out-%d-%d.txt" % (index, round_))
                    vizizovive.convert(own_record, output)
                    assert output.read_bytes() == expected
                else:
                    missing = tmp_path / ("missing-%d-%d.in" % (index, round_))
                    with pytest.raises(ConversionError) as raised:
                        vizizovive.convert(missing, tmp_path / "never.txt")
                    assert str(missing) in raised.value.cause
        except BaseException as error:  # handed to the main thread
            failures.append(error)

    threads = [threading.Thread(target=work, args=(index,)) for index in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []


def test_settings_refuse_what_the_library_refuses():
    with pytest.raises(ValueError):
        vizizovive.set_payload_key(b"short")
    with pytest.raises(ValueError):
        vizizovive.set_code_page(65001)
    vizizovive.set_code_page(936)


def test_the_version_is_the_librarys_and_the_packages():
    from importlib import metadata
    assert vizizovive.version() == os.environ["VIZIZOVIVE_VERSION"]
    assert metadata.version("vizizovive") == os.environ["VIZIZOVIVE_VERSION"]


def test_the_library_is_found_beside_the_package_or_by_the_loader_else_a_clear_error(tmp_path):
    package = pathlib.Path(vizizovive.__file__).parent
    library = vizizovive.library_path()
    beside = tmp_path / "beside"
    shutil.copytree(package, beside / "vizizovive")
    shutil.copyfile(library, beside / "vizizovive" / "libVIZizoVive.so.1")
    shutil.copyfile(os.environ["VIZIZOVIVE_HANDWRITE_LIBRARY"],
                    beside / "vizizovive" / "libHandWriteDll.so.1")
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("VIZIZOVIVE_LIBRARY", "LD_LIBRARY_PATH")}
    script = "import vizizovive; print(vizizovive.library_path())"
    found = subprocess.run([sys.executable, "-c", script], cwd=beside, env=environment,
                           capture_output=True, text=True, check=True)
    assert found.stdout.strip() == str(beside / "vizizovive" / "libVIZizoVive.so.1")

    # Without a library beside it, the package takes the one the loader finds by its soname.
    system = tmp_path / "system"
    shutil.copytree(package, system / "vizizovive",
                    ignore=shutil.ignore_patterns("*.so.*", "*.dll"))
    loader_path = dict(environment, LD_LIBRARY_PATH=str(beside / "vizizovive"))
    found = subprocess.run([sys.executable, "-c", script], cwd=system, env=loader_path,
                           capture_output=True, text=True, check=True)
    assert found.stdout.strip() == "libVIZizoVive.so.1"

    environment["VIZIZOVIVE_LIBRARY"] = str(tmp_path / "no-such-library.so")
    missing = subprocess.run([sys.executable, "-c", script], cwd=beside, env=environment,
                             capture_output=True, text=True)
    assert missing.returncode != 0
    assert "LibraryNotFound" in missing.stderr and "no-such-library.so" in missing.stderr
