#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing. The names
# are the unversioned ones of Debian 12 and 13 and Ubuntu 24.04: the editor
# needs only the compiler, cmake and ncurses; the tests googletest and
# libvterm, python3 (the include-order check), and acl and attr (setfacl,
# setfattr) to give files what a save must keep; the package test file and
# dpkg-dev (cpack's dpkg-shlibdeps); the fuzz targets clang with its runtimes
# (libFuzzer and the sanitizers).
set -eu
packages=(build-essential cmake ninja-build pkg-config libncurses-dev
          python3 libvterm-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
          acl attr file dpkg-dev clang libclang-rt-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
