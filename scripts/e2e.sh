#!/usr/bin/env bash
# End-to-end tests of the built application: a virtual display, a private
# session bus with an unlocked throw-away keyring, WebKitWebDriver starting
# the application, and node's test runner. Exits non-zero on any failure.
#   scripts/e2e.sh [build-dir [test-file...]]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-build}
case "$build_dir" in /*) ;; *) build_dir="$root/$build_dir" ;; esac
# OVREL_E2E_APP runs another binary of the application, such as an installed one.
app="${OVREL_E2E_APP:-$build_dir/src/shell/ovrel}"
if [ ! -x "$app" ]; then
  echo "e2e: $app is not built" >&2
  exit 1
fi
for tool in xvfb-run dbus-run-session gnome-keyring-daemon WebKitWebDriver xdotool node; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

# Everything the application and the keyring write goes to a throw-away home.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/ovrel-e2e.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{home/Downloads,config,data,cache,runtime}
printf 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n' > "$scratch/config/user-dirs.dirs"
chmod 700 "$scratch/runtime"
mkdir -p "$build_dir/e2e"

export OVREL_E2E_APP="$app"
export OVREL_E2E_OUT="$build_dir/e2e"
export OVREL_E2E_DOWNLOADS="$scratch/home/Downloads"
export OVREL_E2E_KEYRING_PASSWORD="${OVREL_E2E_KEYRING_PASSWORD:-$(head -c 18 /dev/urandom | base64)}"
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime"
export NO_AT_BRIDGE=1 GTK_A11Y=none
# SASL over TLS trusts the system's certificate authorities; the test broker's CA stands in for them.
if [ -n "${OVREL_KAFKA_CA_PATH:-}" ]; then export SSL_CERT_FILE="$OVREL_KAFKA_CA_PATH"; fi

timeout "${OVREL_E2E_TIMEOUT:-1200}" xvfb-run -a -s "-screen 0 1920x1080x24" \
  dbus-run-session -- "$root/tests/e2e/run-in-session.sh" "$root" "${@:2}"
status=$?
[ $status -eq 124 ] && echo "e2e: timed out" >&2
exit $status
