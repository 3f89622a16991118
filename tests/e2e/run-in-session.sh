#!/usr/bin/env bash
# Runs inside the virtual display and the private session bus of scripts/e2e.sh.
set -uo pipefail
root=$1

# The keyring serves the Secret Service for the session, unlocked with a
# password that lives only in this run's environment.
eval "$(printf '%s' "$OVREL_E2E_KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets)"
unset OVREL_E2E_KEYRING_PASSWORD
export GNOME_KEYRING_CONTROL

# A port nothing listens on yet: the test brokers hold several in this range,
# and a busy one would look like a driver that is already up.
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=$(( 20000 + RANDOM % 20000 ))
while ! port_free "$port"; do port=$(( 20000 + RANDOM % 20000 )); done
WebKitWebDriver --port="$port" > "$OVREL_E2E_OUT/webdriver.log" 2>&1 &
driver=$!
trap 'kill "$driver" 2>/dev/null; wait "$driver" 2>/dev/null' EXIT
for _ in $(seq 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  sleep 0.1
done

export OVREL_E2E_DRIVER_URL="http://127.0.0.1:$port"
export OVREL_E2E_DRIVER_PID=$driver
# A benchmark runs as a plain script in the same session.
if [ -n "${OVREL_SESSION_SCRIPT:-}" ]; then
  node "$OVREL_SESSION_SCRIPT"
  exit
fi
# One test file at a time: two application instances must never share the
# data directory (local storage) or the cluster store at once. Test files
# named after the root run alone; by default every one runs.
shift
files=("$@")
[ ${#files[@]} -eq 0 ] && files=("$root"/tests/e2e/*.test.mjs)
node --test --test-concurrency=1 --test-reporter=spec --test-reporter-destination=stdout "${files[@]}"
