#!/usr/bin/env bash
# Checks the packaging: the desktop entry and metainfo validate, the Windows
# resources compile, the .deb builds with dependencies from the linked
# libraries, installs with apt-get, and the installed programs start.
#   packaging/test-package.sh BUILD_DIR   (a configured and built release tree)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: test-package.sh BUILD_DIR}
pass=0 fail=0
check() {  # check NAME COMMAND...
  local name=$1
  shift
  if "$@"; then
    echo "ok      $name"
    pass=$((pass + 1))
  else
    echo "FAILED  $name"
    fail=$((fail + 1))
  fi
}

check "desktop entry validates" desktop-file-validate packaging/olvanta.desktop
check "metainfo validates" appstreamcli validate --no-net --pedantic packaging/io.kestivar.Olvanta.metainfo.xml
res=$(mktemp -d)
trap 'rm -rf "$res"' EXIT
check "Windows resources compile" sh -c "cd packaging/windows && x86_64-w64-mingw32-windres \
  --preprocessor=cpp -O coff -o '$res/olvanta-res.o' olvanta.rc"
check "Windows icon holds six 32-bit images" python3 - packaging/windows/olvanta.ico <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
_, kind, count = struct.unpack_from("<HHH", data)
sizes = [(data[6 + 16 * i] or 256, struct.unpack_from("<H", data, 6 + 16 * i + 6)[0]) for i in range(count)]
sys.exit(0 if kind == 1 and sorted(s for s, _ in sizes) == [16, 32, 48, 64, 128, 256]
         and all(bpp == 32 for _, bpp in sizes) else 1)
PY

(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/olvanta_*.deb | head -n 1)
check "package depends on the linked libraries" sh -c \
  "dpkg-deb -f '$deb' Depends | grep -q libwebkit2gtk-4.1 && dpkg-deb -f '$deb' Depends | grep -q libssl3"
dpkg-deb -c "$deb" >"$res/contents"
holds() { grep -q -- "$1" "$res/contents"; }
check "package holds programs, entry, icons and man pages" sh -c "$(declare -f holds); res='$res';
  holds './usr/bin/olvanta\$' && holds './usr/bin/olvanta-cli\$' &&
  holds 'applications/olvanta.desktop' && holds 'hicolor/256x256/apps/olvanta.png' &&
  holds 'hicolor/scalable/apps/olvanta.svg' && holds 'man1/olvanta-cli.1.gz' &&
  ! holds olvanta-automation"
check "package holds the completions of olvanta-cli" sh -c "$(declare -f holds); res='$res';
  holds './usr/share/bash-completion/completions/olvanta-cli\$' &&
  holds './usr/share/zsh/vendor-completions/_olvanta-cli\$' &&
  holds './usr/share/fish/vendor_completions.d/olvanta-cli.fish\$'"

if [ "$(id -u)" -eq 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$(realpath "$deb")" >/dev/null 2>&1
  check "installed olvanta-cli runs" sh -c "/usr/bin/olvanta-cli --version | grep -q 'olvanta-cli 1.0.1'"
  check "installed olvanta-cli reports" sh -c "/usr/bin/olvanta-cli report examples/*.crt examples/*.der examples/*.key >/dev/null; test \$? -le 2"
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  DISPLAY=$display GSETTINGS_BACKEND=memory /usr/bin/olvanta >/dev/null 2>&1 &
  app=$!
  started=1
  for _ in $(seq 1 60); do
    if DISPLAY=$display xdotool search --name '^Olvanta$' >/dev/null 2>&1; then
      started=0
      break
    fi
    sleep 0.5
  done
  check "installed olvanta opens its window" test "$started" -eq 0
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq olvanta >/dev/null
else
  echo "skipped: installing the package needs root"
fi
echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
