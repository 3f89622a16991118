#!/usr/bin/env bash
# Builds the Debian package and checks it: lintian finds no errors, the
# package's dependencies resolve, the desktop entry validates, and the binary
# unpacked into a throw-away root starts under Xvfb with the window class and
# icon its desktop entry names.
#   scripts/package-test.sh [release-build-dir] [e2e-build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
release_dir=${1:-build/release}
e2e_dir=${2:-build}

deb=$(scripts/package.sh "$release_dir" | tail -n1)
echo "package-test: $deb"
lintian --fail-on error --tag-display-limit 0 "$deb"
apt-get install --simulate --no-install-recommends "$deb" > /dev/null

unpacked=$(mktemp -d "${TMPDIR:-/tmp}/ovrel-package.XXXXXX")
trap 'rm -rf "$unpacked"' EXIT
dpkg -x "$deb" "$unpacked"
desktop-file-validate "$unpacked/usr/share/applications/dev.ovrel.Ovrel.desktop"

# The unpacked root's share directory comes first, as /usr/share would after
# installing, so GTK finds the package's icons by name.
XDG_DATA_DIRS="$unpacked/usr/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
OVREL_E2E_APP="$unpacked/usr/bin/ovrel" OVREL_PACKAGE_ROOT="$unpacked" \
  scripts/e2e.sh "$e2e_dir" "$root/tests/package/installed.test.mjs"
