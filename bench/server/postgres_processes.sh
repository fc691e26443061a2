#!/usr/bin/env bash
# Several reward-server processes on one PostgreSQL database behind haproxy, on loopback only.
#
# Starts a throwaway PostgreSQL cluster in a temporary folder (Unix socket only, no TCP port; run
# as "nobody" when started as root, which PostgreSQL refuses), N reward-server --plain processes
# (default 4) sharing its database, and one haproxy with two front ends: one that sends
# everything to the first process and one that spreads over all of them. Then measures:
#   1. 100 concurrent different withdrawals from one device with a $100.00 balance, through one
#      process and through all of them: exactly one may be stored (the database's one-open
#      constraint, not any process's memory, decides).
#   2. Requests per second of POST /v2/user (every request a new device, so each one writes a
#      player row and a sync record) with wrk -t4 -c64, through one process and through all of
#      them; the ratio and the machine's core count are printed.
# PG_EXTRA adds PostgreSQL settings (e.g. PG_EXTRA="-c synchronous_commit=off" to see how much of
# a sync is the commit's flush). Everything stops by itself: each wrk run is bounded (WRK_DURATION, default 10s) and the
# cluster, servers and haproxy are stopped and removed on exit.
#
# Builds nothing: it expects a release build of reward-server and reward_load
# (cmake --preset release && cmake --build --preset release --target reward-server reward_load),
# or ORCHARD_BUILD_DIR pointing at another build folder. Needs the Debian packages postgresql,
# haproxy and wrk (scripts/setup installs them).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build="${ORCHARD_BUILD_DIR:-$root/build/release}"
server_bin="$build/server/reward-server"
load_bin="$build/bench/server/reward_load"
settings="$root/config/settings.json"
duration="${WRK_DURATION:-10s}"
processes="${PROCESSES:-4}"
race_size=100

for bin in "$server_bin" "$load_bin"; do
  [ -x "$bin" ] || { echo "postgres_processes: $bin is missing; build the release first" >&2; exit 1; }
done
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$pg_bin/initdb" ] || { echo "postgres_processes: PostgreSQL is not installed (apt-get install postgresql)" >&2; exit 1; }
command -v haproxy >/dev/null || { echo "postgres_processes: haproxy is not installed" >&2; exit 1; }
command -v wrk >/dev/null || { echo "postgres_processes: wrk is not installed" >&2; exit 1; }

tmp=$(mktemp -d)
pids=()
as_pg=()
[ "$(id -u)" -eq 0 ] && { chown nobody "$tmp"; as_pg=(runuser -u nobody --); }
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -f "$tmp/pg/PG_VERSION" ] && "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$tmp/pg" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# --- PostgreSQL ---------------------------------------------------------------------------------
"${as_pg[@]}" "$pg_bin/initdb" -D "$tmp/pg" -U orchard --auth=trust -E UTF8 --locale=C.UTF-8 >"$tmp/initdb.log" 2>&1 ||
  { cat "$tmp/initdb.log" >&2; exit 1; }
"${as_pg[@]}" "$pg_bin/pg_ctl" -D "$tmp/pg" -l "$tmp/pg.log" -w -t 30 \
  -o "-k $tmp -p 5432 -c listen_addresses= -c max_connections=200 -c shared_buffers=256MB ${PG_EXTRA:-}" start >/dev/null ||
  { cat "$tmp/pg.log" >&2; exit 1; }
"$pg_bin/createdb" -h "$tmp" -p 5432 -U orchard reward
database="postgresql:///reward?host=$tmp&port=5432&user=orchard"

# --- the servers --------------------------------------------------------------------------------
ports=()
for i in $(seq "$processes"); do
  "$server_bin" --plain --listen 127.0.0.1:0 --data-dir "$tmp/data$i" --database "$database" --settings "$settings" \
    --max-per-address 0 \
    >"$tmp/server$i.out" 2>"$tmp/server$i.log" &
  pids+=($!)
  port=""
  for _ in $(seq 100); do
    port=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$tmp/server$i.out" | sed 's/.*://' || true)
    [ -n "$port" ] && break
    kill -0 "${pids[-1]}" 2>/dev/null || { cat "$tmp/server$i.log" >&2; exit 1; }
    sleep 0.05
  done
  [ -n "$port" ] || { echo "postgres_processes: reward-server $i did not start" >&2; exit 1; }
  ports+=("$port")
done

