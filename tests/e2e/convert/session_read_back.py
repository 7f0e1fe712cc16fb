#!/usr/bin/python3
"""Reads one of gridwave's sigrok sessions back with Python's zipfile and
configparser, as a script of its user would, and prints what it found:

    entries NAME|NAME|...          the archive's entries, in its order
    version TEXT                   the content of "version"
    samplerate HERTZ               [device 1] samplerate
    channel NAME COUNT V|V|...     per "analogN", in N's order: its name, the
                                   number of floats in analog-1-N-1 and each
                                   as repr() writes it

    session_read_back.py FILE
"""
import configparser
import struct
import sys
import zipfile


def main():
    with zipfile.ZipFile(sys.argv[1]) as archive:
        bad = archive.testzip()
        if bad is not None:
            sys.exit(f"bad CRC in {bad}")
        names = archive.namelist()
        print("entries " + "|".join(names))
        print("version " + archive.read("version").decode("ascii"))
        metadata = configparser.ConfigParser()
        metadata.read_string(archive.read("metadata").decode("ascii"))
        device = metadata["device 1"]
        print("samplerate " + device["samplerate"])
        for n in range(1, int(device["total analog"]) + 1):
            data = archive.read(f"analog-1-{n}-1")
            values = struct.unpack(f"<{len(data) // 4}f", data)
            print(f"channel {device[f'analog{n}']} {len(values)} " + "|".join(repr(v) for v in values))


if __name__ == "__main__":
    main()
