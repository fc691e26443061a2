#!/usr/bin/env bash
# Load test of the reward server against nginx on the same machine, in the same run.
#
# reward-server --plain answers GET /v2/config (header checks, the sealed configuration) on one
# loopback port; nginx serves a static file of exactly the same size on another. wrk drives each
# with the same load (wrk -t2 -c50 -d10s --latency). Targets: reward-server reaches at least 0.6
# of nginx's requests per second, with a 99th percentile latency of at most 5 ms.
#
# Builds nothing: it expects a release build (cmake --preset release && cmake --build --preset
# release --target reward-server), or ORCHARD_BUILD_DIR pointing at another build folder.
# Installs wrk and nginx from Debian when missing (as root, or through sudo).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build="${ORCHARD_BUILD_DIR:-$root/build/release}"
server_bin="$build/server/reward-server"
settings="$root/config/settings.json"
duration="${WRK_DURATION:-10s}"

if [ ! -x "$server_bin" ]; then
  echo "wrk_vs_nginx: $server_bin is missing; build the release first:" >&2
  echo "  cmake --preset release && cmake --build --preset release --target reward-server" >&2
  exit 1
fi

install_package() {
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "wrk_vs_nginx: installing $1"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$1" >/dev/null
}
command -v wrk >/dev/null || install_package wrk
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx_bin" ] || { install_package nginx; nginx_bin=/usr/sbin/nginx; }

tmp=$(mktemp -d)
server_pid=""
nginx_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# The server picks its own free port and prints the address it chose.
"$server_bin" --plain --listen 127.0.0.1:0 --data-dir "$tmp/data" --settings "$settings" \
  >"$tmp/server.out" 2>"$tmp/server.log" &
server_pid=$!
server_url=""
for _ in $(seq 100); do
  server_url=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$tmp/server.out" || true)
  [ -n "$server_url" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$tmp/server.log" >&2; exit 1; }
  sleep 0.05
done
[ -n "$server_url" ] || { echo "wrk_vs_nginx: reward-server did not start" >&2; exit 1; }

package_id=$(sed -n 's/.*"package_id": *"\([^"]*\)".*/\1/p' "$settings")
package_id="${ORCHARD_PACKAGE_ID:-$package_id}"
headers=(-H "X-Requested-With: $package_id" -H "Version: 1.0.0")

# The static file nginx serves is the server's real answer, so both send the same bytes.
mkdir -p "$tmp/www/v2" "$tmp/nginx"
status=$(curl -s -o "$tmp/www/v2/config" -w '%{http_code}' "${headers[@]}" "$server_url/v2/config")
[ "$status" = 200 ] || { echo "wrk_vs_nginx: /v2/config answered $status" >&2; exit 1; }
body_size=$(stat -c %s "$tmp/www/v2/config")
# Started as root, nginx's workers run as an unprivileged user: let them read the file.
chmod a+rx "$tmp" "$tmp/www" "$tmp/www/v2"
chmod a+r "$tmp/www/v2/config"

port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
nginx_port=""
for _ in $(seq 50); do
  candidate=$(( 20000 + RANDOM % 40000 ))
  if port_is_free "$candidate"; then nginx_port=$candidate; break; fi
done
[ -n "$nginx_port" ] || { echo "wrk_vs_nginx: no free port for nginx" >&2; exit 1; }

cat >"$tmp/nginx/nginx.conf" <<CONF
# Written by bench/server/wrk_vs_nginx.sh for one run; everything lives in $tmp.
worker_processes auto;
daemon off;
pid $tmp/nginx/nginx.pid;
error_log $tmp/nginx/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nodelay on;
  keepalive_requests 1000000;
  client_body_temp_path $tmp/nginx/body;
  proxy_temp_path $tmp/nginx/proxy;
  fastcgi_temp_path $tmp/nginx/fastcgi;
  uwsgi_temp_path $tmp/nginx/uwsgi;
  scgi_temp_path $tmp/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $tmp/www;
    default_type text/plain;
  }
}
CONF
"$nginx_bin" -p "$tmp/nginx" -e "$tmp/nginx/error.log" -c "$tmp/nginx/nginx.conf" 2>"$tmp/nginx/start.log" &
nginx_pid=$!
nginx_url="http://127.0.0.1:$nginx_port"
for _ in $(seq 100); do
  curl -s -o /dev/null "$nginx_url/v2/config" && break
  kill -0 "$nginx_pid" 2>/dev/null || { cat "$tmp/nginx/start.log" "$tmp/nginx/error.log" >&2; exit 1; }
  sleep 0.05
done
nginx_size=$(curl -s "$nginx_url/v2/config" | wc -c)
[ "$nginx_size" = "$body_size" ] || { echo "wrk_vs_nginx: nginx serves $nginx_size bytes, not $body_size" >&2; exit 1; }

run_wrk() { # name url
  wrk -t2 -c50 -d2s "${headers[@]}" "$2/v2/config" >/dev/null # warm up
  wrk -t2 -c50 -d"$duration" --latency "${headers[@]}" "$2/v2/config" >"$tmp/$1.wrk"
}
run_wrk server "$server_url"
run_wrk nginx "$nginx_url"

rps() { awk '/^Requests\/sec:/ {print $2}' "$1"; }
# wrk prints the 99% line as e.g. "99%  812.00us", "1.20ms" or "1.01s"; in milliseconds:
p99_ms() {
  awk '$1 == "99%" { v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v);
        if (u == "us") v /= 1000; else if (u == "s") v *= 1000; else if (u == "m") v *= 60000;
        printf "%.3f", v }' "$1"
}
non2xx() { awk '/Non-2xx/ {print $NF}' "$1"; }

server_rps=$(rps "$tmp/server.wrk")
nginx_rps=$(rps "$tmp/nginx.wrk")
server_p99=$(p99_ms "$tmp/server.wrk")
nginx_p99=$(p99_ms "$tmp/nginx.wrk")
ratio=$(awk -v a="$server_rps" -v b="$nginx_rps" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')

echo "GET /v2/config, $body_size-byte answer, wrk -t2 -c50 -d$duration on $(nproc) CPUs"
printf '  reward-server  %10s requests/s   p99 %s ms%s\n' "$server_rps" "$server_p99" \
  "$( [ -n "$(non2xx "$tmp/server.wrk")" ] && echo "   ($(non2xx "$tmp/server.wrk") non-2xx answers!)" )"
printf '  nginx          %10s requests/s   p99 %s ms\n' "$nginx_rps" "$nginx_p99"
echo "  ratio reward-server / nginx: $ratio"
verdict() { awk -v v="$1" -v t="$3" -v op="$2" 'BEGIN { ok = (op == ">=" ? v >= t : v <= t); print (ok ? "met" : "MISSED") }'; }
echo "  target ratio >= 0.6: $(verdict "$ratio" ">=" 0.6); target p99 <= 5 ms: $(verdict "$server_p99" "<=" 5)"
