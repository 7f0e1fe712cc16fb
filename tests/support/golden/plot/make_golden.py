#!/usr/bin/env python3
"""Writes the golden plot files of the plot tests, worked out by hand from the
plot's definition: scaling line, title label, graticule, trace labels and
traces, each line ending in CR LF as a text file on the PC has it.

A plot is first a list of drawing calls (pen, move, draw, label, in graticule
units); the HP-GL rules and the SVG rules below then each write it.

Run it from this directory; review every change to its output by eye."""

OFFSET_X, OFFSET_Y = 250, 200
USER_WIDTH, USER_HEIGHT = 1000, 800
ETX = "\x03"
DEFAULT_TITLE = "AMBERVALE           Q57 Series           Plotwave Ver. 2.0"
VOLTS = ["5 mV", "10mV", "20mV", "50mV", "0.1V", "0.2V", "0.5V", "1V", "2V", "5V",
         "10V", "20V", "50V", "100V", "200V", "500V"]
TIMES = ["50ns", "0.1us", "0.2us", "0.5us", "1us", "2us", "5us", "10us", "20us", "50us",
         "0.1ms", "0.2ms", "0.5ms", "1ms", "2ms", "5ms", "10ms", "20ms", "50ms",
         "0.1s", "0.2s", "0.5s", "1s", "2s", "5s", "10s", "20s"]


# The drawing: lists of calls.

def move(x, y):
    return [("move", x, y)]


def draw(x, y):
    return [("draw", x, y)]


def pen(n):
    return [("pen", n)]


def label(x, y, text):
    return [("label", x, y, text)]


def header(title="", plain=False, title_pen=1):
    if plain:
        return []
    return pen(title_pen) + label(250, 420, title or DEFAULT_TITLE)


def graticule(plain=False, ticks=False, box_only=False, grat_pen=1):
    calls = pen(grat_pen)
    if not plain:
        calls += move(-25, -48) + draw(525, -48) + draw(525, 448) + draw(-25, 448) + draw(-25, -48)
    calls += move(0, 0) + draw(500, 0) + draw(500, 400) + draw(0, 400) + draw(0, 0)
    if box_only:
        return calls
    if ticks:
        calls += move(0, 200) + draw(500, 200) + move(250, 0) + draw(250, 400)
        for y in range(0, 401, 50):
            calls += move(0, y) + draw(5, y) + move(500, y) + draw(495, y)
        for x in range(0, 501, 50):
            calls += move(x, 0) + draw(x, 5) + move(x, 400) + draw(x, 395)
    for i, y in enumerate(range(0, 401, 10)):
        h = (6 if ticks else 250) if i % 5 == 0 else 3
        calls += move(250 - h, y) + draw(250 + h, y)
    for i, x in enumerate(range(0, 501, 10)):
        v = (6 if ticks else 200) if i % 5 == 0 else 3
        calls += move(x, 200 - v) + draw(x, 200 + v)
    return calls


def labels(slot, lower, upper, trace_pen=1):
    x = 50 + 100 * slot
    return pen(trace_pen) + label(x, -35, lower) + label(x, -16, upper)


def yt_trace(raw, trace_pen=1):
    ys = [2 * (r - 27) for r in raw][:500]
    calls = pen(trace_pen) + move(0, ys[0])
    for i in range(1, len(ys)):
        calls += draw(i, ys[i])
    return calls + pen(0)


def xy_trace(raw, trace_pen=1):
    # pairs: Y first, X second
    calls = pen(trace_pen)
    for k in range(0, len(raw) - 1, 2):
        y, x = 2 * (raw[k] - 27), 2 * raw[k + 1]
        calls += (move if k == 0 else draw)(x, y)
    return calls + pen(0)


# HP-GL: the scaling line, then one command line per call; a label in three.

def hpgl_pa(x, y):
    return "PA %6.1f, %6.1f;\n" % (x + OFFSET_X, y + OFFSET_Y)