# --- haproxy ------------------------------------------------------------------------------------
port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
free_port() {
  for _ in $(seq 50); do
    local candidate=$(( 20000 + RANDOM % 40000 ))
    port_is_free "$candidate" && { echo "$candidate"; return; }
  done
  echo "postgres_processes: no free port" >&2; exit 1
}
one_port=$(free_port)
all_port=$(free_port)
{
  echo "global"
  echo "  maxconn 4000"
  echo "defaults"
  echo "  mode http"
  echo "  timeout connect 5s"
  echo "  timeout client 30s"
  echo "  timeout server 30s"
  echo "  option http-keep-alive"
  echo "frontend one"
  echo "  bind 127.0.0.1:$one_port"
  echo "  default_backend one"
  echo "frontend all"
  echo "  bind 127.0.0.1:$all_port"
  echo "  default_backend all"
  echo "backend one"
  echo "  server s1 127.0.0.1:${ports[0]}"
  echo "backend all"
  echo "  balance roundrobin"
  for i in "${!ports[@]}"; do echo "  server s$((i + 1)) 127.0.0.1:${ports[$i]}"; done
} >"$tmp/haproxy.cfg"
haproxy -db -f "$tmp/haproxy.cfg" >"$tmp/haproxy.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  curl -sf -o /dev/null "http://127.0.0.1:$all_port/time" && curl -sf -o /dev/null "http://127.0.0.1:$one_port/time" && break
  kill -0 "${pids[-1]}" 2>/dev/null || { cat "$tmp/haproxy.log" >&2; exit 1; }
  sleep 0.05
done

# --- 1. the withdrawal race ---------------------------------------------------------------------
echo "reward-server on PostgreSQL, $processes processes behind haproxy, $(nproc) CPUs"
race_ok=met
for front in one all; do
  port_var="${front}_port"
  line=$("$load_bin" race "$settings" "http://127.0.0.1:${!port_var}" "racer-$front" "$race_size") || race_ok=MISSED
  stored=$(psql -h "$tmp" -p 5432 -U orchard -d reward -Atc \
    "SELECT count(*) FROM withdrawals WHERE device_id = 'racer-$front'")
  label=$([ "$front" = one ] && echo "1 process " || echo "$processes processes")
  echo "  $race_size different withdrawals at once, $label: $line; rows stored: $stored"
  [ "$stored" = 1 ] || race_ok=MISSED
done

# --- 2. sync throughput, 1 process vs all -------------------------------------------------------
sync_plain='{"money":0,"reward_count":0,"interstitial_count":0,"video_count":0,"ad_count":0,"duration":1,"day_count":1,"day":{"client_response_duration":0,"client_request_times":0,"money":0,"reward_count":0,"interstitial_count":0,"video_count":0,"ad_count":0,"duration":1}}'
printf '%s' "$sync_plain" | "$load_bin" seal "$settings" >"$tmp/sync.body"
package_id=$(sed -n 's/.*"package_id": *"\([^"]*\)".*/\1/p' "$settings")
cat >"$tmp/sync.lua" <<'LUA'
-- Every request a device of its own: thread number and a counter make the id.
local threads = 0
function setup(thread)
  threads = threads + 1
  thread:set("tid", threads)
end
function init(args)
  n = 0
  local f = assert(io.open(os.getenv("SYNC_BODY"), "rb"))
  body = f:read("*a")
  f:close()
end
function request()
  n = n + 1
  return wrk.format("POST", "/v2/user", {
    ["X-Requested-With"] = os.getenv("PACKAGE_ID"),
    ["Content-Type"] = "application/json",
    ["DeviceId"] = os.getenv("RUN") .. "-" .. tid .. "-" .. n,
    ["Version"] = "1.0.0",
    ["IsNatural"] = "False",
  }, body)
end
LUA
rps() { awk '/^Requests\/sec:/ {print $2}' "$1"; }
non2xx() { awk '/Non-2xx/ {print $NF}' "$1"; }
run_sync() { # front run-name
  local port_var="${1}_port"
  SYNC_BODY="$tmp/sync.body" PACKAGE_ID="$package_id" RUN="$2-warm" \
    wrk -t4 -c64 -d2s -s "$tmp/sync.lua" "http://127.0.0.1:${!port_var}/v2/user" >/dev/null
  SYNC_BODY="$tmp/sync.body" PACKAGE_ID="$package_id" RUN="$2" \
    wrk -t4 -c64 -d"$duration" --latency -s "$tmp/sync.lua" "http://127.0.0.1:${!port_var}/v2/user" >"$tmp/$2.wrk"
}
run_sync one sync-one
run_sync all sync-all
one_rps=$(rps "$tmp/sync-one.wrk")
all_rps=$(rps "$tmp/sync-all.wrk")
ratio=$(awk -v a="$all_rps" -v b="$one_rps" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
for run in sync-one sync-all; do
  bad=$(non2xx "$tmp/$run.wrk")
  [ -n "$bad" ] && echo "  ($run: $bad non-2xx answers!)"
done
echo "  POST /v2/user, wrk -t4 -c64 -d$duration, a new device per request:"
printf '    1 process    %10s requests/s\n' "$one_rps"
printf '    %d processes  %10s requests/s\n' "$processes" "$all_rps"
echo "  ratio: $ratio"
verdict=$(awk -v r="$ratio" 'BEGIN { print (r >= 2.5 ? "met" : "MISSED") }')
echo "  target: one withdrawal stored of each race: $race_ok; sync scaling >= 2.5x on >= 8 cores: $verdict"
