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
mkdir -p "$(dirname "$WINEPREFIX")"
# Tests start in parallel: one of them makes the prefix and starts the
# server, the others wait for it.
(
  flock 9
  if [ ! -e "$ready" ]; then
    wineboot --init </dev/null >/dev/null 2>&1 9>&-
    wineserver --wait 9>&-
    touch "$ready"
  fi
  # A Wine server that goes when its last program ends can go just as the
  # next program comes to it, which then fails ("recvmsg: Connection reset
  # by peer"): ours stays two minutes, longer than any pause between tests.
  # When a server already runs, this fails and leaves it be. A new server's
  # helper programs start with its first program and live as long as the
  # server: a first program of our own starts them with none of the streams
  # that a test's reader waits on, nor the lock.
  if wineserver --persistent=120 </dev/null >/dev/null 2>&1 9>&-; then
    wine cmd /c exit </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$WINEPREFIX.lock"
exec wine "$@"
