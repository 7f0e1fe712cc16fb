#!/usr/bin/env bash
# Installs the Debian packages that are missing, for what is asked:
#   install-deps.sh demo      what the demo builds and runs, and what draws its pictures
#   install-deps.sh           the demo's and every test's (the default)
#   install-deps.sh windows   those, and the Windows build's
# Does nothing on a machine that has them all.
set -euo pipefail
want=${1:-test}
# The seven programs' build (libattr: a replaced file keeps its extended
# attributes and its access control list); hp2xx and rsvg-convert draw the
# demo's plot and SVG picture.
packages=(cmake g++ make libattr1-dev hp2xx librsvg2-bin)
if [ "$want" != demo ]; then
  # GoogleTest; mandoc lints the manual pages; numpy reads back the CSV
  # output.
  packages+=(libgtest-dev googletest mandoc python3 python3-numpy)
  # The Python module: pybind11 and Python's headers to build it, pytest to
  # test it.
  packages+=(pybind11-dev python3-dev python3-pytest)
  # clang and its runtime libraries: the sanitizer build and the fuzz targets
  # (libFuzzer); the Debian package: Debian's packaging flags and CPack's
  # dependency search (dpkg-buildflags, dpkg-shlibdeps, file) and Debian's
  # package checker.
  packages+=(clang libclang-rt-dev dpkg-dev file lintian)
  # acl and attr give the tests setfacl and setfattr.
  packages+=(acl attr)
  # sigrok-cli reads gridwave's sessions back in the tests (the demo shows a
  # session with it where it is installed).
  packages+=(sigrok-cli)
  # A browser: headless Chromium's screenshot of an SVG picture is held
  # against rsvg-convert's rendering of it.
  packages+=(chromium)
  # The real drivers' stage: QEMU runs Debian's own kernel (fetched into the
  # build tree, never installed here) over a busybox userland.
  packages+=(qemu-system-x86 busybox-static cpio)
fi
# With "windows": the cross compiler of the Windows programs (its POSIX-threads
# variant) and Wine to run their tests; wine64 is Wine's loader, wine gives
# the `wine` command.
if [ "$want" = windows ]; then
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
