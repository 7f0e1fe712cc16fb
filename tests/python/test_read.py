"""q57.read against gridwave: the same values to the last bit, the same
settings, and the same failures."""

import csv
import io
import struct

import numpy
import pytest
import q57

from conftest import WAVEFORM_FILES, run_program


def bits(values):
    return [struct.pack("<d", float(v)) for v in values]


@pytest.mark.parametrize("path", WAVEFORM_FILES, ids=lambda p: p.name)
def test_values_are_gridwaves_to_the_last_bit(path, tmp_path):
    out = tmp_path / "out.csv"
    assert run_program("gridwave", "-c", path, out).returncode == 0
    heading, *rows = csv.reader(io.StringIO(out.read_text()))
    wave = q57.read(path)
    assert len(wave) == len(rows)
    if wave.is_xy:
        assert len(heading) == 5
        assert wave.volts is None
        assert [int(r[0]) for r in rows] == list(wave.raw[1:2 * len(rows):2])
        assert [int(r[1]) for r in rows] == list(wave.raw[0:2 * len(rows):2])
        assert bits(wave.x) == bits(r[2] for r in rows)
        assert bits(wave.y) == bits(r[3] for r in rows)
        assert bits(wave.times) == bits(r[4] for r in rows)
    else:
        assert len(heading) == 4
        assert wave.x is None and wave.y is None
        assert list(wave.raw) == [int(r[1]) for r in rows]
        assert bits(wave.times) == bits(r[2] for r in rows)
        assert bits(wave.volts) == bits(r[3] for r in rows)
    assert wave.times.dtype == numpy.float64 and wave.raw.dtype == numpy.uint8


# Files the reader refuses, each for another reason.
BAD_FILES = {
    "premature_end": "CURV CH1:01010D48020000048081",
    "invalid_character": "CURV CH1:01010D4802000004808a7FA000;",
    "no_channel": "CURV XX1:01010D480200000480817FA000;",
    "preamble_never_ends": "C" * 41 + ":01010D480200000480817FA000;",
}


@pytest.mark.parametrize("content", BAD_FILES.values(), ids=BAD_FILES.keys())
def test_a_file_the_reader_refuses_fails_as_in_gridwave(content, tmp_path):
    path = tmp_path / "bad.wfm"
    path.write_text(content)
    result = run_program("gridwave", path, tmp_path / "out.txt")
    assert result.returncode != 0
    with pytest.raises(q57.Error) as failure:
        q57.read(path)
    assert failure.value.status == result.returncode
    # gridwave names the input on a line of its own after the message.
    assert result.stderr.decode().startswith(failure.value.message)


def table_header(path, tmp_path):
    out = tmp_path / "out.txt"
    assert run_program("gridwave", path, out).returncode == 0
    lines = out.read_text().split("\n")
    return {line.split("\t")[0]: line.split("\t")[1].strip() for line in lines if line.endswith("\t")}


@pytest.mark.parametrize("name", ["sine_ch1.wfm", "square_ch2.wfm", "ref1_from_ch1.wfm", "lissajous_xy.wfm"])
def test_settings_are_those_of_gridwaves_table(name, tmp_path):
    from conftest import SOURCE_DIR

    path = SOURCE_DIR / "examples" / name
    header = table_header(path, tmp_path)
    wave = q57.read(path)
    assert header["Channel:"] == wave.channel
    assert float(header["Volt Div Y:"]) == pytest.approx(wave.volts_per_div, abs=5e-9)
    assert header["Coupling Y:"] == wave.coupling
    assert header["Invert Y:"] == wave.invert
    assert float(header["Time Base:"]) == pytest.approx(wave.seconds_per_div, abs=5e-9)
    assert header["Trig Mode:"] == wave.trigger_mode
    assert header["Trig Src:"] == wave.trigger_source
    assert header["Trig Slope:"] == wave.trigger_slope
    assert header["Trig Pos:"] == wave.trigger_position
    assert header["Acq Mode:"] == wave.acquisition_mode
    assert int(header["Byte Count:"]) == wave.count
    if wave.is_xy:
        assert float(header["Volt Div X:"]) == pytest.approx(wave.x_volts_per_div, abs=5e-9)
    else:
        assert wave.x_volts_per_div is None


def test_sample_rate_is_the_time_axis_step():
    from conftest import SOURCE_DIR

    wave = q57.read(SOURCE_DIR / "examples/sine_ch1.wfm")
    # 1 ms per division, 51.2 samples per division.
    assert wave.sample_rate == pytest.approx(51200.0)
    assert wave.times[1] - wave.times[0] == pytest.approx(1 / 51200.0)


def test_source_is_the_location_the_preamble_names():
    from conftest import SOURCE_DIR

    wave = q57.read(SOURCE_DIR / "examples/ref1_from_ch1.wfm")
    assert wave.source == "REF1"
    assert wave.channel == "CH1"


def test_a_missing_file_is_the_converters_error(tmp_path):
    missing = tmp_path / "none.wfm"
    result = run_program("gridwave", missing, tmp_path / "out.txt")
    with pytest.raises(q57.Error) as failure:
        q57.read(missing)
    assert failure.value.status == result.returncode == 239
    assert failure.value.message == result.stderr.decode()
