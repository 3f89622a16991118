#!/usr/bin/env bash
# Runs a three-node KRaft Apache Kafka cluster for the integration tests, on loopback only:
# each node is broker and controller, node 1 in rack-a, 2 in rack-b, 3 in rack-c.
#
#   kafka-cluster.sh fetch <version>...                 gather the broker's and the tools' jars
#   kafka-cluster.sh start <version> <port-base> <dir>  fresh cluster in <dir>, writes <dir>/env.sh
#   kafka-cluster.sh stop <dir>                         stop every node
#   kafka-cluster.sh kill <dir> <node>                  SIGKILL one node; returns when it is gone
#   kafka-cluster.sh restart-node <dir> <node>          run a killed node again with its data
#   kafka-cluster.sh move-coordinator <dir> <group>     move the group's coordinator to another
#                                                       node; prints the new coordinator's id
#   kafka-cluster.sh tool <dir> <class-or-script> args  run a Kafka tool with the cluster's jars
#
# Ports from <port-base>: +0, +1, +2 PLAINTEXT of nodes 1, 2, 3; +10, +11, +12 their controllers.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
me=kafka-cluster
# Nine of these may run beside two single brokers on a two-core machine.
heap_min=96m
heap_max=384m
start_timeout=${OVREL_KAFKA_START_TIMEOUT:-180}
# shellcheck source=kafka/lib.sh
. "$here/kafka/lib.sh"

nodes=(1 2 3)
racks=(rack-a rack-b rack-c)

cluster_dir() { # dir
  local dir
  dir=$(cd "$1" 2>/dev/null && pwd) || die "no cluster directory: $1"
  [ -f "$dir/env.sh" ] || die "no cluster was started in $dir"
  echo "$dir"
}

# Reads one variable of the cluster's env.sh.
cluster_var() { (. "$1/env.sh" && eval "echo \"\$$2\""); }

check_node() { [[ $1 =~ ^[123]$ ]] || die "no such node: $1 (nodes are 1, 2 and 3)"; }

node_port() { # dir node
  local address
  address=$(cluster_var "$1" "OVREL_CLUSTER_NODE$2")
  echo "${address##*:}"
}

stop() {
  local dir n pids=()
  dir=$(cd "$1" 2>/dev/null && pwd) || return 0
  for n in "${nodes[@]}"; do
    [ -d "$dir/node-$n" ] || continue
    stop_broker "$dir/node-$n" &
    pids+=($!)
  done
  for n in "${pids[@]}"; do wait "$n" || true; done
}

