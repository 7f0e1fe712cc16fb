#!/usr/bin/env python3
"""Writes the golden comma-separated files of the converter tests, worked out
from the rules of the waveform file and of gridwave's CSV form:

- the waveform: "PREAMBLE:" then five settings bytes, a header byte, a 16-bit
  count, one byte per sample and a trailer byte, all as hexadecimal digits;
- volts: (code - 128) times the channel's volts per code (volts per division
  / 25.6); XY pairs are Y then X, X without the 128 taken off;
- times: the seconds per sample (seconds per division / 51.2) times the
  first-time factor, then one seconds per sample added row by row;
- CSV numbers: sample numbers and raw codes as whole numbers (with -e as
  "%e" has them); every time and volt value in the shortest text that reads
  back as the same double, in fixed or exponent form, whichever is shorter
  (fixed on a tie), and with -e always in exponent form.

Every line ends in CR LF. Run it from this directory; review every change to
its output by eye."""

from decimal import Decimal

VOLTS_DIV = [0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500]
SECONDS_DIV = [5e-8, 1e-7, 2e-7, 5e-7, 1e-6, 2e-6, 5e-6, 1e-5, 2e-5, 5e-5, 1e-4, 2e-4, 5e-4,
               0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20]
FIRST_TIME = {0: -448.0, 1: -255.0, 2: -127.0}  # POST, MID, PRE with acquisition flag 1
UNTRIGGERED = -5.0


def volts_code(index):
    return 0.000195313 if index == 0 else VOLTS_DIV[index] / 25.6


def decode(path):
    text = open(path, encoding="ascii").read()
    preamble, data = text.split(":", 1)
    byte = lambda i: int(data[2 * i:2 * i + 2], 16)
    ch1, ch2, time_base, trigger, acq = (byte(i) for i in range(5))
    count = int(data[12:16], 16)
    samples = [int(data[16 + 2 * i:18 + 2 * i], 16) for i in range(count)]
    xy = bool(time_base & 0x40)
    channel = 0 if xy else (1 if preamble.endswith("CH1") else 2)
    dt = SECONDS_DIV[time_base & 0x1F] / 51.2
    position = trigger >> 6
    factor = FIRST_TIME.get(position, UNTRIGGERED) if acq & 0x02 else UNTRIGGERED
    return {"channel": channel, "samples": samples, "dt": dt, "first": dt * factor,
            "ch1": volts_code(ch1 & 0x0F), "ch2": volts_code(ch2 & 0x0F)}


def shortest_parts(value):
    """Sign, digits and decimal exponent of the shortest round-trip text."""
    sign, digits, exponent = Decimal(repr(value)).normalize().as_tuple()
    return ("-" if sign else ""), "".join(map(str, digits)), exponent


def scientific(value):
    sign, digits, exponent = shortest_parts(value)
    if digits == "0":
        return sign + "0e+00"
    power = exponent + len(digits) - 1
    mantissa = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
    return "%s%se%s%02d" % (sign, mantissa, "-" if power < 0 else "+", abs(power))


def fixed(value):
    sign, digits, exponent = shortest_parts(value)
    if exponent >= 0:
        return sign + digits + "0" * exponent
    point = len(digits) + exponent
    if point > 0:
        return sign + digits[:point] + "." + digits[point:]
    return sign + "0." + "0" * -point + digits


def shortest(value):
    f, s = fixed(value), scientific(value)
    return s if len(s) < len(f) else f


def count_text(value, exponent):
    return "%e" % value if exponent else "%d" % value


def rows(wave, exponent):
    number = scientific if exponent else shortest
    samples, t, dt = wave["samples"], wave["first"], wave["dt"]
    lines = []
    if wave["channel"] == 0:
        for k in range(0, len(samples) - 1, 2):
            y, x = samples[k], samples[k + 1]
            fields = [count_text(x, exponent), count_text(y, exponent), number(x * wave["ch1"]),
                      number((y - 128) * wave["ch2"]), number(t)]
            lines.append(",".join(fields))
            t += dt
    else:
        code = wave["ch1"] if wave["channel"] == 1 else wave["ch2"]
        for i, raw in enumerate(samples):
            fields = [count_text(i + 1, exponent), count_text(raw, exponent), number(t), number((raw - 128) * code)]
            lines.append(",".join(fields))
            t += dt
    return lines


HEADINGS = {0: "x_value,y_value,x_volts,y_volts,time", 1: "sample,value,time,volts", 2: "sample,value,time,volts"}


def write(name, waveform, exponent=False, heading=True):
    wave = decode("../../waveforms/%s.wfm" % waveform)
    lines = ([HEADINGS[wave["channel"]]] if heading else []) + rows(wave, exponent)
    with open(name, "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in lines))


write("ch1_four.csv", "ch1_four")
write("ch1_four_e.csv", "ch1_four", exponent=True)
write("ch1_four_h.csv", "ch1_four", heading=False)
write("xy_six.csv", "xy_six")
write("xy_six_e.csv", "xy_six", exponent=True)
write("xy_six_h.csv", "xy_six", heading=False)
