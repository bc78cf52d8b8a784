#!/usr/bin/env bash
# Installs everything Olvanta needs to build, run and test on Debian 12.
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential g++ cmake ninja-build pkg-config git clang clang-format
  libclang-rt-14-dev
  # certificate library
  libssl-dev openssl
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev valgrind
  # fixture tools and independent references
  python3 python3-jsonschema default-jre-headless
  # shells whose completions are tested
  zsh fish
  # desktop program
  libgtk-3-dev libwebkit2gtk-4.1-dev
  # packaging checks
  dpkg-dev file desktop-file-utils appstream binutils-mingw-w64-x86-64
  # end-to-end tests of the window
  webkit2gtk-driver xvfb xauth xdotool xclip chromium
)
# Node.js with npm (the machine image may ship its own build; Debian's otherwise).
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
