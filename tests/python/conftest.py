"""What the q57 module's tests share: the built programs and the simulator.

CTest sets Q57_BIN_DIR (the built programs), Q57_SOURCE_DIR and PYTHONPATH
(the built package)."""

import os
import pathlib
import subprocess

import pytest

BIN_DIR = pathlib.Path(os.environ["Q57_BIN_DIR"])
SOURCE_DIR = pathlib.Path(os.environ["Q57_SOURCE_DIR"])

# Every test waveform and every example the suite ships.
WAVEFORM_FILES = sorted((SOURCE_DIR / "tests/support/waveforms").glob("*.wfm")) + sorted(
    (SOURCE_DIR / "examples").glob("*.wfm")
)

SIM_START_SECONDS = 10


def run_program(name, *args, cwd=None, env=None):
    return subprocess.run([str(BIN_DIR / name), *map(str, args)], capture_output=True, cwd=cwd, env=env,
                          stdin=subprocess.DEVNULL)


class Sim:
    """q57sim on a pseudo-terminal of its own, logging what it receives."""

    def __init__(self, directory, options):
        self.log = directory / "received.log"
        self.process = subprocess.Popen([str(BIN_DIR / "q57sim"), "--log", str(self.log), *options],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.far_end = self.process.stdout.readline().strip()
        if not self.far_end:
            self.process.kill()
            raise RuntimeError("q57sim did not start")

    def received(self):
        return self.log.read_bytes() if self.log.exists() else b""

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(SIM_START_SECONDS)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


@pytest.fixture
def start_sim(tmp_path):
    started = []

    def start(*options):
        sim = Sim(tmp_path, options)
        started.append(sim)
        return sim

    yield start
    for sim in started:
        sim.stop()


@pytest.fixture(autouse=True)
def own_settings(tmp_path, monkeypatch):
    """No settings file and no port variables of the machine's own."""
    monkeypatch.setenv("UTILSET", str(tmp_path / "no-settings.txt"))
    for n in range(1, 5):
        monkeypatch.setenv(f"UTILCOM{n}", "")
    monkeypatch.delenv("UTILTRACE", raising=False)
