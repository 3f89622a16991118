#!/usr/bin/env bash
# Builds librdkafka 2.10.0 (static, -fPIC) from the source tree that the crate
# rdkafka-sys 4.9.0+2.10.0 bundles, with the fixes in scripts/patches/librdkafka,
# into a private prefix that our CMake links against.
#
# Usage: scripts/build-librdkafka.sh [prefix]
#   default prefix: <repo>/build/deps/librdkafka-2.10.0
#   JOBS=N overrides the parallelism (default: nproc).
#
# Second and later runs exit at once when the prefix is complete (library,
# header and a stamp naming the version and build options). The build happens
# in <repo>/build/deps/src and is installed into a staging directory that is
# renamed into place only after the feature check passed, so an interrupted
# run never leaves a prefix that looks complete.
#
# Debian stable only has 2.8.0, and 2.10.0 added the description of groups on
# the consumer group protocol (KIP-848). The crate is the one source of 2.10.0
# we can reach; its librdkafka/ directory is the upstream tree, unchanged.
set -euo pipefail

readonly VERSION=2.10.0
readonly VERSION_HEX=0x020a00ff
readonly CRATE=rdkafka-sys-4.9.0+2.10.0
readonly CRATE_URL=https://static.crates.io/crates/rdkafka-sys/rdkafka-sys-4.9.0%2B2.10.0.crate
# SHA-256 of the crate (its cksum in the crates.io index). A published crate
# version never changes.
readonly CRATE_SHA256=5230dca48bc354d718269f3e4353280e188b610f7af7e2fcf54b7a79d5802872

# Features the application relies on (checked in the built library).
readonly REQUIRED_FEATURES="gzip snappy ssl sasl_plain sasl_scram sasl_oauthbearer lz4 zstd"

