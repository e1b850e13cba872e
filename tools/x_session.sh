#!/usr/bin/env bash
# Runs a command on a virtual X server of its own with a window manager, so
# that windows get real frames, placement and focus as on a desktop.
# Usage: tools/x_session.sh COMMAND [ARGS...]
# X_SESSION_SCREEN sets the screen's size and depth (1600x1000x24 unless set).
set -euo pipefail
for tool in Xvfb openbox; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run ./scripts/setup" >&2; exit 1; }
done
fd_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 "${X_SESSION_SCREEN:-1600x1000x24}" -nolisten tcp 3>"$fd_file" 2>/dev/null &
xvfb=$!
openbox_pid=""
cleanup() {
  [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$fd_file"
}
trap cleanup EXIT
for _ in $(seq 100); do
  [ -s "$fd_file" ] && break
  sleep 0.1
done
[ -s "$fd_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$fd_file")"
openbox --sm-disable >/dev/null 2>&1 &
openbox_pid=$!
# The manager is up once it has announced itself on the root window.
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
export QT_QPA_PLATFORM=xcb
"$@"
