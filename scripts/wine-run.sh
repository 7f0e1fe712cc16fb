#!/usr/bin/env bash
# Runs a program of the Windows build under Wine, as the Windows build's
# tests do: a Wine prefix of our own in the temporary folder, made once (the
# first start takes a while), and none of Wine's debugging chatter.
set -euo pipefail
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/q57-wine-$(id -u)}"
export WINEDEBUG="${WINEDEBUG:--all}"
# Console programs need neither the .NET nor the HTML engine, whose
# installers would otherwise be offered when the prefix is made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

ready="$WINEPREFIX/.q57-ready"
if [ ! -e "$ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Tests start in parallel: one of them makes the prefix, the others wait.
  (
    flock 9
    if [ ! -e "$ready" ]; then
      wineboot --init >/dev/null 2>&1
      wineserver --wait
      touch "$ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# A Wine server that goes when its last program ends can go just as the next
# program comes to it, which then fails ("recvmsg: Connection reset by
# peer"); one that stays two minutes outlasts every pause between the
# build's test listings and the tests. When a server already runs, this
# fails and leaves it be. The server keeps none of our streams open, or a
# reader of this program's output would wait for it.
wineserver --persistent=120 </dev/null >/dev/null 2>&1 || true
exec wine "$@"
