#!/usr/bin/env bash
# Runs a single-node KRaft Apache Kafka broker for the integration tests, on loopback only.
#
#   kafka-broker.sh fetch <version>...                 gather the broker's jars with Maven
#   kafka-broker.sh start <version> <port-base> <dir>  fresh broker in <dir>, writes <dir>/env.sh
#   kafka-broker.sh start-acl <version> <port-base> <dir>
#                                                      fresh broker with ACLs and users of partial rights
#   kafka-broker.sh stop <dir>                         stop the broker started in <dir>
#   kafka-broker.sh restart <dir>                      stop it and run it again with its data
#
# Ports from <port-base>: +0 PLAINTEXT, +1 SASL_PLAINTEXT (PLAIN, SCRAM-SHA-256/512),
# +2 SSL, +3 SSL with client certificates required, +4 SASL_SSL, +5 KRaft controller.
# The broker with ACLs: +0 SASL_PLAINTEXT, +1 SASL_SSL (both SCRAM-SHA-512), +5 controller.
# Jars go to build/kafka/jars-<version>; set MAVEN_OPTS=-Dmaven.repo.local=... for another Maven cache.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
me=kafka-broker
# shellcheck source=kafka/lib.sh
. "$here/kafka/lib.sh"

stop() {
  local dir
  dir=$(cd "${1:?usage: kafka-broker.sh stop <dir>}" 2>/dev/null && pwd) || return 0
  stop_broker "$dir"
}

# Runs the broker configured in <dir> and waits until it serves <plain-port>.
launch() {
  spawn_broker "$1" "$2"
  await_broker "$1" "$2" "$3" || exit 1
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
  prepare_start "$version" "$base" 5 "$dir"

  fetch "$version"
  local began=$SECONDS
  stop "$dir"
  rm -rf "$dir/certs" "$dir/data" "$dir/server.properties" "$dir/format.log" "$dir/broker.log" "$dir/env.sh"

  local p_plain=$base p_sasl=$((base + 1)) p_ssl=$((base + 2)) p_mtls=$((base + 3))
  local p_sasl_ssl=$((base + 4)) p_ctrl=$((base + 5))
  check_ports_free $p_plain $p_sasl $p_ssl $p_mtls $p_sasl_ssl $p_ctrl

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
listener.name.mtls.ssl.client.auth=required
sasl.enabled.mechanisms=PLAIN,SCRAM-SHA-256,SCRAM-SHA-512
EOF
    single_node_properties "$dir" "$certs" "$store_pass"
    for l in sasl_plaintext sasl_ssl; do
      echo "listener.name.$l.plain.sasl.jaas.config=$jaas_plain"
      echo "listener.name.$l.scram-sha-256.sasl.jaas.config=$jaas_scram"
      echo "listener.name.$l.scram-sha-512.sasl.jaas.config=$jaas_scram"
    done
  } > "$dir/server.properties"

  local cluster_id
  cluster_id=$(new_cluster_id)
  # SCRAM credentials are written into the metadata log at format time.
  format_storage "$version" "$dir" "$cluster_id" \
    --add-scram "SCRAM-SHA-256=[name=$scram256_user,password=$scram256_pass]" \
    --add-scram "SCRAM-SHA-512=[name=$scram512_user,password=$scram512_pass]" || exit 1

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

