#!/usr/bin/env bash
# Builds the Debian package of the release build:
#   scripts/package.sh [release-build-dir]     (default build/release)
# Writes build/package/ovrel_<version>_<arch>.deb and prints its path last.
# The binary goes to /usr/bin, its web process extension to
# /usr/lib/ovrel/web-extensions (where the binary looks for it, from its own
# directory), the desktop entry to /usr/share/applications,
# the PNG icons into the hicolor theme, and Depends is computed from the
# binary's shared libraries by dpkg-shlibdeps.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build_dir=${1:-build/release}
case "$build_dir" in /*) ;; *) build_dir="$root/$build_dir" ;; esac

config=config/ovrel.json
app_id=$(sed -n 's/^ *"identifier": *"\([^"]*\)".*/\1/p' "$config" | head -n1)
version=$(sed -n 's/^ *"version": *"\([^"]*\)".*/\1/p' "$config" | head -n1)
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "package: no usable version in $config" >&2; exit 1; }
[ -n "$app_id" ] || { echo "package: no identifier in $config" >&2; exit 1; }
arch=$(dpkg --print-architecture)

echo "package: building the release build in $build_dir"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --target ovrel

out_dir="$root/build/package"
stage="$out_dir/ovrel_${version}_${arch}"
rm -rf "$stage"
mkdir -p "$stage/DEBIAN"

install -D -m 0755 "$build_dir/src/shell/ovrel" "$stage/usr/bin/ovrel"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/bin/ovrel"
extension="$stage/usr/lib/ovrel/web-extensions/libovrel-web-extension.so"
install -D -m 0644 "$build_dir/src/shell/web-extensions/libovrel-web-extension.so" "$extension"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$extension"
install -D -m 0644 "config/$app_id.desktop" "$stage/usr/share/applications/$app_id.desktop"
icons="$stage/usr/share/icons/hicolor"
install -D -m 0644 icons/32x32.png "$icons/32x32/apps/$app_id.png"
install -D -m 0644 icons/128x128.png "$icons/128x128/apps/$app_id.png"
install -D -m 0644 icons/128x128@2x.png "$icons/128x128@2/apps/$app_id.png"

doc="$stage/usr/share/doc/ovrel"
mkdir -p "$doc"
cat > "$doc/copyright" <<'EOF'
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ovrel
Comment: The binary links librdkafka statically.

Files: *
Copyright: The Ovrel developers
License: proprietary
 All rights reserved by the Ovrel developers.

Files: librdkafka/*
Copyright: 2012-2022, Magnus Edenhill; 2023, Confluent Inc.
License: BSD-2-clause
 Redistribution and use in source and binary forms, with or without
 modification, are permitted provided that the following conditions are met:
 .
 1. Redistributions of source code must retain the above copyright notice,
    this list of conditions and the following disclaimer.
 2. Redistributions in binary form must reproduce the above copyright notice,
    this list of conditions and the following disclaimer in the documentation
    and/or other materials provided with the distribution.
 .
 THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS "AS IS"
 AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE
 IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE
 ARE DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT OWNER OR CONTRIBUTORS BE
 LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR
 CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF
 SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS
 INTERRUPTION) HOWEVER CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN
 CONTRACT, STRICT LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE)
 ARISING IN ANY WAY OUT OF THE USE OF THIS SOFTWARE, EVEN IF ADVISED OF THE
 POSSIBILITY OF SUCH DAMAGE.
EOF
chmod 0644 "$doc/copyright"
# A native package's changelog: one entry for the version being built.
changelog_date=$(date -R -d "@${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}")
cat <<EOF | gzip -9n > "$doc/changelog.gz"
ovrel ($version) unstable; urgency=medium

  * Release $version.

 -- The Ovrel developers <dev@ovrel.dev>  $changelog_date
EOF
chmod 0644 "$doc/changelog.gz"

# dpkg-shlibdeps wants a source tree's control file to name the package.
shlibs_dir=$(mktemp -d)
trap 'rm -rf "$shlibs_dir"' EXIT
mkdir -p "$shlibs_dir/debian"
printf 'Source: ovrel\n\nPackage: ovrel\nArchitecture: any\n' > "$shlibs_dir/debian/control"
depends=$(cd "$shlibs_dir" && dpkg-shlibdeps -O -e"$stage/usr/bin/ovrel" -e"$extension" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

installed_size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
cat > "$stage/DEBIAN/control" <<EOF
Package: ovrel
Version: $version
Architecture: $arch
Maintainer: The Ovrel developers <dev@ovrel.dev>
Installed-Size: $installed_size
Depends: $depends
Recommends: gnome-keyring
Section: devel
Priority: optional
Homepage: https://ovrel.dev
Description: Kafka cluster management and message browsing tool
 Ovrel is a desktop application for developers and operators of Apache Kafka.
 It keeps saved cluster definitions, holds several live connections at
 once, shows topics with partitions, watermarks and configuration, brokers
 and consumer groups, browses live messages with filters, columns and
 export, publishes messages, runs saved queries and alerts, and logs every
 operation. Passwords are kept in the desktop's Secret Service.
EOF

find "$stage" -type d -exec chmod 0755 {} +
deb="$out_dir/ovrel_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
