#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine, run as root.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi

pkgs=(cmake g++ make googletest libgtest-dev libgmock-dev libbenchmark-dev
      g++-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-tools
      wine wine32:i386 wine64 xvfb xauth x11-utils imagemagick python3
      wixl msitools osslsigncode openssl clang-format)
for p in "${pkgs[@]}"; do have_pkg "$p" || need+=("$p"); done

if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
