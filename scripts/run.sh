#!/usr/bin/env bash
# Starts the built application; a session bus is started when none is there,
# so the credential store and the desktop services have one to talk to.
set -euo pipefail
build_dir=${1:-build}
app="$build_dir/src/shell/ovrel"
[ -x "$app" ] || { echo "run.sh: $app is not built" >&2; exit 1; }
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- "$app"
fi
exec "$app"
