#!/usr/bin/python3
"""Reads one of gridwave's CSV files back as its users would, with Python's
csv module and with numpy.genfromtxt, and prints what each of them found:

    csv names NAME|NAME|...       the heading row (nothing after "names" with --no-heading)
    csv row FIELD|FIELD|...       one line per row, each field's text as read
    numpy names NAME|NAME|...     the names genfromtxt made of the heading row
    numpy row VALUE|VALUE|...     one line per row, each number as repr() writes it

repr() gives the shortest text that reads back as the same double, so the
caller can compare every number exactly.

    csv_read_back.py FILE [--no-heading]
"""
import csv
import sys

import numpy


def print_reading(reader, names, rows):
    print(f"{reader} names " + "|".join(names))
    for row in rows:
        print(f"{reader} row " + "|".join(row))


def read_with_csv(path, heading):
    with open(path, newline="") as file:
        rows = list(csv.reader(file))
    names = rows.pop(0) if heading and rows else []
    print_reading("csv", names, rows)


def read_with_numpy(path, heading):
    if heading:
        data = numpy.atleast_1d(numpy.genfromtxt(path, delimiter=",", names=True))
        names = list(data.dtype.names)
        rows = [[repr(float(row[name])) for name in names] for row in data]
    else:
        data = numpy.atleast_2d(numpy.genfromtxt(path, delimiter=","))
        names = []
        rows = [[repr(float(value)) for value in row] for row in data]
    print_reading("numpy", names, rows)


def main():
    path = sys.argv[1]
    heading = "--no-heading" not in sys.argv[2:]
    read_with_csv(path, heading)
    read_with_numpy(path, heading)


if __name__ == "__main__":
    main()
