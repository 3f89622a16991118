# Shell functions shared by kafka-broker.sh and kafka-cluster.sh; sourced, not run.
# The caller sets `here` (its scripts directory) and `me` (the name its messages carry).

root=$(cd "$here/.." && pwd)
jars_root="$root/build/kafka"
java=${JAVA_HOME:+$JAVA_HOME/bin/}java
start_timeout=${OVREL_KAFKA_START_TIMEOUT:-${start_timeout:-90}}
# The broker's heap; a cluster's nodes take less each.
heap_min=${heap_min:-256m}
heap_max=${heap_max:-512m}

die() { echo "$me: $*" >&2; exit 1; }

major_of() { echo "${1%%.*}"; }

check_version() {
  [[ $1 =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || die "not a Kafka version: $1"
  case $(major_of "$1") in
    3 | 4) ;;
    *) die "only Kafka 3.x and 4.x are supported, not $1" ;;
  esac
}

check_port_base() { # base span
  if ! [[ $1 =~ ^[0-9]+$ ]] || ((${#1} > 5 || $1 < 1024 || $1 + $2 > 65535)); then
    die "bad port base: $1"
  fi
}

# Checks a start's arguments and makes its directory; sets the caller's dir to
# that directory's absolute path.
prepare_start() { # version port-base span dir
  check_version "$1"
  check_port_base "$2" "$3"
  [ -n "$4" ] || die "no directory given"
  mkdir -p "$4"
  dir=$(cd "$4" && pwd)
  [ "$dir" != / ] || die "refusing to use / as the broker directory"
}

# The settings every single-node test broker shares: its log directory,
# replication of one, and the TLS stores of <certs>.
single_node_properties() { # dir certs store-pass
  cat <<EOF
log.dirs=$1/data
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
ssl.keystore.location=$2/broker.p12
ssl.keystore.password=$3
ssl.truststore.type=PKCS12
ssl.truststore.location=$2/truststore.p12
ssl.truststore.password=$3
ssl.client.auth=none
EOF
}

# The broker's jars, or with "tools" the jars of Kafka's command-line tools as well.
jars_dir() { echo "$jars_root/jars-${2:+$2-}$1"; }

fetch() { # version [tools]
  local version=$1 set=${2:-} dest work logging lock tools_dependency=
  check_version "$version"
  dest=$(jars_dir "$version" "$set")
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
  if [ "$set" = tools ]; then
    # Kafka Connect comes along with the tools but no tool the tests run needs it.
    tools_dependency="<dependency><groupId>org.apache.kafka</groupId><artifactId>kafka-tools</artifactId><version>$version</version><exclusions><exclusion><groupId>org.apache.kafka</groupId><artifactId>connect-runtime</artifactId></exclusion></exclusions></dependency>"
  fi
  work="$jars_root/pom-${set:+$set-}$version"
  rm -rf "$work" "$dest.tmp"
  mkdir -p "$work"
  sed -e "s/@KAFKA_VERSION@/$version/g" -e "s#<!-- @TOOLS@ -->#$tools_dependency#" \
    "$here/kafka/pom.xml.in" > "$work/pom.xml"
  echo "$me: fetching Kafka $version ${set:+$set }jars with Maven"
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

check_ports_free() {
  local p
  for p in "$@"; do
    ! port_open "$p" || die "port $p on 127.0.0.1 is already in use"
  done
}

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

# Stops the broker of <dir> (an absolute path), killing it after 20 s.
stop_broker() {
  local dir=$1 pid i
  if pid=$(running_pid "$dir"); then
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 200; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      echo "$me: broker $pid did not stop within 20 s; killing it" >&2
      kill -KILL "$pid" 2>/dev/null || true
      while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
    fi
  fi
  rm -f "$dir/broker.pid"
}

show_log_tail() {
  echo "$me: last 60 lines of $1/broker.log:" >&2
  tail -n 60 "$1/broker.log" >&2 || true
}

# Sets cp and jvm, which the caller declares local, for running Kafka <version>
# (its broker, or with "tools" its command-line tools).
java_setup() {
  local version=$1 set=${2:-} jvm_log
  cp="$(jars_dir "$version" "$set")/*"
  case $(major_of "$version")-$set in
    3-) jvm_log=(-Dlog4j.configuration="file:$here/kafka/log4j.properties") ;;
    3-tools) jvm_log=(-Dlog4j.configuration="file:$here/kafka/tools-log4j.properties") ;;
    *-tools) jvm_log=(-Dlog4j2.configurationFile="$here/kafka/tools-log4j2.properties") ;;
    *) jvm_log=(-Dlog4j2.configurationFile="$here/kafka/log4j2.properties") ;;
  esac
  # A small test broker: the C1 compiler and the serial collector start it seconds sooner on two cores.
  if [ "$set" = tools ]; then
    jvm=(-Xms32m -Xmx256m)
  else
    jvm=("-Xms$heap_min" "-Xmx$heap_max")
  fi
  jvm+=(-XX:+UseSerialGC -XX:TieredStopAtLevel=1 -Djava.awt.headless=true "${jvm_log[@]}")
}

