#!/usr/bin/env bash
# Honest clients while the reward server is under a slow-client attack.
#
# attacker.py holds IDLE connections (default 2000) that never send a byte and SLOW ones (default
# 200) that send a request one byte a second, from 127.0.0.2 and up, opening again whatever the
# server closes. Meanwhile wrk -t2 -c50 --latency asks GET /v2/config from 127.0.0.1 for
# WRK_DURATION (default 30s). Target: p99 <= 50 ms and no errors.
#
# With the default limits the server cuts idle connections after 5 s and slow ones at the 10 s
# deadline, and the attacker opens them again at once. To see the server hold every one of them
# for the whole run (no thread per connection), lift the limits:
#   SERVER_ARGS="--idle-timeout 3600 --request-deadline 3600" bench/server/slow_clients.sh
#
# Environment: IDLE, SLOW, WRK_DURATION (seconds, with an "s"), SERVER_ARGS (more reward-server
# options). Loopback only; stops by itself.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

idle="${IDLE:-2000}"
slow="${SLOW:-200}"
duration="${WRK_DURATION:-30s}"
seconds=${duration%s}

# shellcheck disable=SC2086
start_server server ${SERVER_ARGS:-}
python3 "$bench_root/bench/server/attacker.py" --port "$server_port" --idle "$idle" --slow "$slow" \
  --seconds $(( seconds + 15 )) --quiet >"$tmp/attacker.out" 2>&1 &
bench_pids+=($!)
for _ in $(seq 300); do grep -q ready "$tmp/attacker.out" && break; sleep 0.1; done
grep ready "$tmp/attacker.out" || { cat "$tmp/attacker.out" >&2; exit 1; }
# Long enough for the first slow clients to reach the deadline and come back.
sleep 5
open_connections=$(ls "/proc/$server_pid/fd" | wc -l)
server_threads=$(awk '/^Threads:/ {print $2}' "/proc/$server_pid/status")
server_rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$server_pid/status")

wrk -t2 -c50 -d"$duration" --latency "${game_headers[@]}" "$server_url/v2/config" >"$tmp/wrk.out"
wait "${bench_pids[-1]}" 2>/dev/null || true

p99=$(p99_ms "$tmp/wrk.out")
errors=$(wrk_errors "$tmp/wrk.out")
echo "GET /v2/config, wrk -t2 -c50 -d$duration, under $idle idle and $slow one-byte-a-second connections ($(machine))"
echo "  when wrk started, the server had $open_connections descriptors open, $server_threads threads, $server_rss kB resident"
sed -n 's/^/  /; /attacker: done/p' "$tmp/attacker.out"
printf '  reward-server  %10s requests/s   p99 %s ms   errors %s\n' "$(rps "$tmp/wrk.out")" "$p99" "$errors"
echo "  target p99 <= 50 ms: $(verdict "$p99" "<=" 50); target no errors: $(verdict "$errors" "<=" 0)"
grep -h "reward server: lately" "$tmp/server.log" | tail -2 | sed 's/^/  server log: /' || true
