"""help(q57): what pydoc shows documents each name the module offers, in
its place, with the summary of its own docstring."""

import io
import pydoc
import re

import pytest
import q57


def help_text():
    out = io.StringIO()
    pydoc.Helper(input=io.StringIO(), output=out).help(q57)
    return out.getvalue()


def summary(thing):
    """The first line of a docstring that is not a signature pybind11 wrote."""
    lines = [line.strip() for line in (thing.__doc__ or "").splitlines()]
    lines = [line for line in lines if line and not re.match(r"^\w+\(.*\)( -> .*)?$", line)]
    return lines[0] if lines else ""


def block(text, heading):
    """The lines of help text from `heading` up to the next class or section."""
    start = text.index(heading)
    after = text.index("\n", start) + 1
    end = re.search(r"^(    class |[A-Z]+\n)", text[after:], re.M)
    return text[start:after + end.start()] if end else text[start:]


# Each name, where help shows it, and the object whose docstring it shows.
CASES = [
    ("read", "FUNCTIONS\n", "    read(", q57.read),
    ("Waveform", "    class Waveform(", "    class Waveform(", q57.Waveform),
    ("Waveform.save", "    class Waveform(", " |  save(", q57.Waveform.save),
    ("Instrument", "    class Instrument(", "    class Instrument(", q57.Instrument),
    ("Instrument.fetch", "    class Instrument(", " |  fetch(", q57.Instrument.fetch),
    ("Instrument.store", "    class Instrument(", " |  store(", q57.Instrument.store),
    ("Error", "    class Error(", "    class Error(", q57.Error),
]


@pytest.mark.parametrize("name,section,entry,thing", CASES, ids=[c[0] for c in CASES])
def test_help_documents_each_name_in_its_place(name, section, entry, thing):
    text = help_text()
    assert section in text, name
    part = block(text, section)
    assert entry in part, f"{name}: no {entry!r} in its section"
    doc = summary(thing)
    assert doc, f"{name} has no docstring of its own"
    assert doc in part, f"{name}: its summary {doc!r} is not shown in its section"


def test_module_help_names_every_export_and_the_guide():
    text = help_text()
    assert text.startswith("Help on package q57:\n"), text[:80]
    description = block(text, "DESCRIPTION\n")
    for name in ("q57.read(path)", "Waveform.save(path)", "q57.Instrument(", "q57.Error"):
        assert name in description, name
    assert "docs/python.md" in description
    for name in q57.__all__:
        assert getattr(q57, name).__doc__, name
