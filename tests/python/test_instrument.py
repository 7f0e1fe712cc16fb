"""q57.Instrument against q57sim: several channels in one connection, a
store and a fetch back, and every failure the link ends a transfer with."""

import pytest
import q57

from conftest import SOURCE_DIR, run_program

HANDSHAKE = b"\x11;;"


def test_both_channels_in_one_connection(start_sim):
    sim = start_sim("--samples", "64")
    with q57.Instrument(sim.far_end, baud=9600) as scope:
        ch1, ch2 = scope.fetch(["CH1", "CH2"])
    assert sim.received() == HANDSHAKE + b"CURV? CH1;CURV? CH2;"
    assert (ch1.source, ch1.channel, ch1.count) == ("CH1", "CH1", 64)
    assert (ch2.source, ch2.channel, ch2.count) == ("CH2", "CH2", 64)
    assert len(ch1.volts) == len(ch1.times) == 64


def test_a_fetch_is_what_pullwave_stores(start_sim, tmp_path, monkeypatch):
    memory = tmp_path / "memory.wfm"
    memory.write_bytes((SOURCE_DIR / "examples/sine_ch1.wfm").read_bytes())
    sim = start_sim("--ref3", str(memory))
    with q57.Instrument(sim.far_end) as scope:
        fetched = scope.fetch("ref3")
    monkeypatch.setenv("UTILCOM1", sim.far_end)
    assert run_program("pullwave", "REF3", tmp_path / "pulled.wfm", cwd=tmp_path).returncode == 0
    assert fetched.text == (tmp_path / "pulled.wfm").read_text()
    assert fetched.source == "REF3"


def test_store_then_fetch_back(start_sim):
    sim = start_sim("--samples", "32")
    wave = q57.read(SOURCE_DIR / "examples/square_ch2.wfm")
    counts = []
    with q57.Instrument(sim.far_end, baud="9600") as scope:
        scope.store("REF2", wave, progress=lambda location, done, expected: counts.append((location, done, expected)))
        back = scope.fetch("REF2")
    assert list(back.raw) == list(wave.raw)
    assert back.settings["ch2_volts_div"] == wave.settings["ch2_volts_div"]
    assert b"CURV REF2:" in sim.received()
    command = len("CURV REF2") + len(wave.text) - wave.text.index(":")
    assert counts[-1] == ("REF2", command, command)
    assert [c[1] for c in counts] == sorted(c[1] for c in counts)


def test_progress_of_a_fetch_counts_up_to_the_replys_length(start_sim):
    sim = start_sim("--samples", "16")
    seen = []
    with q57.Instrument(sim.far_end) as scope:
        wave = scope.fetch("CH1", progress=lambda location, done, expected: seen.append((location, done, expected)))
    assert seen[-1] == ("CH1", len(wave.text), len(wave.text))
    assert seen[0][2] == 0  # before the count is in, the length is not known


def test_an_exception_of_the_progress_callback_ends_the_transfer(start_sim):
    sim = start_sim("--samples", "256")

    def stop(location, done, expected):
        if done > 40:
            raise RuntimeError("enough")

    with q57.Instrument(sim.far_end) as scope:
        with pytest.raises(RuntimeError, match="enough"):
            scope.fetch("CH1", progress=stop)
    assert sim.received() == HANDSHAKE + b"CURV? CH1;"


def test_a_store_target_must_be_a_reference_memory(start_sim):
    sim = start_sim()
    wave = q57.read(SOURCE_DIR / "examples/sine_ch1.wfm")
    with q57.Instrument(sim.far_end) as scope:
        with pytest.raises(q57.Error) as failure:
            scope.store("CH1", wave)
    assert failure.value.status == 221
    assert failure.value.message == "Invalid waveform location: CH1\n"
    assert sim.received() == HANDSHAKE


