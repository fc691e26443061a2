#!/usr/bin/env bash
# The reward server's resident memory under a long mixed load.
#
# wrk (mixed_load.lua, -t2 -c20, each connection pacing PACE_MS between requests) sends the game's
# calls (config 40 %, sync 25 %, cash 10 %, ranking list 10 %) and garbage (sealed with the wrong
# key or not at all, compressed, oversized: 15 %) for SOAK_SECONDS (default 600), while
# attacker.py keeps IDLE (default 200) idle and SLOW (default 20) slow connections open. The
# server's VmRSS is read every 5 s. Target: after the first tenth of the run (start-up, caches and
# thread stacks filling), the largest RSS stays within 10 % of the RSS at that point.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

soak="${SOAK_SECONDS:-600}"
pace="${PACE_MS:-10}"
[ -x "$bodies_bin" ] || { echo "memory_soak: $bodies_bin is missing; build reward_sealed_bodies" >&2; exit 1; }
"$bodies_bin" "$settings" "$tmp/bodies" 100

# shellcheck disable=SC2086
start_server server ${SERVER_ARGS:-}
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$server_pid/status"; }
start_rss=$(rss_kb)

python3 "$bench_root/bench/server/attacker.py" --port "$server_port" --idle "${IDLE:-200}" --slow "${SLOW:-20}" \
  --seconds "$soak" --quiet >"$tmp/attacker.out" 2>&1 &
attacker_pid=$!
bench_pids+=("$attacker_pid")
BODIES_DIR="$tmp/bodies" PACKAGE_ID="$package_id" PACE_MS="$pace" \
  wrk -t2 -c20 -d"${soak}s" --timeout 5s --latency -s "$bench_root/bench/server/mixed_load.lua" "$server_url" \
  >"$tmp/wrk.out" 2>&1 &
wrk_pid=$!
bench_pids+=("$wrk_pid")

samples="$tmp/rss.txt"
elapsed=0
while kill -0 "$wrk_pid" 2>/dev/null; do
  echo "$elapsed $(rss_kb)" >>"$samples"
  sleep 5
  elapsed=$(( elapsed + 5 ))
done
echo "$elapsed $(rss_kb)" >>"$samples"
wait "$attacker_pid" 2>/dev/null || true

warm=$(( soak / 10 ))
read -r baseline peak final < <(awk -v warm="$warm" '
  $1 >= warm && !b { b = $2 } $1 >= warm { if ($2 > p) p = $2; f = $2 } END { print b, p, f }' "$samples")
growth=$(awk -v b="$baseline" -v p="$peak" 'BEGIN { printf "%.1f", (p / b - 1) * 100 }')
echo "Mixed load for ${soak}s, paced ${pace} ms per connection, wrk -t2 -c20 ($(machine))"
grep -E "Latency  |99%|requests in|Requests/sec|answers by status|Socket errors" "$tmp/wrk.out" | sed 's/^ */  /'
sed -n 's/^/  /; /attacker: done/p' "$tmp/attacker.out"
echo "  server RSS: $start_rss kB at start, $baseline kB at ${warm}s, peak $peak kB after, $final kB at the end"
echo "  growth after warm-up: $growth %; target <= 10 %: $(verdict "$growth" "<=" 10)"
grep -c "refused" "$tmp/server.log" | sed 's/^/  refusal lines in the server log: /'
