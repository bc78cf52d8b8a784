#!/usr/bin/env bash
# End-to-end tests of the desktop program in its real web view:
#   tests/e2e/run.sh BUILD_DIR
# Starts its own Xvfb display and WebKitWebDriver, generates the test files,
# runs suite.mjs against BUILD_DIR/src/shell/olvanta-automation and stops
# everything it started. Screenshots go to BUILD_DIR/e2e-screenshots/, the
# driver's log (with the program's own output) to BUILD_DIR/e2e-driver.log.
# The last line reads "N passed, N failed".
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
binary=$build/src/shell/olvanta-automation
fail() {
  echo "e2e: $*" >&2
  echo "0 passed, 1 failed"
  exit 1
}
if [ ! -x "$binary" ] || [ ! -x "$build/src/shell/olvanta" ]; then
  fail "olvanta and olvanta-automation are not built in $build"
fi
for tool in Xvfb WebKitWebDriver xdotool xclip openssl python3 node npm cc pkg-config; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup-deps.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/olvanta-e2e.XXXXXX")
started=()
# Stops what this script started and whatever those processes started
# (the program under test, its web processes), by process id.
# shellcheck disable=SC2317 # run by the trap
cleanup() {
  local all=() queue=("${started[@]}") p
  while ((${#queue[@]})); do
    p=${queue[0]}
    queue=("${queue[@]:1}")
    all+=("$p")
    for c in $(pgrep -P "$p" 2>/dev/null); do queue+=("$c"); done
  done
  ((${#all[@]})) && kill "${all[@]}" 2>/dev/null
  sleep 0.3
  ((${#all[@]})) && kill -9 "${all[@]}" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A clean environment: no user session, no settings, no portal.
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS GTK_USE_PORTAL SESSION_MANAGER
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GTK_THEME=Adwaita
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$work/files" "$work/out"
mkdir -m 700 "$XDG_RUNTIME_DIR"

if [ ! -f "$here/node_modules/axe-core/axe.min.js" ]; then
  # npm's cache stays out of the fresh HOME, which the last test inspects.
  (cd "$here" && npm_config_cache="$work/npm-cache" npm ci --no-audit --no-fund --loglevel=error) ||
    fail "npm ci failed"
fi
# shellcheck disable=SC2046 # the flags are words
cc -O1 -o "$work/drag_source" "$here/drag_source.c" $(pkg-config --cflags --libs gtk+-3.0) ||
  fail "cannot build the drag source"
python3 "$here/fixtures.py" "$work/files" || fail "cannot write the test files"

# Xvfb chooses a free display number itself and tells it on a pipe.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
started+=("$!")
read -r -t 20 display <&3 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
exec 3<&-
export DISPLAY=:$display

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
port=$(free_port)
(cd "$work" && exec WebKitWebDriver --host=127.0.0.1 --port="$port" >"$work/driver.log" 2>&1) &
driver=$!
started+=("$driver")
for _ in $(seq 100); do
  (exec 4<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

shots=$build/e2e-screenshots
rm -rf "$shots"
mkdir -p "$shots"
# At most about five minutes; the suite itself takes well under two. With
# WORKSPACE (the folder of tests/testdata/generate.sh --workspace) the timings
# of the workspace at its limits run too, in up to ten minutes more.
limit=300
[ -n "${WORKSPACE:-}" ] && limit=900
: >"$work/suite.log"
DRIVER_URL=http://127.0.0.1:$port DRIVER_PID=$driver BINARY=$binary FILES=$work/files OUT=$work/out \
  SHOTS=$shots DRAG_SOURCE=$work/drag_source SHIPPED=$build/src/shell/olvanta SPARE_PORT=$(free_port) \
  timeout "$limit" node "$here/suite.mjs" >"$work/suite.log" 2>&1 &
suite=$!
started+=("$suite")
tail -n +1 -f --pid=$suite "$work/suite.log"
wait $suite
status=$?
cp "$work/driver.log" "$build/e2e-driver.log"
if ! tail -1 "$work/suite.log" | grep -Eq '^[0-9]+ passed, [0-9]+ failed$'; then
  echo "e2e: the suite ended early (status $status); the driver said:" >&2
  tail -20 "$work/driver.log" >&2
  echo "0 passed, 1 failed"
  [ "$status" -eq 0 ] && status=1
fi
exit "$status"
