#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, where
# they are missing; `install-deps.sh windows` those of the Windows build too.
# Does nothing on a machine that has them all.
set -euo pipefail
# mandoc lints the manual pages; numpy and rsvg-convert read back the CSV and
# SVG outputs in the tests.
packages=(cmake g++ make libgtest-dev googletest hp2xx mandoc python3 python3-numpy librsvg2-bin)
# clang and its runtime libraries: the sanitizer build and the fuzz targets
# (libFuzzer); the Debian package: CPack's dependency search (dpkg-shlibdeps,
# file) and Debian's package checker.
packages+=(clang libclang-rt-dev dpkg-dev file lintian)
# libattr: a replaced file keeps its extended attributes and its access
# control list; acl and attr give the tests setfacl and setfattr.
packages+=(libattr1-dev acl attr)
# sigrok-cli reads gridwave's sessions back in the tests and the demo.
packages+=(sigrok-cli)
# With "windows": the cross compiler of the Windows programs (its POSIX-threads
# variant) and Wine to run their tests; wine64 is Wine's loader, wine gives
# the `wine` command.
if [ "${1:-}" = windows ]; then
  packages+=(g++-mingw-w64-x86-64-posix wine64 wine)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
$sudo_cmd apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
