#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when some are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev
  nlohmann-json3-dev libsimdjson-dev libasio-dev libgtest-dev libbenchmark-dev
  libglib2.0-dev libssl-dev zlib1g-dev libzstd-dev liblz4-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev libbrotli-dev libsoup-3.0-dev
  xvfb xauth dbus dbus-x11 gnome-keyring webkit2gtk-driver xdotool
  kcat openssl maven default-jre-headless curl ca-certificates brotli
  lintian desktop-file-utils x11-utils
  # The import test of the SQL export.
  postgresql
  # The fuzzing tree: clang with its sanitizer and libFuzzer runtimes.
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
