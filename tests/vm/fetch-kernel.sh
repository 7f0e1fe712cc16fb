#!/usr/bin/env bash
# Debian's own kernel for the guest, into the build tree and never installed
# on this machine: the package that linux-image-amd64 depends on, fetched
# with apt-get download and unpacked with dpkg-deb -x. Kept between runs;
# fetched again only when Debian moves to a newer kernel.
#   fetch-kernel.sh DIR    prints the kernel's folder: DIR/linux-image-VERSION
set -euo pipefail
dir=$1
mkdir -p "$dir"
package=$(apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)/\1/p' | head -n 1)
[[ -n $package ]] || { echo "fetch-kernel.sh: no linux-image-amd64 in the package lists (apt-get update?)" >&2; exit 1; }
tree=$dir/$package
if [[ ! -f $tree/.unpacked ]]; then
  rm -rf "$tree" "$dir"/download
  mkdir -p "$dir"/download
  # apt's download user cannot write into a folder of root's.
  chmod 777 "$dir"/download
  (cd "$dir"/download && apt-get download -qq "$package" >&2)
  dpkg-deb -x "$dir"/download/"$package"_*.deb "$tree"
  rm -rf "$dir"/download
  touch "$tree"/.unpacked
fi
echo "$tree"