start() {
  local version=$1 base=$2 dir=$3
  prepare_start "$version" "$base" 12 "$dir"

  fetch "$version"
  fetch "$version" tools
  local began=$SECONDS n i
  stop "$dir"
  rm -rf "$dir"/node-* "$dir/env.sh"

  local plain=() ctrl=() voters=
  for i in 0 1 2; do
    plain+=($((base + i)))
    ctrl+=($((base + 10 + i)))
    voters+="${voters:+,}$((i + 1))@127.0.0.1:${ctrl[$i]}"
  done
  check_ports_free "${plain[@]}" "${ctrl[@]}"

  umask 077
  local cluster_id
  cluster_id=$(new_cluster_id)
  for i in 0 1 2; do
    n=${nodes[$i]}
    mkdir -p "$dir/node-$n"
    cat > "$dir/node-$n/server.properties" <<PROPS
process.roles=broker,controller
node.id=$n
broker.rack=${racks[$i]}
controller.quorum.voters=$voters
controller.listener.names=CONTROLLER
listeners=PLAINTEXT://127.0.0.1:${plain[$i]},CONTROLLER://127.0.0.1:${ctrl[$i]}
advertised.listeners=PLAINTEXT://127.0.0.1:${plain[$i]}
listener.security.protocol.map=PLAINTEXT:PLAINTEXT,CONTROLLER:PLAINTEXT
inter.broker.listener.name=PLAINTEXT

log.dirs=$dir/node-$n/data
num.partitions=1
default.replication.factor=3
min.insync.replicas=1
offsets.topic.replication.factor=3
offsets.topic.num.partitions=3
transaction.state.log.replication.factor=3
transaction.state.log.min.isr=1
transaction.state.log.num.partitions=3
share.coordinator.state.topic.replication.factor=3
share.coordinator.state.topic.min.isr=1
group.initial.rebalance.delay.ms=0

# An outage shows within seconds: the controller fences a silent node after 4 s,
# a replica that stops fetching leaves the in-sync set after 5 s, and clients
# may ask for short group sessions.
broker.heartbeat.interval.ms=1000
broker.session.timeout.ms=4000
replica.lag.time.max.ms=5000
group.min.session.timeout.ms=1000
group.consumer.min.session.timeout.ms=1000
group.consumer.heartbeat.interval.ms=1000
group.consumer.min.heartbeat.interval.ms=1000
# Leaders stay where a test put them.
auto.leader.rebalance.enable=false
PROPS
  done

  local pids=() failed=0
  for n in "${nodes[@]}"; do
    format_storage "$version" "$dir/node-$n" "$cluster_id" &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do wait "${pids[$i]}" || failed=1; done
  ((failed == 0)) || exit 1

  # A node serves only once a quorum of controllers runs: all start together.
  for n in "${nodes[@]}"; do spawn_broker "$version" "$dir/node-$n"; done
  pids=()
  for i in 0 1 2; do
    await_broker "$version" "$dir/node-${nodes[$i]}" "${plain[$i]}" &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do wait "${pids[$i]}" || failed=1; done
  if ((failed != 0)); then
    stop "$dir"
    exit 1
  fi

  cat > "$dir/env.sh" <<ENV
# Written by scripts/kafka-cluster.sh for the cluster in this directory.
export OVREL_CLUSTER_VERSION='$version'
export OVREL_CLUSTER_BOOTSTRAP='127.0.0.1:${plain[0]},127.0.0.1:${plain[1]},127.0.0.1:${plain[2]}'
export OVREL_CLUSTER_NODE1='127.0.0.1:${plain[0]}'
export OVREL_CLUSTER_NODE2='127.0.0.1:${plain[1]}'
export OVREL_CLUSTER_NODE3='127.0.0.1:${plain[2]}'
export OVREL_CLUSTER_DIR='$dir'
export OVREL_CLUSTER_SCRIPT='$here/kafka-cluster.sh'
export OVREL_CLUSTER_ID='$cluster_id'
ENV
  echo "kafka-cluster: Kafka $version cluster ready on 127.0.0.1:${plain[0]}-${plain[2]} in $((SECONDS - began)) s; source $dir/env.sh"
}

kill_node() { # dir node
  local dir node=$2 pid
  dir=$(cluster_dir "$1")
  check_node "$node"
  pid=$(running_pid "$dir/node-$node") || die "node $node is not running"
  kill -KILL "$pid" 2>/dev/null || true
  # The node is gone once its process is (a zombie's command line is empty) and its port is closed.
  while running_pid "$dir/node-$node" >/dev/null || port_open "$(node_port "$dir" "$node")"; do sleep 0.05; done
  echo "kafka-cluster: node $node killed"
}

restart_node() { # dir node
  local dir node=$2 version started
  dir=$(cluster_dir "$1")
  check_node "$node"
  ! running_pid "$dir/node-$node" >/dev/null || die "node $node is running"
  version=$(cluster_var "$dir" OVREL_CLUSTER_VERSION)
  started=$(grep -c "Kafka Server started" "$dir/node-$node/broker.log" || true)
  spawn_broker "$version" "$dir/node-$node" append
  await_broker "$version" "$dir/node-$node" "$(node_port "$dir" "$node")" $((started + 1)) || exit 1
  await_listed "$dir" "$node"
  echo "kafka-cluster: node $node running again"
}

# A node that serves again registers with the controller, and the other nodes
# learn of it, a while later (seconds on a busy machine): until every running
# node's metadata lists it, a client may not find it.
await_listed() { # dir node
  local dir=$1 node=$2 n deadline=$((SECONDS + start_timeout))
  for n in 1 2 3; do
    running_pid "$dir/node-$n" >/dev/null || continue
    until kcat -b "127.0.0.1:$(node_port "$dir" "$n")" -L -m 5 2>/dev/null | grep -q "^  broker $node at "; do
      ((SECONDS < deadline)) || die "node $n does not list node $node within $start_timeout s"
      sleep 0.2
    done
  done
}

# The __consumer_offsets partition that holds the group: Java's String.hashCode
# over the name's UTF-16 units, made non-negative as Kafka does, modulo the count.
offsets_partition() { # group count
  local h=0 unit
  for unit in $(printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tu2 --endian=little); do
    h=$(((31 * h + unit) & 0xFFFFFFFF))
  done
  ((h < 0x80000000)) || h=$((h - 0x100000000))
  if ((h == -0x80000000)); then h=0; elif ((h < 0)); then h=$((-h)); fi
  echo $((h % $2))
}

