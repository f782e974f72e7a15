# Helpers shared by the module's tests: the example models, the C standard output and the
# signature of a bound function as pybind11 writes it into the docstring; and the record of
# what the console logger prints, for the check that every message is reached.
import ctypes
import os
import pathlib
import tempfile

import pytest

MODELS = pathlib.Path(__file__).resolve().parents[2] / "examples" / "models"


def flush_c_stdout():
    """The console logger writes through C stdio; flush it so capfd sees every line."""
    ctypes.CDLL(None).fflush(None)


def signature(fn):
    """(argument names with their defaults, docstring) of a function of one overload."""
    first, _, doc = fn.__doc__.partition("\n")
    inner = first[first.index("(") + 1 : first.rindex(") ->")]
    args = []
    for param in filter(None, inner.split(", ")):
        name, _, rest = param.partition(": ")
        if name != "self":
            default = rest.partition(" = ")[2]
            args.append(f"{name}={default}" if default else name)
    return args, doc.strip()


@pytest.fixture
def released_models():
    """Models to release when the test ends, whatever its outcome."""
    models = []
    yield models
    for model in models:
        model.release()


# The record folder and this run's name in it, which CTest sets (tests/python/CMakeLists.txt);
# without a folder nothing is recorded.
RECORD = os.environ.get("EQNKIT_MESSAGE_RECORD")
RECORD_NAME = os.environ.get("EQNKIT_RECORD_NAME")
_shown = set()


def record_shown(text):
    """Keeps a text the console printed for the record of this run."""
    if RECORD and text:
        _shown.add(text)


class _RecordedCapture:
    """capfd, whose readouterr records what it reads."""

    def __init__(self, capture):
        self._capture = capture

    def readouterr(self):
        result = self._capture.readouterr()
        record_shown(result.out)
        record_shown(result.err)
        return result

    def __getattr__(self, name):
        return getattr(self._capture, name)


@pytest.fixture
def capfd(capfd):
    return _RecordedCapture(capfd)


def pytest_runtest_logreport(report):
    """What the console printed that no test read: pytest's captured output of each phase."""
    for title, text in report.sections:
        if title.startswith("Captured std"):
            record_shown(text)


def _escaped(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")


def pytest_sessionfinish():
    """Writes the record of this run to a file of its own in the record folder, as the C++
    tests do (tests/support/MessageRecord.cpp): its name, then each text printed once."""
    if not RECORD:
        return
    os.makedirs(RECORD, exist_ok=True)
    fd, _ = tempfile.mkstemp(prefix="record-", dir=RECORD, text=True)
    with os.fdopen(fd, "w", encoding="utf-8", errors="surrogateescape") as f:
        if RECORD_NAME:
            f.write(f"test {RECORD_NAME}\n")
        for text in sorted(_shown):
            f.write(f"shown {_escaped(text)}\n")
