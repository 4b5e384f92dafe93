#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
set -eu
packages=(build-essential cmake ninja-build pkg-config libncursesw5-dev
          libvterm-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
          clang libclang-rt-14-dev)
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
