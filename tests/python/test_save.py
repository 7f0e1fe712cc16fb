"""Waveform.save writes what the programs write, byte for byte, and is
whole or nothing."""

import pytest
import q57

from conftest import WAVEFORM_FILES, run_program

# The form of each suffix, as the programs make it.
PROGRAM_OF_SUFFIX = {
    ".txt": ("gridwave",),
    ".csv": ("gridwave", "-c"),
    ".sr": ("gridwave", "-s"),
    ".adf": ("tagwave",),
}


@pytest.mark.parametrize("suffix", PROGRAM_OF_SUFFIX)
@pytest.mark.parametrize("path", WAVEFORM_FILES, ids=lambda p: p.name)
def test_saved_file_is_the_programs(path, suffix, tmp_path):
    program, *options = PROGRAM_OF_SUFFIX[suffix]
    expected = tmp_path / ("program" + suffix)
    result = run_program(program, *options, path, expected)
    saved = tmp_path / ("module" + suffix)
    if result.returncode != 0:
        with pytest.raises(q57.Error) as failure:
            q57.read(path).save(saved)
        assert failure.value.status == result.returncode
        assert not saved.exists()
        return
    q57.read(path).save(saved)
    assert saved.read_bytes() == expected.read_bytes()


@pytest.mark.parametrize("path", WAVEFORM_FILES, ids=lambda p: p.name)
def test_saved_waveform_file_reads_back_the_same(path, tmp_path):
    saved = tmp_path / "copy.WFM"
    wave = q57.read(path)
    wave.save(saved)
    assert saved.read_bytes() == path.read_bytes()
    again = q57.read(saved)
    assert list(again.raw) == list(wave.raw) and again.settings == wave.settings


def test_a_failed_save_leaves_the_old_file(tmp_path):
    from conftest import SOURCE_DIR

    # No whole sample rate at this time base: no session.
    slow = q57.read(SOURCE_DIR / "tests/support/waveforms/unknown_time_base.wfm")
    target = tmp_path / "kept.sr"
    target.write_bytes(b"old")
    with pytest.raises(q57.Error) as failure:
        slow.save(target)
    assert failure.value.status == 234
    assert "No whole sample rate for a session" in failure.value.message
    assert target.read_bytes() == b"old"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["kept.sr"]


def test_an_output_that_cannot_be_opened_is_the_drivers_error(tmp_path):
    from conftest import SOURCE_DIR

    wave = q57.read(SOURCE_DIR / "examples/sine_ch1.wfm")
    with pytest.raises(q57.Error) as failure:
        wave.save(tmp_path / "no-such-dir" / "out.csv")
    assert failure.value.status == 246
    assert failure.value.message.startswith("Cannot open output file: ")


# Names of no form: another suffix, and a form's suffix with no name before it.
@pytest.mark.parametrize("name", ["out.png", ".txt", ".SR"])
def test_an_unknown_suffix_is_refused(name, tmp_path, monkeypatch):
    from conftest import SOURCE_DIR

    wave = q57.read(SOURCE_DIR / "examples/sine_ch1.wfm")
    monkeypatch.chdir(tmp_path)
    with pytest.raises(ValueError) as refusal:
        wave.save(name)
    assert str(refusal.value) == f"the file name ends in none of .wfm, .txt, .csv, .sr, .adf: {name}"
    assert list(tmp_path.iterdir()) == []


def test_a_session_of_several_waveforms_is_gridwaves(tmp_path):
    from conftest import SOURCE_DIR

    # The examples' other waveforms are at other time bases: the one
    # sine twice, whose second channel takes a name of its own.
    files = [SOURCE_DIR / "examples/sine_ch1.wfm", SOURCE_DIR / "examples/sine_ch1.wfm"]
    expected = tmp_path / "program.sr"
    result = run_program("gridwave", "-s", *files, expected)
    assert result.returncode == 0, result.stderr
    saved = tmp_path / "module.sr"
    q57.save_session([q57.read(f) for f in files], saved)
    assert saved.read_bytes() == expected.read_bytes()


def test_a_session_of_waveforms_that_differ_is_refused(tmp_path):
    from conftest import SOURCE_DIR

    # Four samples against 1024: no one length for the session's channels.
    short = q57.read(SOURCE_DIR / "tests/support/waveforms/ch1_four.wfm")
    long = q57.read(SOURCE_DIR / "examples/sine_ch1.wfm")
    target = tmp_path / "both.sr"
    with pytest.raises(q57.Error) as failure:
        q57.save_session([long, short], target)
    assert failure.value.status == 233
    assert not target.exists()
