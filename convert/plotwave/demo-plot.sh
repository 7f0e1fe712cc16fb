#!/bin/sh
# Plots waveform files into NAME.plt and, where hp2xx is installed, renders
# it to NAME.png with the plotter's landscape proportions.
#   demo-plot.sh PLOTWAVE NAME WAVEFORM...
# PLOTWAVE is the built plotwave program; its pens come from the settings
# file as always (UTILSET, else utilset.txt).
set -eu
if [ $# -lt 3 ]; then
  echo "usage: $0 PLOTWAVE NAME WAVEFORM..." >&2
  exit 2
fi
plotwave=$1
name=$2
shift 2

"$plotwave" -t "Q57 demo: $(basename "$name")" "$@" "$name.plt" >/dev/null
echo "plot file: $name.plt"

if ! command -v hp2xx >/dev/null 2>&1; then
  echo "hp2xx is not installed (apt-get install hp2xx): no PNG"
  exit 0
fi
# hp2xx maps the plot's 1000 by 800 units onto a portrait page; the aspect
# factor stretches it back to the landscape sheet of a pen plotter; pens 1
# to 8 draw in black, red, green, blue, cyan, magenta, yellow, black.
hp2xx -q -m png -a 1.768 -d 100 -c 12345671 -f "$name.png" "$name.plt"
echo "rendered:  $name.png"