# Every way the link ends a transfer that q57sim can play on a
# pseudo-terminal (a handshake error needs modem lines, which it has not),
# with the status and the message of pullwave.
FAILURES = {
    "garbled": (["--baud", "2400"], {"baud": 9600}, 202, "Garbled data; check baud rates\n"),
    "busy_instead_of_ready": (["--no-ready"], {"baud": 9600}, 202, "Garbled data; check baud rates\n"),
    "no_response": (["--mute"], {"baud": 9600}, 203, "No response from instrument\n"),
    "connection_lost": (["--vanish-after", "100"], {}, 206, "Connection to instrument lost\n"),
    "incomplete": (["--cut-after", "100"], {}, 201, "Incomplete reply from instrument\n"),
    "scope_error": (["--error-reply"], {}, 200, "Scope error: STA ERR 7,NO ACQUISITION;\n"),
}


@pytest.mark.parametrize("case", FAILURES.values(), ids=FAILURES.keys())
def test_a_failure_has_the_status_and_message_of_pullwave(case, start_sim, tmp_path, monkeypatch):
    sim_options, arguments, status, message = case
    sim = start_sim(*sim_options)
    with pytest.raises(q57.Error) as failure:
        with q57.Instrument(sim.far_end, **arguments) as scope:
            scope.fetch("CH1")
    assert failure.value.status == status
    assert failure.value.message.startswith(message)
    # pullwave against a simulator of its own: one that vanishes is gone.
    baud = arguments.get("baud", "AUTO")
    (tmp_path / "utilset.txt").write_text(f"PULLWAVE=COM1,{baud}\r\n")
    monkeypatch.setenv("UTILSET", str(tmp_path / "utilset.txt"))
    other = start_sim(*sim_options)
    monkeypatch.setenv("UTILCOM1", other.far_end)
    pulled = run_program("pullwave", "CH1", tmp_path / "t.wfm", cwd=tmp_path)
    assert pulled.returncode == status
    assert pulled.stderr.decode().replace(other.far_end, "DEVICE") == failure.value.message.replace(
        sim.far_end, "DEVICE")


def test_no_instrument_on_any_port_names_each_port():
    with pytest.raises(q57.Error) as failure:
        q57.Instrument("AUTO", baud=9600).open()
    assert failure.value.status == 205
    lines = failure.value.message.splitlines()
    assert lines[0] == "Can't find instrument"
    assert [line.split(":")[0] for line in lines[1:]] == ["COM1", "COM2", "COM3", "COM4"]


def test_a_port_without_a_device_is_not_available():
    with pytest.raises(q57.Error) as failure:
        q57.Instrument("COM3").open()
    assert failure.value.status == 198
    assert failure.value.message.startswith("Comm port not available; check setup entry q57.Instrument port COM3\n")
    assert "COM3: no device" in failure.value.message


def test_a_baud_rate_without_a_table_entry_is_refused(start_sim):
    sim = start_sim()
    with pytest.raises(q57.Error) as failure:
        q57.Instrument(sim.far_end, baud=4800).open()
    assert failure.value.status == 199
    assert "q57.Instrument baud 4800 is not AUTO, 300, 1200, 2400 or 9600" in failure.value.message
    assert sim.received() == b""


def test_the_port_is_given_back_on_leaving(start_sim, tmp_path, monkeypatch):
    sim = start_sim("--samples", "8")
    with q57.Instrument(sim.far_end) as scope:
        scope.fetch("CH1")
        monkeypatch.setenv("UTILCOM1", sim.far_end)
        busy = run_program("pullwave", "CH1", tmp_path / "busy.wfm", cwd=tmp_path)
    assert busy.returncode != 0
    again = run_program("pullwave", "CH1", tmp_path / "free.wfm", cwd=tmp_path)
    assert again.returncode == 0


def test_ctrl_c_ends_a_transfer_cleanly(start_sim):
    import os
    import signal
    import threading

    # At the line's pace the reply takes seconds: Ctrl-C comes in the middle.
    sim = start_sim("--paced", "--baud", "1200")
    replying = threading.Event()
    seen = []

    def progress(location, done, expected):
        seen.append((done, expected))
        replying.set()

    def press_ctrl_c():
        replying.wait()
        os.kill(os.getpid(), signal.SIGINT)

    presser = threading.Thread(target=press_ctrl_c)
    presser.start()
    with q57.Instrument(sim.far_end, baud=1200) as scope:
        with pytest.raises(KeyboardInterrupt):
            scope.fetch("CH1", progress=progress)
    presser.join()
    done, expected = seen[-1]
    assert expected == 0 or done < expected
