#!/usr/bin/env bash
# Runs a single-node KRaft Apache Kafka broker for the integration tests, on loopback only.
#
#   kafka-broker.sh fetch <version>...                 gather the broker's jars with Maven
#   kafka-broker.sh start <version> <port-base> <dir>  fresh broker in <dir>, writes <dir>/env.sh
#   kafka-broker.sh stop <dir>                         stop the broker started in <dir>
#   kafka-broker.sh restart <dir>                      stop it and run it again with its data
#
# Ports from <port-base>: +0 PLAINTEXT, +1 SASL_PLAINTEXT (PLAIN, SCRAM-SHA-256/512),
# +2 SSL, +3 SSL with client certificates required, +4 SASL_SSL, +5 KRaft controller.
# Jars go to build/kafka/jars-<version>; set MAVEN_OPTS=-Dmaven.repo.local=... for another Maven cache.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
jars_root="$root/build/kafka"
java=${JAVA_HOME:+$JAVA_HOME/bin/}java
start_timeout=${OVREL_KAFKA_START_TIMEOUT:-90}

die() { echo "kafka-broker: $*" >&2; exit 1; }

major_of() { echo "${1%%.*}"; }

check_version() {
  [[ $1 =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || die "not a Kafka version: $1"
  case $(major_of "$1") in
    3 | 4) ;;
    *) die "only Kafka 3.x and 4.x are supported, not $1" ;;
  esac
}

jars_dir() { echo "$jars_root/jars-$1"; }

fetch() {
  local version=$1 dest work logging lock
  check_version "$version"
  dest=$(jars_dir "$version")
  [ -f "$dest/.complete" ] && return 0
  command -v mvn >/dev/null || die "mvn is missing (scripts/install-deps.sh installs it)"
  # One Maven at a time: parallel starts would otherwise write the same local repository together.
  mkdir -p "$jars_root"
  exec {lock}> "$jars_root/.fetch.lock"
  flock "$lock"
  if [ -f "$dest/.complete" ]; then
    exec {lock}>&-
    return 0
  fi
  case $(major_of "$version") in
    3) logging=reload4j ;;
    *) logging=log4j2 ;;
  esac
  work="$jars_root/pom-$version"
  rm -rf "$work" "$dest.tmp"
  mkdir -p "$work"
  sed "s/@KAFKA_VERSION@/$version/g" "$here/kafka/pom.xml.in" > "$work/pom.xml"
  echo "kafka-broker: fetching Kafka $version jars with Maven"
  # Copied into a side directory first so an interrupted fetch never looks complete.
  if ! (cd "$work" && mvn -B -Dstyle.color=never -Dkafka.logging="$logging" dependency:copy-dependencies \
    -DincludeScope=runtime -DoutputDirectory="$dest.tmp") > "$work/mvn.log" 2>&1; then
    tail -n 40 "$work/mvn.log" >&2
    die "Maven could not gather Kafka $version (log: $work/mvn.log)"
  fi
  [ -f "$dest.tmp/kafka_2.13-$version.jar" ] || die "Maven gathered no kafka_2.13-$version.jar"
  rm -rf "$dest"
  mv "$dest.tmp" "$dest"
  touch "$dest/.complete"
  exec {lock}>&-
}

# True when something accepts connections on 127.0.0.1:$1.
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The PID in <dir>/broker.pid when that process is still our broker.
running_pid() {
  local dir=$1 pid
  [ -f "$dir/broker.pid" ] || return 1
  pid=$(cat "$dir/broker.pid")
  [[ $pid =~ ^[0-9]+$ ]] || return 1
  # Guards against a recycled PID: the process must be a broker reading this dir's config.
  tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -qF "kafka.Kafka $dir/server.properties" || return 1
  echo "$pid"
}

stop() {
  local dir pid i
  dir=$(cd "${1:?usage: kafka-broker.sh stop <dir>}" 2>/dev/null && pwd) || return 0
  if pid=$(running_pid "$dir"); then
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 200; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      echo "kafka-broker: broker $pid did not stop within 20 s; killing it" >&2
      kill -KILL "$pid" 2>/dev/null || true
      while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
    fi
  fi
  rm -f "$dir/broker.pid"
}

show_log_tail() {
  echo "kafka-broker: last 60 lines of $1/broker.log:" >&2
  tail -n 60 "$1/broker.log" >&2 || true
}

# Sets cp and jvm, which the caller declares local, for running Kafka <version>.
java_setup() {
  local version=$1 jvm_log
  cp="$(jars_dir "$version")/*"
  case $(major_of "$version") in
    3) jvm_log=(-Dlog4j.configuration="file:$here/kafka/log4j.properties") ;;
    *) jvm_log=(-Dlog4j2.configurationFile="$here/kafka/log4j2.properties") ;;
  esac
  # A small test broker: the C1 compiler and the serial collector start it seconds sooner on two cores.
  jvm=(-Xms256m -Xmx512m -XX:+UseSerialGC -XX:TieredStopAtLevel=1 -Djava.awt.headless=true "${jvm_log[@]}")
}