# A broker whose authorizer refuses what no ACL allows, with SCRAM-SHA-512 users:
# admin (super user), reader (Describe and Read on topics and groups named team-a.*),
# writer (reader's rights, and Write and Create on team-a.* topics) and viewer
# (Describe on every topic, group and the cluster, nothing else). Topics team-a.orders
# (3 partitions, 50 messages) and team-b.payments (2 partitions, 20 messages); groups
# with committed offsets team-a.billing, team-b.audit and team-a.mixed (both topics).
start_acl() {
  local version=$1 base=$2 dir=$3
  prepare_start "$version" "$base" 5 "$dir"
  command -v kcat >/dev/null || die "kcat is missing (scripts/install-deps.sh installs it)"

  fetch "$version"
  fetch "$version" tools
  local began=$SECONDS
  stop "$dir"
  rm -rf "$dir/certs" "$dir/data" "$dir/server.properties" "$dir/format.log" "$dir/broker.log" \
    "$dir/env.sh" "$dir/admin.properties" "$dir/setup.log"

  local p_sasl=$base p_sasl_ssl=$((base + 1)) p_ctrl=$((base + 5))
  check_ports_free $p_sasl $p_sasl_ssl $p_ctrl

  umask 077
  "$here/kafka/make-certs.sh" "$dir/certs"
  local certs="$dir/certs" store_pass
  store_pass=$(cat "$certs/store.pass")
  local user scram=()
  local -A pass
  for user in admin reader writer viewer; do
    pass[$user]=$(openssl rand -hex 16)
    scram+=(--add-scram "SCRAM-SHA-512=[name=$user,password=${pass[$user]}]")
  done

  local jaas="org.apache.kafka.common.security.scram.ScramLoginModule required"
  # The controller listener is plain and on loopback only: the broker's own calls
  # to its controller come as ANONYMOUS, which the authorizer must let through.
  cat > "$dir/server.properties" <<EOF
process.roles=broker,controller
node.id=1
controller.quorum.voters=1@127.0.0.1:$p_ctrl
controller.listener.names=CONTROLLER
listeners=SASL_PLAINTEXT://127.0.0.1:$p_sasl,SASL_SSL://127.0.0.1:$p_sasl_ssl,CONTROLLER://127.0.0.1:$p_ctrl
advertised.listeners=SASL_PLAINTEXT://127.0.0.1:$p_sasl,SASL_SSL://127.0.0.1:$p_sasl_ssl
listener.security.protocol.map=SASL_PLAINTEXT:SASL_PLAINTEXT,SASL_SSL:SASL_SSL,CONTROLLER:PLAINTEXT
inter.broker.listener.name=SASL_PLAINTEXT
sasl.mechanism.inter.broker.protocol=SCRAM-SHA-512
sasl.enabled.mechanisms=SCRAM-SHA-512
listener.name.sasl_plaintext.scram-sha-512.sasl.jaas.config=$jaas username="admin" password="${pass[admin]}";
listener.name.sasl_ssl.scram-sha-512.sasl.jaas.config=$jaas;

authorizer.class.name=org.apache.kafka.metadata.authorizer.StandardAuthorizer
allow.everyone.if.no.acl.found=false
super.users=User:admin;User:ANONYMOUS
EOF
  single_node_properties "$dir" "$certs" "$store_pass" >> "$dir/server.properties"
  cat > "$dir/admin.properties" <<EOF
security.protocol=SASL_PLAINTEXT
sasl.mechanism=SCRAM-SHA-512
sasl.jaas.config=$jaas username="admin" password="${pass[admin]}";
EOF

  format_storage "$version" "$dir" "$(new_cluster_id)" "${scram[@]}" || exit 1
  launch "$version" "$dir" "$p_sasl"

  local admin=(--bootstrap-server "127.0.0.1:$p_sasl" --command-config "$dir/admin.properties")
  # Kafka's tools, a few at a time; the log keeps what they said.
  local pids=()
  in_background() {
    run_tool "$version" "$@" >> "$dir/setup.log" 2>&1 &
    pids+=($!)
  }
  await_all() {
    local pid failed=0
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
    pids=()
    if ((failed != 0)); then
      tail -n 60 "$dir/setup.log" >&2
      stop "$dir"
      die "setting up the broker with ACLs failed: $1"
    fi
  }
  in_background kafka-topics "${admin[@]}" --create --topic team-a.orders --partitions 3 --replication-factor 1
  in_background kafka-topics "${admin[@]}" --create --topic team-b.payments --partitions 2 --replication-factor 1
  in_background kafka-acls "${admin[@]}" --add --allow-principal User:reader --allow-principal User:writer \
    --operation Describe --operation Read --topic team-a. --group team-a. --resource-pattern-type prefixed
  in_background kafka-acls "${admin[@]}" --add --allow-principal User:writer \
    --operation Write --operation Create --topic team-a. --resource-pattern-type prefixed
  in_background kafka-acls "${admin[@]}" --add --allow-principal User:viewer \
    --operation Describe --topic '*' --group '*' --cluster
  await_all "topics and ACLs"

  # Keyed messages spread evenly: orders 17, 17 and 16, payments 10 and 10.
  local kcat_admin=(-b "127.0.0.1:$p_sasl" -X security.protocol=SASL_PLAINTEXT -X sasl.mechanism=SCRAM-SHA-512
    -X sasl.username=admin -X "sasl.password=${pass[admin]}") i
  for i in 0 1 2; do
    seq 0 49 | awk -v p="$i" '$1 % 3 == p { printf "order-%d\t{\"orderId\":%d,\"amount\":%d}\n", $1, $1, $1 * 3 + 1 }' \
      | kcat "${kcat_admin[@]}" -P -t team-a.orders -p "$i" -K $'\t' >> "$dir/setup.log" 2>&1 \
      || { stop "$dir"; die "could not write the messages of team-a.orders"; }
  done
  for i in 0 1; do
    seq 0 19 | awk -v p="$i" '$1 % 2 == p { printf "payment-%d\t{\"paymentId\":%d}\n", $1, $1 }' \
      | kcat "${kcat_admin[@]}" -P -t team-b.payments -p "$i" -K $'\t' >> "$dir/setup.log" 2>&1 \
      || { stop "$dir"; die "could not write the messages of team-b.payments"; }
  done

  # The tool can time out while the broker creates its offsets topic and still
  # exit 0: each group's offsets are read back, and set again until they hold.
  commit_group() { # group offset partitions topic...
    local group=$1 offset=$2 partitions=$3 topic held attempt
    shift 3
    local topics=()
    for topic in "$@"; do topics+=(--topic "$topic"); done
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
      run_tool "$version" kafka-consumer-groups "${admin[@]}" --reset-offsets --execute \
        --group "$group" "${topics[@]}" --to-offset "$offset" >> "$dir/setup.log" 2>&1 || true
      held=$(run_tool "$version" kafka-consumer-groups "${admin[@]}" --describe --group "$group" 2>> "$dir/setup.log" \
        | awk -v g="$group" -v o="$offset" '$1 == g && $4 == o { n++ } END { print n + 0 }')
      [ "$held" -eq "$partitions" ] && return 0
      echo "attempt $attempt: $held of $partitions partitions of $group committed at $offset" >> "$dir/setup.log"
      sleep 2
    done
    return 1
  }
  commit_group team-a.billing 5 3 team-a.orders & pids+=($!)
  commit_group team-b.audit 3 2 team-b.payments & pids+=($!)
  commit_group team-a.mixed 2 5 team-a.orders team-b.payments & pids+=($!)
  await_all "committed offsets"

  cat > "$dir/env.sh" <<EOF
# Written by scripts/kafka-broker.sh for the broker with ACLs in this directory.
export OVREL_ACL_VERSION='$version'
export OVREL_ACL_SASL='127.0.0.1:$p_sasl'
export OVREL_ACL_SASL_SSL='127.0.0.1:$p_sasl_ssl'
export OVREL_ACL_CA='$certs/ca.pem'
export OVREL_ACL_ADMIN_USER='admin'
export OVREL_ACL_ADMIN_PASSWORD='${pass[admin]}'
export OVREL_ACL_READER_USER='reader'
export OVREL_ACL_READER_PASSWORD='${pass[reader]}'
export OVREL_ACL_WRITER_USER='writer'
export OVREL_ACL_WRITER_PASSWORD='${pass[writer]}'
export OVREL_ACL_VIEWER_USER='viewer'
export OVREL_ACL_VIEWER_PASSWORD='${pass[viewer]}'
export OVREL_ACL_DIR='$dir'
EOF
  echo "kafka-broker: Kafka $version with ACLs ready on 127.0.0.1:$p_sasl-$p_sasl_ssl in $((SECONDS - began)) s (pid $(cat "$dir/broker.pid")); source $dir/env.sh"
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
  start-acl)
    [ $# -eq 4 ] || die "usage: kafka-broker.sh start-acl <version> <port-base> <dir>"
    start_acl "$2" "$3" "$4"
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
    die "usage: kafka-broker.sh fetch <version>... | start <version> <port-base> <dir> | start-acl <version> <port-base> <dir> | stop <dir> | restart <dir>"
    ;;
esac
