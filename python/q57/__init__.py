"""Waveforms of the Q57 Series oscilloscopes, in Python.

The same code as the suite's programs reads, converts and writes them and
talks to the instrument, so Python and the programs never disagree on a
volt or a second:

    q57.read(path)              a waveform file, as gridwave reads it
    Waveform.save(path)         .wfm, .txt, .csv, .sr or .adf by the suffix
    q57.save_session([w1, w2], path)  one sigrok session, a channel each
    q57.Instrument(port, baud)  fetch("CH1"), fetch(["CH1", "CH2"]) in one
                                connection, store("REF2", waveform)
    q57.Error                   every failure: .status, .message

A waveform's values (numpy float64): times and volts, or for an XY curve
times, x and y; raw holds the sample codes (uint8). Its settings:
channel, source, volts_per_div, seconds_per_div, sample_rate, coupling,
invert, trigger_mode, trigger_source, trigger_slope, trigger_position,
acquisition_mode, and every field of the settings bytes in settings.

See docs/python.md for worked examples.
"""

import os

from .errors import Error
from . import _q57
from ._q57 import Waveform, read, save_session

__all__ = ["Error", "Instrument", "Waveform", "read", "save_session"]

# A port named by its device goes in the first port's place, where a
# UTILCOM1 variable would put it.
_DEVICE_PORT = "COM1"
_DEVICE_VARIABLE = "UTILCOM1"
_SETTINGS_VARIABLE = "UTILSET"
_AUTO = "AUTO"


class _Environment:
    """The variables the link reads, set for one call and then put back."""

    def __init__(self, values):
        self._values = values
        self._saved = {}

    def __enter__(self):
        for name, value in self._values.items():
            self._saved[name] = os.environ.get(name)
            os.environ[name] = value
        return self

    def __exit__(self, *exc):
        for name, value in self._saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        return False


def _is_port_name(port):
    return port.upper() == _AUTO or (len(port) == 4 and port.upper().startswith("COM") and port[3] in "1234")


class Instrument:
    """The instrument on a serial port, in one connection.

    port      "AUTO" (the default: every port in turn, as the programs search
              them), "COM1" to "COM4", or a device path ("/dev/ttyUSB0")
    baud      None or "AUTO" to find the instrument's rate, else 300, 1200,
              2400 or 9600
    settings  the settings file whose UTILCOMn= lines name the ports'
              devices; None: the one the programs read (UTILSET, else
              utilset.txt)

    A context manager: the connection (one handshake) is made on entering
    and the port given back on leaving. The line is paced, flow-controlled,
    locked and traced (UTILTRACE) as pullwave and pushwave do it; Ctrl-C
    ends a transfer cleanly and raises KeyboardInterrupt. Failures raise
    q57.Error with the status and message the programs would give.
    """

    def __init__(self, port=_AUTO, baud=None, settings=None):
        port = os.fspath(port)
        self._environment = {}
        if settings is not None:
            self._environment[_SETTINGS_VARIABLE] = os.fsdecode(settings)
        if _is_port_name(port):
            self._port_value = port.upper()
        else:
            self._port_value = _DEVICE_PORT
            self._environment[_DEVICE_VARIABLE] = port
        self._baud_value = _AUTO if baud is None else str(baud).upper()
        self._port = None
        self._status = 0

    def __enter__(self):
        self.open()
        return self

    def __exit__(self, kind, error, trace):
        if isinstance(error, Error):
            self._status = error.status
        self.close()
        return False

    def open(self):
        """Connects: finds the port and rate where the instrument answers READY."""
        if self._port is not None:
            return
        with _Environment(self._environment):
            try:
                self._port = _q57._connect(self._port_value, self._baud_value)
            except Error as error:
                _q57._disconnect(error.status)
                raise

    def close(self):
        """Gives the port back and writes out the trace."""
        if self._port is None:
            return
        self._port = None
        _q57._disconnect(self._status)

    def _connected(self):
        if self._port is None:
            raise ValueError("the instrument is not connected: use it in a with statement, or call open()")
        return self._port

    def _recording(self, call, *args):
        try:
            return call(*args)
        except Error as error:
            self._status = error.status
            raise

    def fetch(self, locations, progress=None):
        """The waveform of a location ("CH1", "CH2", "REF1" to "REF4"), or a
        list of waveforms for a list of locations, all in this connection.

        progress, if given, is called as progress(location, characters,
        expected) as each reply comes in (expected is 0 until the reply has
        told its length)."""
        port = self._connected()
        single = isinstance(locations, str)
        names = [locations] if single else list(locations)
        waves = self._recording(_q57._fetch, port, names, progress)
        return waves[0] if single else waves

    def store(self, target, waveform, progress=None):
        """Sends the waveform into the reference memory target ("REF1" to
        "REF4"), as pushwave sends a file; progress as for fetch(), over the
        command's characters."""
        self._recording(_q57._store, self._connected(), target, waveform, progress)

