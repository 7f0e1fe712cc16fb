#!/usr/bin/env python3
"""Writes the golden plot files of the plot tests, worked out by hand from the
plot's definition: scaling line, title label, graticule, trace labels and
traces, each line ending in CR LF as a text file on the PC has it.

Run it from this directory; review every change to its output by eye."""

OFFSET_X, OFFSET_Y = 250, 200
ETX = "\x03"
DEFAULT_TITLE = "AMBERVALE           Q57 Series           Plotwave Ver. 2.0"
VOLTS = ["5 mV", "10mV", "20mV", "50mV", "0.1V", "0.2V", "0.5V", "1V", "2V", "5V",
         "10V", "20V", "50V", "100V", "200V", "500V"]
TIMES = ["50ns", "0.1us", "0.2us", "0.5us", "1us", "2us", "5us", "10us", "20us", "50us",
         "0.1ms", "0.2ms", "0.5ms", "1ms", "2ms", "5ms", "10ms", "20ms", "50ms",
         "0.1s", "0.2s", "0.5s", "1s", "2s", "5s", "10s", "20s"]


def pa(x, y):
    return "PA %6.1f, %6.1f;\n" % (x + OFFSET_X, y + OFFSET_Y)


def move(x, y):
    return "PU; " + pa(x, y)


def draw(x, y):
    return "PD; " + pa(x, y)


def pen(n):
    return "SP %d;\n" % n


def label(x, y, text):
    return ("CS 0; SS; DT" + ETX + "; " + "SR 0.5, 1; " + "DR 1, 0; " + move(x, y) +
            "CP %d, 0; " % -(len(text) // 2) + "LB " + text + "\n" + ETX + "\n")


def header(title="", plain=False, title_pen=1):
    text = "IP; SC 0, 1000, 0, 800;\n"
    if plain:
        return text
    return text + pen(title_pen) + label(250, 420, title or DEFAULT_TITLE)


def graticule(plain=False, ticks=False, box_only=False, grat_pen=1):
    text = pen(grat_pen)
    if not plain:
        text += move(-25, -48) + draw(525, -48) + draw(525, 448) + draw(-25, 448) + draw(-25, -48)
    text += move(0, 0) + draw(500, 0) + draw(500, 400) + draw(0, 400) + draw(0, 0)
    if box_only:
        return text
    if ticks:
        text += move(0, 200) + draw(500, 200) + move(250, 0) + draw(250, 400)
        for y in range(0, 401, 50):
            text += move(0, y) + draw(5, y) + move(500, y) + draw(495, y)
        for x in range(0, 501, 50):
            text += move(x, 0) + draw(x, 5) + move(x, 400) + draw(x, 395)
    for i, y in enumerate(range(0, 401, 10)):
        h = (6 if ticks else 250) if i % 5 == 0 else 3
        text += move(250 - h, y) + draw(250 + h, y)
    for i, x in enumerate(range(0, 501, 10)):
        v = (6 if ticks else 200) if i % 5 == 0 else 3
        text += move(x, 200 - v) + draw(x, 200 + v)
    return text


def labels(slot, lower, upper, trace_pen=1):
    x = 50 + 100 * slot
    return pen(trace_pen) + label(x, -35, lower) + label(x, -16, upper)


def yt_trace(raw, trace_pen=1):
    ys = [2 * (r - 27) for r in raw][:500]
    text = pen(trace_pen) + move(0, ys[0])
    for i in range(1, len(ys)):
        text += draw(i, ys[i])
    return text + pen(0)


def xy_trace(raw, trace_pen=1):
    # pairs: Y first, X second
    text = pen(trace_pen)
    for k in range(0, len(raw) - 1, 2):
        y, x = 2 * (raw[k] - 27), 2 * raw[k + 1]
        text += (move if k == 0 else draw)(x, y)
    return text + pen(0)


def write(name, text):
    with open(name, "wb") as f:
        f.write(text.replace("\n", "\r\n").encode("latin-1"))


# The four-sample CH1 waveform CURV CH1:01010D480200000480817FA000; (10mV, 1ms).
CH1 = [0x80, 0x81, 0x7F, 0xA0]
write("ch1.plt", header() + graticule() + labels(0, "1ms", "10mV") + yt_trace(CH1))
write("ch1_s.plt", header(plain=True) + graticule(plain=True) + yt_trace(CH1))
write("ch1_x.plt", header() + graticule(box_only=True) + labels(0, "1ms", "10mV") + yt_trace(CH1))
write("ch1_g.plt", header() + graticule(ticks=True) + labels(0, "1ms", "10mV") + yt_trace(CH1))

# XY waveform XY:05 09 40 ... with 7 values (the last has no partner):
# ch1 (X) 0.2V, ch2 (Y) 5V, time 1ms with the XY bit.
XY = [27, 0, 127, 125, 227, 250, 99]
write("xy.plt", header("XY", title_pen=3) + graticule(grat_pen=4) + labels(0, "0.2V", "5V", 5) +
      xy_trace(XY, 5))
