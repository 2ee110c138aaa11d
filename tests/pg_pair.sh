#!/usr/bin/env bash
# A primary and a streaming standby for the switch-over test.
#   pg_pair.sh start DIR SCHEMA.sql DB   primary: initdb, start, roles, database
#                                        DB loaded with the schema as on a shared
#                                        database; standby: base backup with a
#                                        replication slot, started, and confirmed
#                                        as the primary's synchronous standby
#   pg_pair.sh stop-primary DIR          fast stop of the primary
#   pg_pair.sh promote DIR               the standby becomes the primary
#   pg_pair.sh stop DIR                  stops whatever of the two still runs
# Each server listens on a free loopback address of its own on port 5432 (the
# program's fixed port); the addresses are written to DIR/primary.addr and
# DIR/standby.addr. A commit waits until the standby has its log record
# (synchronous_standby_names), so a commit a client saw survives the primary.
set -euo pipefail
cmd=$1
dir=$(realpath -m "$2")
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1)
as_pg() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }

free_address() {
  local skip=${1:-}
  for i in $(seq 5 250); do
    a="127.0.0.$i"
    [ "$a" = "$skip" ] && continue
    if python3 - "$a" <<'PY' 2>/dev/null
import socket, sys
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind((sys.argv[1], 5432)); s.close()
PY
    then echo "$a"; return 0; fi
  done
  echo "no free loopback address" >&2
  return 1
}

stop_node() {
  if [ -f "$dir/$1/postmaster.pid" ]; then
    as_pg "$bin/pg_ctl" -D "$dir/$1" -w -t 60 stop -m fast >/dev/null 2>&1 || true
  fi
}

case "$cmd" in
start)
  schema=$3
  db=$4
  for n in primary standby; do
    if [ -f "$dir/$n/postmaster.pid" ]; then
      as_pg "$bin/pg_ctl" -D "$dir/$n" stop -m immediate >/dev/null 2>&1 || true
    fi
  done
  rm -rf "$dir"
  mkdir -p "$dir"
  [ "$(id -u)" = 0 ] && chown postgres: "$dir"
  # Another cluster may take an address between the check and the start:
  # then the next free one.
  start_node() { # NODE SKIP OPTIONS...
    local node=$1 skip=$2 opts=$3 a
    for _ in 1 2 3 4 5; do
      a=$(free_address "$skip")
      if as_pg "$bin/pg_ctl" -D "$dir/$node" -l "$dir/$node.log" -w -t 60 start -o \
        "$opts -c listen_addresses=$a" >/dev/null; then
        echo "$a"
        return 0
      fi
      skip=$a
    done
    return 1
  }
  # Common settings; the shared cluster's fsync=off stays (the test stops the
  # primary cleanly, it does not crash it).
  common="-c port=5432 -c fsync=off -c max_connections=40 -c autovacuum=off -c wal_level=replica \
-c max_wal_senders=4 -c max_replication_slots=4 -c hot_standby=on -c wal_sender_timeout=5s \
-c wal_receiver_status_interval=1s"
  as_pg "$bin/initdb" -D "$dir/primary" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
  p=$(start_node primary "" "$common -c unix_socket_directories='$dir' -c cluster_name=primary \
-c synchronous_standby_names=standby -c synchronous_commit=on")
  psql() { as_pg "$bin/psql" -h "$dir" -p 5432 -U postgres -v ON_ERROR_STOP=1 -q "$@"; }
  # As on a shared database (tests/pg_cluster.sh): the roles, an ordinary
  # owner who loads the schema, the database closed to PUBLIC, CONNECT for
  # tabel_client. Until the standby runs, commits must not wait for it.
  export PGOPTIONS="-c synchronous_commit=local"
  psql -d postgres -f "$(dirname "$schema")/create_roles.sql"
  psql -d postgres -c "create role erp_owner login password 'erp_owner'"
  psql -d postgres -c "create database $db owner erp_owner"
  PGOPTIONS="$PGOPTIONS -c client_min_messages=warning" as_pg "$bin/psql" -h "$dir" -p 5432 -U erp_owner \
    -v ON_ERROR_STOP=1 -q -d "$db" -f "$schema" >/dev/null
  as_pg "$bin/psql" -h "$dir" -p 5432 -U erp_owner -v ON_ERROR_STOP=1 -q -d "$db" \
    -c "revoke connect, temporary on database $db from public" -c "grant connect on database $db to tabel_client"
  psql -d postgres -c "select pg_create_physical_replication_slot('standby')" >/dev/null
  unset PGOPTIONS
  # The standby: a copy of the primary that follows its log through the slot
  # (-R writes standby.signal and the connection to the primary).
  as_pg "$bin/pg_basebackup" -h "$p" -p 5432 -U postgres -D "$dir/standby" -R -S standby -X stream -c fast
  s=$(start_node standby "$p" "$common -c unix_socket_directories='$dir/standby' -c cluster_name=standby")
  for _ in $(seq 1 150); do
    state=$(psql -d postgres -At -c "select sync_state from pg_stat_replication where application_name='standby'")
    [ "$state" = sync ] && break
    sleep 0.1
  done
  [ "$state" = sync ] || { echo "the standby did not become synchronous" >&2; exit 1; }
  echo "$p" > "$dir/primary.addr"
  echo "$s" > "$dir/standby.addr"
  echo "primary on $p:5432, synchronous standby on $s:5432 in $dir"
  ;;
stop-primary)
  as_pg "$bin/pg_ctl" -D "$dir/primary" -w -t 60 stop -m fast >/dev/null
  ;;
promote)
  as_pg "$bin/pg_ctl" -D "$dir/standby" -w -t 60 promote >/dev/null
  ;;
stop)
  stop_node standby
  stop_node primary
  ;;
*) echo "usage: $0 start DIR SCHEMA DB | stop-primary DIR | promote DIR | stop DIR" >&2; exit 2 ;;
esac