# Upstream CMake options. Note: with upstream's CMake, WITH_SASL=OFF (no Cyrus
# SASL / GSSAPI) also leaves SCRAM and OAUTHBEARER out, while builtin.features
# still claims "sasl_scram" whenever SSL is on. They are switched on explicitly.
readonly CMAKE_OPTIONS=(
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON
  -DCMAKE_C_FLAGS=-fPIC
  -DCMAKE_CXX_FLAGS=-fPIC
  -DCMAKE_INSTALL_LIBDIR=lib
  -DRDKAFKA_BUILD_STATIC=ON
  -DRDKAFKA_BUILD_EXAMPLES=OFF
  -DRDKAFKA_BUILD_TESTS=OFF
  -DWITH_SSL=ON
  -DWITH_ZLIB=ON
  -DWITH_ZSTD=ON
  -DWITH_SASL=OFF
  -DWITH_SASL_SCRAM=ON
  -DWITH_SASL_OAUTHBEARER=ON
  -DWITH_CURL=OFF
  -DWITH_PLUGINS=ON
  -DENABLE_LZ4_EXT=OFF
)
readonly LINK_LIBS=(-lssl -lcrypto -lz -lzstd -lpthread -lm -ldl)

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="${1:-$root/build/deps/librdkafka-$VERSION}"
prefix="$(realpath -m -- "$prefix")"
# Fixes for upstream faults, applied in name order to the unpacked tree;
# each file names the fault. Their digest is part of the stamp, so a changed
# patch set rebuilds the prefix.
patch_dir="$root/scripts/patches/librdkafka"
patches=("$patch_dir"/*.patch)
[ -f "${patches[0]}" ] || patches=()
patches_digest="$(cat /dev/null "${patches[@]}" | sha256sum | cut -c1-16)"
stamp_key="librdkafka $VERSION options: ${CMAKE_OPTIONS[*]} patches: ${#patches[@]}/$patches_digest"

say() { echo "[librdkafka] $*"; }
die() { echo "[librdkafka] ERROR: $*" >&2; exit 1; }

prefix_complete() {
  [ -f "$1/lib/librdkafka.a" ] && [ -f "$1/include/librdkafka/rdkafka.h" ] &&
    [ -f "$1/share/ovrel/librdkafka.stamp" ] &&
    [ "$(head -n 1 "$1/share/ovrel/librdkafka.stamp")" = "$stamp_key" ]
}

if prefix_complete "$prefix"; then
  say "up to date: $prefix"
  exit 0
fi

start=$SECONDS
work="$root/build/deps/src/librdkafka-$VERSION"
mkdir -p "$work" "$(dirname "$prefix")"
log="$work/build.log"

# One build at a time per work directory; a run that waited re-checks.
exec 9>"$work/.lock"
flock 9
if prefix_complete "$prefix"; then
  say "up to date (built by a concurrent run): $prefix"
  exit 0
fi

# Staging directories left by an interrupted run (never mistaken for a prefix).
rm -rf "$(dirname "$prefix")"/.librdkafka-"$VERSION".stage.*
: >"$log"
current_stage=init
stage() { current_stage="$1"; say "$1 (t+$((SECONDS - start))s)"; echo "=== $1" >>"$log"; }
stage_dir=""
on_exit() {
  rc=$?
  [ -n "$stage_dir" ] && rm -rf "$stage_dir"
  if [ "$rc" -ne 0 ]; then
    echo "[librdkafka] FAILED during: $current_stage (exit $rc); last lines of $log:" >&2
    tail -n 40 "$log" >&2 || true
  fi
}
trap on_exit EXIT

for tool in cmake ninja gcc g++ curl tar patch sha256sum flock; do
  command -v "$tool" >/dev/null || die "$tool not found; run scripts/install-deps.sh first"
done
jobs="${JOBS:-$(nproc)}"

# --- source ---------------------------------------------------------------------
crate_file="$work/$CRATE.crate"
crate_ok() { echo "$CRATE_SHA256  $crate_file" | sha256sum -c --status 2>/dev/null; }

if crate_ok; then
  stage "source: reusing downloaded $CRATE.crate"
else
  stage "source: downloading $CRATE.crate"
  rm -f "$crate_file"
  if ! curl -fsSL --retry 2 --connect-timeout 30 -o "$crate_file.part" "$CRATE_URL" >>"$log" 2>&1; then
    die "could not download $CRATE_URL; see $log"
  fi
  echo "$CRATE_SHA256  $crate_file.part" | sha256sum -c --status ||
    die "$CRATE.crate does not have the expected SHA-256 $CRATE_SHA256"
  mv -f "$crate_file.part" "$crate_file"
fi
say "source: $CRATE.crate (sha256 $CRATE_SHA256)"

stage "unpack: $CRATE/librdkafka"
src="$work/librdkafka-$VERSION"
rm -rf "$src"
mkdir -p "$src"
tar -xzf "$crate_file" -C "$src" --strip-components=2 "$CRATE/librdkafka" >>"$log" 2>&1
src_version="$(sed -n 's/^#define RD_KAFKA_VERSION *\(0x[0-9a-f]*\).*/\1/p' "$src/src/rdkafka.h")"
[ "$src_version" = "$VERSION_HEX" ] ||
  die "$CRATE bundles librdkafka $src_version, this script builds $VERSION ($VERSION_HEX)"
for patch_file in "${patches[@]}"; do
  stage "patch: $(basename "$patch_file")"
  patch -d "$src" -p1 --forward --batch --no-backup-if-mismatch <"$patch_file" >>"$log" 2>&1 ||
    die "$(basename "$patch_file") does not apply to librdkafka $VERSION"
done

# --- build --------------------------------------------------------------------
bld="$work/build"
rm -rf "$bld"
stage "configure: cmake (Release, Ninja, static, -fPIC)"
cmake -S "$src" -B "$bld" -G Ninja -DCMAKE_INSTALL_PREFIX="$prefix" "${CMAKE_OPTIONS[@]}" >>"$log" 2>&1
built_with="$(sed -n 's/^#define BUILT_WITH *"\(.*\)"/\1/p' "$bld/generated/config.h")"
for def in WITH_SSL WITH_ZLIB WITH_ZSTD WITH_SASL_SCRAM WITH_SASL_OAUTHBEARER; do
  grep -q "^#define $def 1" "$bld/generated/config.h" || die "configure did not enable $def"
done
grep -q '^#define WITH_LZ4_EXT 0' "$bld/generated/config.h" || die "configure picked the system lz4"
say "configure: built with: $built_with"

stage "build: ninja -j$jobs"
ninja -C "$bld" -j "$jobs" >>"$log" 2>&1

stage "install: staging"
stage_dir="$(mktemp -d "$(dirname "$prefix")/.librdkafka-$VERSION.stage.XXXXXX")"
DESTDIR="$stage_dir" cmake --install "$bld" >>"$log" 2>&1
staged="$stage_dir$prefix"

# --- check --------------------------------------------------------------------
stage "check: compile and run a program against the staged prefix"
chk="$work/check"
rm -rf "$chk"
mkdir -p "$chk"
cat >"$chk/check.c" <<'EOF'
#include <stdio.h>
#include <string.h>
#include <librdkafka/rdkafka.h>

static int failures;

static void fail(const char *what, const char *detail) {
  fprintf(stderr, "check: %s: %s\n", what, detail);
  failures++;
}

static int has_feature(const char *list, const char *name) {
  size_t n = strlen(name);
  for (const char *p = list; (p = strstr(p, name)) != NULL; p += n)
    if ((p == list || p[-1] == ',') && (p[n] == ',' || p[n] == '\0'))
      return 1;
  return 0;
}

/* Creating a client with a SASL mechanism fails at rd_kafka_new() when the
 * mechanism's provider was not compiled in: with upstream's CMake,
 * builtin.features claims sasl_scram whenever SSL is on (and sasl_gssapi
 * always), so only this tells. No bootstrap.servers: nothing connects. */
static void check_client(const char *mechanism, const char *k1, const char *v1,
                         const char *k2, const char *v2) {
  char errstr[512];
  rd_kafka_conf_t *conf = rd_kafka_conf_new();
  if (rd_kafka_conf_set(conf, "security.protocol", "SASL_SSL", errstr, sizeof errstr) ||
      rd_kafka_conf_set(conf, "sasl.mechanisms", mechanism, errstr, sizeof errstr) ||
      rd_kafka_conf_set(conf, k1, v1, errstr, sizeof errstr) ||
      rd_kafka_conf_set(conf, k2, v2, errstr, sizeof errstr)) {
    fail(mechanism, errstr);
    rd_kafka_conf_destroy(conf);
    return;
  }
  rd_kafka_t *rk = rd_kafka_new(RD_KAFKA_PRODUCER, conf, errstr, sizeof errstr);
  if (!rk) {
    fail(mechanism, errstr);
    rd_kafka_conf_destroy(conf);
    return;
  }
  rd_kafka_destroy(rk);
}

int main(int argc, char **argv) {
  char features[512];
  size_t size = sizeof features;
  rd_kafka_conf_t *conf = rd_kafka_conf_new();

  printf("version %s (0x%08x)\n", rd_kafka_version_str(), rd_kafka_version());
  if (strcmp(rd_kafka_version_str(), VERSION) || rd_kafka_version() != VERSION_HEX)
    fail("version", rd_kafka_version_str());

  if (rd_kafka_conf_get(conf, "builtin.features", features, &size) != RD_KAFKA_CONF_OK)
    fail("builtin.features", "rd_kafka_conf_get failed");
  else
    printf("builtin.features %s\n", features);
  for (int i = 1; i < argc; i++)
    if (!has_feature(features, argv[i]))
      fail("missing feature", argv[i]);
  rd_kafka_conf_destroy(conf);

  check_client("PLAIN", "sasl.username", "u", "sasl.password", "p");
  check_client("SCRAM-SHA-512", "sasl.username", "u", "sasl.password", "p");
  check_client("OAUTHBEARER", "enable.sasl.oauthbearer.unsecure.jwt", "true",
               "sasl.oauthbearer.config", "principal=ovrel-check");

  rd_kafka_ConfigResource_t *res =
      rd_kafka_ConfigResource_new(RD_KAFKA_RESOURCE_TOPIC, "ovrel-check");
  rd_kafka_error_t *err = rd_kafka_ConfigResource_add_incremental_config(
      res, "retention.ms", RD_KAFKA_ALTER_CONFIG_OP_TYPE_SET, "1000");
  if (err) {
    fail("rd_kafka_ConfigResource_add_incremental_config", rd_kafka_error_string(err));
    rd_kafka_error_destroy(err);
  }
  rd_kafka_ConfigResource_destroy(res);

  if (failures)
    return 1;
  puts("ok");
  return 0;
}
EOF
check_compile=(gcc -std=c11 -O1 -DLIBRDKAFKA_STATICLIB -DVERSION="\"$VERSION\"" -DVERSION_HEX="$VERSION_HEX"
  -I"$staged/include" "$chk/check.c" -o "$chk/check" "$staged/lib/librdkafka.a" "${LINK_LIBS[@]}")
echo "${check_compile[*]}" >>"$log"
"${check_compile[@]}" >>"$log" 2>&1 || die "the check program does not compile/link against the staged prefix"
# shellcheck disable=SC2086
if ! "$chk/check" $REQUIRED_FEATURES >"$chk/out" 2>&1; then
  cat "$chk/out" >>"$log"
  die "feature check failed: $(grep '^check:' "$chk/out" | tr '\n' ';')"
fi
cat "$chk/out" >>"$log"
say "check: $(sed -n 's/^builtin.features //p' "$chk/out")"
# -fPIC: the whole archive must link into a shared object.
gcc -shared -o "$chk/libpic.so" -Wl,--whole-archive "$staged/lib/librdkafka.a" \
  -Wl,--no-whole-archive "${LINK_LIBS[@]}" >>"$log" 2>&1 ||
  die "librdkafka.a is not position-independent"

# --- publish --------------------------------------------------------------------
stage "install: $prefix"
mkdir -p "$staged/share/ovrel"
{
  echo "$stamp_key"
  echo "source: $CRATE.crate (sha256 $CRATE_SHA256)"
  for patch_file in "${patches[@]}"; do echo "patch: $(basename "$patch_file")"; done
  echo "link: $prefix/lib/librdkafka.a ${LINK_LIBS[*]}"
  echo "built: $(date -u +%Y-%m-%dT%H:%M:%SZ) with $(gcc -dumpfullversion) -j$jobs"
} >"$staged/share/ovrel/librdkafka.stamp"
old=""
if [ -e "$prefix" ]; then
  old="$stage_dir/old"
  mv -T "$prefix" "$old"
fi
mv -T "$staged" "$prefix"
rm -rf "$stage_dir"
stage_dir=""
trap - EXIT
say "done in $((SECONDS - start))s: $prefix"
say "link: $prefix/lib/librdkafka.a ${LINK_LIBS[*]}"
