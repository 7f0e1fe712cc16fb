#!/usr/bin/env bash
# Every bench of the suite: bench/run-all.sh [BIN_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-build/default/bin}
for bench in "$here"/converters.sh "$here"/transfer.sh; do
  [ -x "$bench" ] || continue
  printf '\n== %s\n' "$(basename "$bench")"
  "$bench" "$bin"
done
