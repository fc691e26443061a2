# Shared by the load scripts in this folder (sourced, not run). Everything they start is on
# loopback, lives in one temporary folder and is stopped on exit.
#
# Expects a release build (cmake --preset release && cmake --build --preset release --target
# reward-server reward_sealed_bodies), or ORCHARD_BUILD_DIR pointing at another build folder.

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bench_build="${ORCHARD_BUILD_DIR:-$bench_root/build/release}"
server_bin="$bench_build/server/reward-server"
bodies_bin="$bench_build/bench/server/reward_sealed_bodies"
settings="${ORCHARD_SETTINGS:-$bench_root/config/settings.json}"
bench_name=$(basename "$0" .sh)

[ -x "$server_bin" ] || {
  echo "$bench_name: $server_bin is missing; build the release first:" >&2
  echo "  cmake --preset release && cmake --build --preset release --target reward-server reward_sealed_bodies" >&2
  exit 1
}

install_package() {
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "$bench_name: installing $1"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$1" >/dev/null
}
command -v wrk >/dev/null || install_package wrk

tmp=$(mktemp -d)
bench_pids=()
bench_cleanup() {
  for pid in "${bench_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${bench_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap bench_cleanup EXIT

package_id=$(sed -n 's/.*"package_id": *"\([^"]*\)".*/\1/p' "$settings")
package_id="${ORCHARD_PACKAGE_ID:-$package_id}"
game_headers=(-H "X-Requested-With: $package_id" -H "Version: 1.0.0")

# start_server NAME [reward-server options...]: starts reward-server --plain on a free loopback
# port; sets server_pid and server_url.
start_server() {
  local name=$1
  shift
  "$server_bin" --plain --listen 127.0.0.1:0 --data-dir "$tmp/$name-data" --settings "$settings" "$@" \
    >"$tmp/$name.out" 2>"$tmp/$name.log" &
  server_pid=$!
  bench_pids+=("$server_pid")
  server_url=""
  for _ in $(seq 200); do
    server_url=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$tmp/$name.out" || true)
    [ -n "$server_url" ] && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$tmp/$name.log" >&2; exit 1; }
    sleep 0.05
  done
  [ -n "$server_url" ] || { echo "$bench_name: reward-server did not start" >&2; exit 1; }
  server_port=${server_url##*:}
}

# wrk prints the 99% line as e.g. "99%  812.00us", "1.20ms" or "1.01s"; in milliseconds:
p99_ms() {
  awk '$1 == "99%" { v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v);
        if (u == "us") v /= 1000; else if (u == "s") v *= 1000; else if (u == "m") v *= 60000;
        printf "%.3f", v }' "$1"
}
rps() { awk '/^Requests\/sec:/ {print $2}' "$1"; }
# Socket errors (connect, read, write, timeout) plus non-2xx answers, as wrk reports them.
wrk_errors() {
  awk '/Socket errors:/ { gsub(/,/, ""); n += $4 + $6 + $8 + $10 } /Non-2xx/ { n += $NF } END { print n + 0 }' "$1"
}
verdict() { awk -v v="$1" -v t="$3" -v op="$2" 'BEGIN { ok = (op == ">=" ? v >= t : v <= t); print (ok ? "met" : "MISSED") }'; }
machine() { echo "$(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg)"; }
