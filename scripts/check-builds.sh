#!/usr/bin/env bash
# Builds the suite the ways a packager or another developer would: each
# compiler in each build type, with Debian's packaging flags, and with the
# sanitizers given as plain flags. Warnings are errors here, as in CI; each
# build goes on past a failure so that its log lists every warning.
#   scripts/check-builds.sh [BUILD_ROOT]      (default build/check)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-$src/build/check}
mkdir -p "$root"
root=$(cd "$root" && pwd)

failed=()
# check NAME CXX BUILD_TYPE CXXFLAGS LDFLAGS
check() {
  local name=$1 cxx=$2 type=$3 cxxflags=$4 ldflags=$5 dir="$root/$1"
  rm -rf "$dir"
  printf '== %-28s CXX=%s type=%s\n' "$name" "$cxx" "$type"
  if CXX=$cxx CXXFLAGS=$cxxflags LDFLAGS=$ldflags \
      cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DQ57_WERROR=ON >"$dir.log" 2>&1 &&
     cmake --build "$dir" -j4 -- -k >>"$dir.log" 2>&1 &&
     ! grep -q 'warning:' "$dir.log"; then
    echo "   built without warnings"
  else
    echo "   FAILED: see $dir.log"
    grep -E 'warning:|error:' "$dir.log" | head -5 | sed 's/^/   /'
    failed+=("$name")
  fi
}

# Debian's packaging flags as debhelper passes them: the preprocessor flags
# join the compiler flags, and the build type adds none of its own.
deb_cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
deb_ldflags=$(dpkg-buildflags --get LDFLAGS)
sanitize="-fsanitize=address,undefined"

for cxx in g++ clang++; do
  for type in Debug Release RelWithDebInfo; do
    check "$cxx-$type" "$cxx" "$type" "" ""
  done
  check "$cxx-dpkg-buildflags" "$cxx" None "$deb_cxxflags" "$deb_ldflags"
  check "$cxx-sanitize-RelWithDebInfo" "$cxx" RelWithDebInfo "$sanitize" "$sanitize"
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
echo "every build passed"
