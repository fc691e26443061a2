#!/usr/bin/env bash
# Load test of the reward server against nginx on the same machine, in the same run.
#
# reward-server --plain answers GET /v2/config (header checks, the sealed configuration) on one
# loopback port; nginx serves a static file of exactly the same size on another. wrk drives each
# with the same load (wrk -t2 -c50 --latency), in ROUNDS alternating rounds (default 3) of
# WRK_DURATION (default 10s) each, so a machine busy with other work weighs on both alike.
# Target: reward-server's requests per second at least 0.9 of nginx's (the median of the rounds'
# ratios).
#
# Installs wrk and nginx from Debian when missing (as root, or through sudo).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
duration="${WRK_DURATION:-10s}"
rounds="${ROUNDS:-3}"

nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx_bin" ] || { install_package nginx; nginx_bin=/usr/sbin/nginx; }

# shellcheck disable=SC2086
start_server server ${SERVER_ARGS:-}

headers=("${game_headers[@]}")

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
bench_pids+=("$nginx_pid")
nginx_url="http://127.0.0.1:$nginx_port"
for _ in $(seq 100); do
  curl -s -o /dev/null "$nginx_url/v2/config" && break
  kill -0 "$nginx_pid" 2>/dev/null || { cat "$tmp/nginx/start.log" "$tmp/nginx/error.log" >&2; exit 1; }
  sleep 0.05
done
nginx_size=$(curl -s "$nginx_url/v2/config" | wc -c)
[ "$nginx_size" = "$body_size" ] || { echo "wrk_vs_nginx: nginx serves $nginx_size bytes, not $body_size" >&2; exit 1; }

run_wrk() { # name url
  wrk -t2 -c50 -d"$duration" --latency "${headers[@]}" "$2/v2/config" >"$tmp/$1.wrk"
}
wrk -t2 -c50 -d2s "${headers[@]}" "$server_url/v2/config" >/dev/null # warm up
wrk -t2 -c50 -d2s "${headers[@]}" "$nginx_url/v2/config" >/dev/null

echo "GET /v2/config, $body_size-byte answer, wrk -t2 -c50 -d$duration, $rounds alternating rounds ($(machine))"
ratios=()
for round in $(seq "$rounds"); do
  run_wrk "server-$round" "$server_url"
  run_wrk "nginx-$round" "$nginx_url"
  s_rps=$(rps "$tmp/server-$round.wrk")
  n_rps=$(rps "$tmp/nginx-$round.wrk")
  ratio=$(awk -v a="$s_rps" -v b="$n_rps" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')
  ratios+=("$ratio")
  printf '  round %d: reward-server %10s requests/s p99 %7s ms errors %s | nginx %10s requests/s p99 %7s ms | ratio %s\n' \
    "$round" "$s_rps" "$(p99_ms "$tmp/server-$round.wrk")" "$(wrk_errors "$tmp/server-$round.wrk")" \
    "$n_rps" "$(p99_ms "$tmp/nginx-$round.wrk")" "$ratio"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }')
echo "  median ratio reward-server / nginx: $median; target >= 0.9: $(verdict "$median" ">=" 0.9)"