def hpgl(calls):
    text = "IP; SC 0, 1000, 0, 800;\n"
    for call in calls:
        kind, args = call[0], call[1:]
        if kind == "pen":
            text += "SP %d;\n" % args[0]
        elif kind == "move":
            text += "PU; " + hpgl_pa(*args)
        elif kind == "draw":
            text += "PD; " + hpgl_pa(*args)
        else:
            x, y, words = args
            text += ("CS 0; SS; DT" + ETX + "; " + "SR 0.5, 1; " + "DR 1, 0; " + "PU; " + hpgl_pa(x, y) +
                     "CP %d, 0; " % -(len(words) // 2) + "LB " + words + "\n" + ETX + "\n")
    return text


# SVG: user units with y turned downwards; each run of draws after a move is
# one polyline in its pen's colour (a pen change ends it); a label is a text
# at the middle of the characters the plotter draws for it.

PEN_COLOURS = ["#000000", "#e00000", "#00a000", "#0000e0", "#00a0a0", "#c000c0", "#c09000", "#000000"]
CELL = 1.5 * 5   # characters 0.5 % of 1000 wide, 1.5 widths apart
GLYPH = 5
FONT_SIZE = CELL / 0.6  # a monospace font's characters are 0.6 of its size apart

SVG_PROLOGUE = ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<svg xmlns="http://www.w3.org/2000/svg" version="1.1"\n'
                '     width="1000" height="800" viewBox="0 0 1000 800">\n'
                '<rect width="1000" height="800" fill="#ffffff"/>\n'
                '<g fill="none" stroke-width="1" stroke-linecap="round" stroke-linejoin="round"\n'
                '   font-family="monospace" font-size="%s" text-anchor="middle">\n')
SVG_EPILOGUE = '</g>\n</svg>\n'


def number(value):
    text = "%.2f" % value
    return text.rstrip("0").rstrip(".")


def colour(n):
    return "none" if n < 1 else PEN_COLOURS[(n - 1) % 8]


def svg_point(x, y):
    return number(x + OFFSET_X) + "," + number(USER_HEIGHT - (y + OFFSET_Y))


def escaped(words):
    return (words.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("'", "&apos;"))


def svg(calls):
    text = SVG_PROLOGUE % number(FONT_SIZE)
    stroke, at, line = "none", (0, 0), None

    def end_line():
        nonlocal text, line
        if line:
            text += '<polyline stroke="%s" points="%s"/>\n' % (stroke, " ".join(line))
        line = None

    for call in calls:
        kind, args = call[0], call[1:]
        if kind == "pen":
            end_line()
            stroke = colour(args[0])
        elif kind == "move":
            end_line()
            at = args
        elif kind == "draw":
            if line is None:
                line = [svg_point(*at)]
            line.append(svg_point(*args))
            at = args
        else:
            end_line()
            x, y, words = args
            at = (x, y)
            # the blank after LB is drawn first, from len // 2 cells back
            first = x + OFFSET_X + (1 - len(words) // 2) * CELL
            middle = first + (len(words) * CELL - (CELL - GLYPH)) / 2
            text += '<text x="%s" y="%s" fill="%s" xml:space="preserve">%s</text>\n' % (
                number(middle), number(USER_HEIGHT - (y + OFFSET_Y)), stroke, escaped(words))
    end_line()
    return text + SVG_EPILOGUE


def write(name, text):
    with open(name, "wb") as f:
        f.write(text.replace("\n", "\r\n").encode("latin-1"))


# The four-sample CH1 waveform CURV CH1:01010D480200000480817FA000; (10mV, 1ms).
CH1 = [0x80, 0x81, 0x7F, 0xA0]
CH1_PLOT = header() + graticule() + labels(0, "1ms", "10mV") + yt_trace(CH1)
write("ch1.plt", hpgl(CH1_PLOT))
write("ch1_s.plt", hpgl(header(plain=True) + graticule(plain=True) + yt_trace(CH1)))
write("ch1_x.plt", hpgl(header() + graticule(box_only=True) + labels(0, "1ms", "10mV") + yt_trace(CH1)))
write("ch1_g.plt", hpgl(header() + graticule(ticks=True) + labels(0, "1ms", "10mV") + yt_trace(CH1)))
write("ch1.svg", svg(CH1_PLOT))

# XY waveform XY:05 09 40 ... with 7 values (the last has no partner):
# ch1 (X) 0.2V, ch2 (Y) 5V, time 1ms with the XY bit.
XY = [27, 0, 127, 125, 227, 250, 99]
XY_PLOT = header("XY", title_pen=3) + graticule(grat_pen=4) + labels(0, "0.2V", "5V", 5) + xy_trace(XY, 5)
write("xy.plt", hpgl(XY_PLOT))
write("xy.svg", svg(XY_PLOT))