# Runs the broker configured in <dir> and waits until it serves <plain-port>.
launch() {
  local version=$1 dir=$2 p_plain=$3 cp jvm
  java_setup "$version"
  setsid "$java" "${jvm[@]}" -cp "$cp" kafka.Kafka "$dir/server.properties" \
    > "$dir/broker.log" 2>&1 < /dev/null &
  local pid=$!
  echo "$pid" > "$dir/broker.pid"

  local deadline=$((SECONDS + start_timeout))
  until grep -q "Kafka Server started" "$dir/broker.log" 2>/dev/null && port_open "$p_plain"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "kafka-broker: Kafka $version exited while starting" >&2
      show_log_tail "$dir"
      rm -f "$dir/broker.pid"
      exit 1
    fi
    if ((SECONDS >= deadline)); then
      echo "kafka-broker: Kafka $version was not ready within $start_timeout s" >&2
      show_log_tail "$dir"
      stop "$dir"
      exit 1
    fi
    sleep 0.2
  done
}

# Stops the broker started in <dir> and runs it again with its data, ports
# and credentials: an outage as clients see one.
restart() {
  local dir version plain
  dir=$(cd "${1:?usage: kafka-broker.sh restart <dir>}" 2>/dev/null && pwd) || die "no broker directory: $1"
  [ -f "$dir/env.sh" ] || die "no broker was started in $dir"
  version=$(. "$dir/env.sh" && echo "$OVREL_KAFKA_VERSION")
  plain=$(. "$dir/env.sh" && echo "$OVREL_KAFKA_PLAINTEXT")
  stop "$dir"
  launch "$version" "$dir" "${plain##*:}"
  echo "kafka-broker: Kafka $version running again in $dir (pid $(cat "$dir/broker.pid"))"
}

