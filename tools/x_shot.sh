#!/usr/bin/env bash
# Saves what the X server's screen shows as a PNG: tools/x_shot.sh OUT.png
# (DISPLAY names the server). The root window is read in one piece, as the
# screen holds it. xwd is not used: it stitches the picture window by window
# and leaves a dialog opened over another dialog black although the screen
# shows it drawn.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 OUT.png" >&2; exit 2; }
exec /usr/bin/import -window root "$1"