# Starts the broker configured in <dir> in a session of its own; its log goes to
# <dir>/broker.log (appended to with "append", as after a restart).
spawn_broker() { # version dir [append]
  local version=$1 dir=$2 cp jvm
  java_setup "$version"
  [ "${3:-}" = append ] || : > "$dir/broker.log"
  setsid "$java" "${jvm[@]}" -cp "$cp" kafka.Kafka "$dir/server.properties" \
    >> "$dir/broker.log" 2>&1 < /dev/null &
  echo "$!" > "$dir/broker.pid"
}

# Waits until the broker spawned in <dir> serves <plain-port>; "started" counts
# the lines of that message the log must hold (one more after each restart).
# Fails, showing the log, when it exits or times out.
await_broker() { # version dir plain-port [started]
  local version=$1 dir=$2 p_plain=$3 want=${4:-1} pid
  pid=$(cat "$dir/broker.pid")
  local deadline=$((SECONDS + start_timeout))
  until (($(grep -c "Kafka Server started" "$dir/broker.log" 2>/dev/null) >= want)) && port_open "$p_plain"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "$me: Kafka $version exited while starting in $dir" >&2
      show_log_tail "$dir"
      rm -f "$dir/broker.pid"
      return 1
    fi
    if ((SECONDS >= deadline)); then
      echo "$me: Kafka $version was not ready within $start_timeout s in $dir" >&2
      show_log_tail "$dir"
      stop_broker "$dir"
      return 1
    fi
    sleep 0.2
  done
}

# A random cluster id in Kafka's Uuid form: 16 bytes, URL-safe base64 without padding.
# One that begins with "-" would be read as an option by the storage tool.
new_cluster_id() {
  local id=-
  while [ "${id#-}" != "$id" ]; do
    id=$(openssl rand -base64 16 | tr '+/' '-_' | tr -d '=\n')
  done
  echo "$id"
}

# Formats <dir>'s storage; further arguments go to the storage tool (SCRAM users).
format_storage() { # version dir cluster-id [args...]
  local version=$1 dir=$2 cluster_id=$3 cp jvm
  shift 3
  java_setup "$version"
  if ! "$java" "${jvm[@]}" -cp "$cp" kafka.tools.StorageTool format \
    -t "$cluster_id" -c "$dir/server.properties" "$@" > "$dir/format.log" 2>&1; then
    echo "$me: formatting the storage in $dir failed:" >&2
    tail -n 60 "$dir/format.log" >&2
    return 1
  fi
}

# The class behind a tool's script name; a class name is answered as given.
# kafka.admin.ConsumerGroupCommand, gone since 3.8, stands for its successor.
tool_class() { # version name
  local major name=${2%.sh}
  major=$(major_of "$1")
  case $name in
    kafka-consumer-groups | kafka.admin.ConsumerGroupCommand) echo org.apache.kafka.tools.consumer.group.ConsumerGroupCommand ;;
    kafka-topics) echo org.apache.kafka.tools.TopicCommand ;;
    kafka-reassign-partitions) echo org.apache.kafka.tools.reassign.ReassignPartitionsCommand ;;
    kafka-leader-election) echo org.apache.kafka.tools.LeaderElectionCommand ;;
    kafka-configs) if ((major >= 4)); then echo org.apache.kafka.tools.ConfigCommand; else echo kafka.admin.ConfigCommand; fi ;;
    kafka-acls) if ((major >= 4)); then echo org.apache.kafka.tools.AclCommand; else echo kafka.admin.AclCommand; fi ;;
    kafka-console-producer) if ((major >= 4)); then echo org.apache.kafka.tools.ConsoleProducer; else echo kafka.tools.ConsoleProducer; fi ;;
    kafka-console-consumer) echo org.apache.kafka.tools.consumer.ConsoleConsumer ;;
    kafka-get-offsets) echo org.apache.kafka.tools.GetOffsetShell ;;
    kafka-metadata-quorum) echo org.apache.kafka.tools.MetadataQuorumCommand ;;
    kafka-features) echo org.apache.kafka.tools.FeatureCommand ;;
    *.*) echo "$name" ;;
    *) die "unknown Kafka tool: $2" ;;
  esac
}

# Runs one of Kafka <version>'s tools, fetching them first.
run_tool() { # version name args...
  local version=$1 class cp jvm
  class=$(tool_class "$version" "$2")
  shift 2
  fetch "$version" tools >&2
  java_setup "$version" tools
  "$java" "${jvm[@]}" -cp "$cp" "$class" "$@"
}