start() {
  local version=$1 base=$2 dir=$3
  check_version "$version"
  if ! [[ $base =~ ^[0-9]+$ ]] || ((base < 1024 || base + 5 > 65535)); then
    die "bad port base: $base"
  fi
  [ -n "$dir" ] || die "no directory given"
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  [ "$dir" != / ] || die "refusing to use / as the broker directory"

  fetch "$version"
  local began=$SECONDS
  stop "$dir"
  rm -rf "$dir/certs" "$dir/data" "$dir/server.properties" "$dir/format.log" "$dir/broker.log" "$dir/env.sh"

  local p_plain=$base p_sasl=$((base + 1)) p_ssl=$((base + 2)) p_mtls=$((base + 3))
  local p_sasl_ssl=$((base + 4)) p_ctrl=$((base + 5)) p
  for p in $p_plain $p_sasl $p_ssl $p_mtls $p_sasl_ssl $p_ctrl; do
    ! port_open "$p" || die "port $p on 127.0.0.1 is already in use"
  done

  umask 077
  "$here/kafka/make-certs.sh" "$dir/certs"
  local certs="$dir/certs" store_pass
  store_pass=$(cat "$certs/store.pass")

  local plain_user=ovrel-plain scram256_user=ovrel-scram256 scram512_user=ovrel-scram512
  local plain_pass scram256_pass scram512_pass
  plain_pass=$(openssl rand -hex 16)
  scram256_pass=$(openssl rand -hex 16)
  scram512_pass=$(openssl rand -hex 16)

  local jaas_plain="org.apache.kafka.common.security.plain.PlainLoginModule required user_$plain_user=\"$plain_pass\";"
  local jaas_scram="org.apache.kafka.common.security.scram.ScramLoginModule required;"
  local l
  {
    cat <<EOF
process.roles=broker,controller
node.id=1
controller.quorum.voters=1@127.0.0.1:$p_ctrl
controller.listener.names=CONTROLLER
listeners=PLAINTEXT://127.0.0.1:$p_plain,SASL_PLAINTEXT://127.0.0.1:$p_sasl,SSL://127.0.0.1:$p_ssl,MTLS://127.0.0.1:$p_mtls,SASL_SSL://127.0.0.1:$p_sasl_ssl,CONTROLLER://127.0.0.1:$p_ctrl
advertised.listeners=PLAINTEXT://127.0.0.1:$p_plain,SASL_PLAINTEXT://127.0.0.1:$p_sasl,SSL://127.0.0.1:$p_ssl,MTLS://127.0.0.1:$p_mtls,SASL_SSL://127.0.0.1:$p_sasl_ssl
listener.security.protocol.map=PLAINTEXT:PLAINTEXT,SASL_PLAINTEXT:SASL_PLAINTEXT,SSL:SSL,MTLS:SSL,SASL_SSL:SASL_SSL,CONTROLLER:PLAINTEXT
inter.broker.listener.name=PLAINTEXT

log.dirs=$dir/data
num.partitions=1
default.replication.factor=1
offsets.topic.replication.factor=1
offsets.topic.num.partitions=4
transaction.state.log.replication.factor=1
transaction.state.log.min.isr=1
transaction.state.log.num.partitions=4
share.coordinator.state.topic.replication.factor=1
share.coordinator.state.topic.min.isr=1
group.initial.rebalance.delay.ms=0

ssl.keystore.type=PKCS12
ssl.keystore.location=$certs/broker.p12
ssl.keystore.password=$store_pass
ssl.truststore.type=PKCS12
ssl.truststore.location=$certs/truststore.p12
ssl.truststore.password=$store_pass
ssl.client.auth=none
listener.name.mtls.ssl.client.auth=required

sasl.enabled.mechanisms=PLAIN,SCRAM-SHA-256,SCRAM-SHA-512
EOF
    for l in sasl_plaintext sasl_ssl; do
      echo "listener.name.$l.plain.sasl.jaas.config=$jaas_plain"
      echo "listener.name.$l.scram-sha-256.sasl.jaas.config=$jaas_scram"
      echo "listener.name.$l.scram-sha-512.sasl.jaas.config=$jaas_scram"
    done
  } > "$dir/server.properties"

  local cp jvm
  java_setup "$version"

  # A random cluster id in Kafka's Uuid form: 16 bytes, URL-safe base64 without padding.
  # One that begins with "-" would be read as an option by the storage tool.
  local cluster_id=-
  while [ "${cluster_id#-}" != "$cluster_id" ]; do
    cluster_id=$(openssl rand -base64 16 | tr '+/' '-_' | tr -d '=\n')
  done
  # SCRAM credentials are written into the metadata log at format time.
  if ! "$java" "${jvm[@]}" -cp "$cp" kafka.tools.StorageTool format \
    -t "$cluster_id" -c "$dir/server.properties" \
    --add-scram "SCRAM-SHA-256=[name=$scram256_user,password=$scram256_pass]" \
    --add-scram "SCRAM-SHA-512=[name=$scram512_user,password=$scram512_pass]" \
    > "$dir/format.log" 2>&1; then
    echo "kafka-broker: formatting the storage failed:" >&2
    tail -n 60 "$dir/format.log" >&2
    exit 1
  fi

  launch "$version" "$dir" "$p_plain"

  cat > "$dir/env.sh" <<EOF
# Written by scripts/kafka-broker.sh for the broker in this directory.
export OVREL_KAFKA_VERSION='$version'
export OVREL_KAFKA_PLAINTEXT='127.0.0.1:$p_plain'
export OVREL_KAFKA_SASL_PLAINTEXT='127.0.0.1:$p_sasl'
export OVREL_KAFKA_SSL='127.0.0.1:$p_ssl'
export OVREL_KAFKA_MTLS='127.0.0.1:$p_mtls'
export OVREL_KAFKA_SASL_SSL='127.0.0.1:$p_sasl_ssl'
export OVREL_KAFKA_CA_PATH='$certs/ca.pem'
export OVREL_KAFKA_CLIENT_CERT_PATH='$certs/client.pem'
export OVREL_KAFKA_CLIENT_KEY_PATH='$certs/client.key'
export OVREL_KAFKA_CLIENT_KEY_ENC_PATH='$certs/client-enc.key'
export OVREL_KAFKA_CLIENT_KEY_PASSWORD='$(cat "$certs/client-key.pass")'
export OVREL_KAFKA_PLAIN_USER='$plain_user'
export OVREL_KAFKA_PLAIN_PASSWORD='$plain_pass'
export OVREL_KAFKA_SCRAM256_USER='$scram256_user'
export OVREL_KAFKA_SCRAM256_PASSWORD='$scram256_pass'
export OVREL_KAFKA_SCRAM512_USER='$scram512_user'
export OVREL_KAFKA_SCRAM512_PASSWORD='$scram512_pass'
export OVREL_KAFKA_CLUSTER_ID='$cluster_id'
EOF
  echo "kafka-broker: Kafka $version ready on 127.0.0.1:$p_plain-$p_sasl_ssl in $((SECONDS - began)) s (pid $(cat "$dir/broker.pid")); source $dir/env.sh"
}

case ${1:-} in
  fetch)
    shift
    [ $# -ge 1 ] || die "usage: kafka-broker.sh fetch <version>..."
    for v in "$@"; do fetch "$v"; done
    ;;
  start)
    [ $# -eq 4 ] || die "usage: kafka-broker.sh start <version> <port-base> <dir>"
    start "$2" "$3" "$4"
    ;;
  stop)
    [ $# -eq 2 ] || die "usage: kafka-broker.sh stop <dir>"
    stop "$2"
    ;;
  restart)
    [ $# -eq 2 ] || die "usage: kafka-broker.sh restart <dir>"
    restart "$2"
    ;;
  *)
    die "usage: kafka-broker.sh fetch <version>... | start <version> <port-base> <dir> | stop <dir> | restart <dir>"
    ;;
esac