move_coordinator() { # dir group
  local dir group=$2 version bootstrap count partition line leader replicas isr target= n
  dir=$(cluster_dir "$1")
  [ -n "$group" ] || die "no group given"
  version=$(cluster_var "$dir" OVREL_CLUSTER_VERSION)
  bootstrap=$(cluster_var "$dir" OVREL_CLUSTER_BOOTSTRAP)
  count=$(sed -n 's/^offsets.topic.num.partitions=//p' "$dir/node-1/server.properties")
  partition=$(offsets_partition "$group" "$count")

  describe() {
    run_tool "$version" kafka-topics --bootstrap-server "$bootstrap" --describe --topic __consumer_offsets \
      | awk -v p="$partition" '{ for (i = 1; i < NF; i++) if ($i == "Partition:" && $(i + 1) == p) { print; exit } }'
  }
  field() { awk -v k="$1:" '{ for (i = 1; i < NF; i++) if ($i == k) print $(i + 1) }' <<< "$line"; }

  line=$(describe) || true
  [ -n "$line" ] || die "__consumer_offsets has no partition $partition yet (has any group committed?)"
  leader=$(field Leader)
  replicas=$(field Replicas)
  isr=$(field Isr)
  # The first in-sync replica other than the leader whose node runs.
  for n in ${isr//,/ }; do
    if [ "$n" != "$leader" ] && running_pid "$dir/node-$n" >/dev/null; then
      target=$n
      break
    fi
  done
  [ -n "$target" ] || die "partition $partition of __consumer_offsets (leader $leader, in sync $isr) has no other live in-sync replica"

  # The same replicas with the target first makes it the preferred leader; the election then moves leadership.
  local order=$target plan
  for n in ${replicas//,/ }; do [ "$n" = "$target" ] || order+=",$n"; done
  plan=$(mktemp "${TMPDIR:-/tmp}/ovrel-reassign.XXXXXX.json")
  printf '{"version":1,"partitions":[{"topic":"__consumer_offsets","partition":%s,"replicas":[%s]}]}\n' \
    "$partition" "$order" > "$plan"
  if ! run_tool "$version" kafka-reassign-partitions --bootstrap-server "$bootstrap" \
    --reassignment-json-file "$plan" --execute > "$dir/move-coordinator.log" 2>&1; then
    rm -f "$plan"
    cat "$dir/move-coordinator.log" >&2
    die "the reassignment of __consumer_offsets-$partition failed"
  fi
  rm -f "$plan"

  local i
  for ((i = 0; i < 20; i++)); do
    run_tool "$version" kafka-leader-election --bootstrap-server "$bootstrap" --election-type preferred \
      --topic __consumer_offsets --partition "$partition" >> "$dir/move-coordinator.log" 2>&1 || true
    line=$(describe) || true
    if [ "$(field Leader)" = "$target" ]; then
      echo "$target"
      return 0
    fi
    sleep 0.5
  done
  cat "$dir/move-coordinator.log" >&2
  die "node $target did not become the leader of __consumer_offsets-$partition (now: $line)"
}

case ${1:-} in
  fetch)
    shift
    [ $# -ge 1 ] || die "usage: kafka-cluster.sh fetch <version>..."
    for v in "$@"; do fetch "$v" && fetch "$v" tools; done
    ;;
  start)
    [ $# -eq 4 ] || die "usage: kafka-cluster.sh start <version> <port-base> <dir>"
    start "$2" "$3" "$4"
    ;;
  stop)
    [ $# -eq 2 ] || die "usage: kafka-cluster.sh stop <dir>"
    stop "$2"
    ;;
  kill)
    [ $# -eq 3 ] || die "usage: kafka-cluster.sh kill <dir> <node>"
    kill_node "$2" "$3"
    ;;
  restart-node)
    [ $# -eq 3 ] || die "usage: kafka-cluster.sh restart-node <dir> <node>"
    restart_node "$2" "$3"
    ;;
  move-coordinator)
    [ $# -eq 3 ] || die "usage: kafka-cluster.sh move-coordinator <dir> <group>"
    move_coordinator "$2" "$3"
    ;;
  tool)
    [ $# -ge 3 ] || die "usage: kafka-cluster.sh tool <dir> <class-or-script-name> args..."
    dir=$(cluster_dir "$2")
    run_tool "$(cluster_var "$dir" OVREL_CLUSTER_VERSION)" "$3" "${@:4}"
    ;;
  *)
    die "usage: kafka-cluster.sh fetch <version>... | start <version> <port-base> <dir> | stop <dir> | kill <dir> <node> | restart-node <dir> <node> | move-coordinator <dir> <group> | tool <dir> <class-or-script-name> args..."
    ;;
esac
