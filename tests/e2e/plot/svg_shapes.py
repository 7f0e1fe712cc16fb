#!/usr/bin/env python3
"""Reads an SVG picture as XML and prints what it draws, one item a line:

    svg VERSION WIDTH HEIGHT VIEWBOX
    group FILL FONT-FAMILY FONT-SIZE TEXT-ANCHOR XML-SPACE
    rect WIDTH HEIGHT FILL
    polyline STROKE X,Y X,Y ...
    text FILL X Y|TEXT

in document order, then

    blanks kept K of N

for the N text elements, K of which keep their blanks themselves
(xml:space="preserve" on the text, where a browser honours it). Exit status 1 when the file is no well-formed XML or no
SVG document."""
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
XML_SPACE = "{http://www.w3.org/XML/1998/namespace}space"


def main(path):
    sys.stdout.reconfigure(encoding="utf-8", newline="\n")
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as error:
        print("not XML:", error)
        return 1
    if root.tag != SVG + "svg":
        print("not SVG:", root.tag)
        return 1
    print("svg", root.get("version"), root.get("width"), root.get("height"), root.get("viewBox"))
    texts = kept = 0
    for element in root.iter():
        tag = element.tag[len(SVG):] if element.tag.startswith(SVG) else element.tag
        get = element.get
        if tag == "g":
            print("group", get("fill"), get("font-family"), get("font-size"), get("text-anchor"), get(XML_SPACE))
        elif tag == "rect":
            print("rect", get("width"), get("height"), get("fill"))
        elif tag == "polyline":
            print("polyline", get("stroke"), " ".join(get("points").split()))
        elif tag == "text":
            print("text", get("fill"), get("x"), get("y") + "|" + (element.text or ""))
            texts += 1
            kept += get(XML_SPACE) == "preserve"
    print("blanks kept", kept, "of", texts)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
