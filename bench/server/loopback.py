"""A reward server on a free loopback port, and game settings that point at it.

Shared by the scripts that play against a real server on one machine: bench/soak/kill,
bench/soak/monkey and (through reward_client.Server) bench/server/soak and tests/fuzz/make_net_seeds.
"""
import json
import pathlib
import re
import subprocess
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
LISTENING = re.compile(r'listening on (http://127\.0\.0\.1:\d+)')


def start_reward_server(binary, data_dir, log, settings=None, env=None, extra=(), wait=60):
    """Starts `binary` over plain HTTP on 127.0.0.1 and a port the system picks, storing in
    `data_dir`. Its output goes to `log`, a file open for writing. Returns (process, url); raises
    RuntimeError when it has not said where it listens within `wait` seconds."""
    command = [str(binary), '--listen', '127.0.0.1:0', '--plain', '--data-dir', str(data_dir)]
    if settings:
        command += ['--settings', str(settings)]
    command += list(extra)
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=log, env=env, text=True)
    url = None
    deadline = time.monotonic() + wait
    while url is None and time.monotonic() < deadline:
        line = proc.stdout.readline()
        if not line:
            break
        log.write(line)
        log.flush()
        m = LISTENING.search(line)
        if m:
            url = m.group(1)
    if url is None:
        proc.kill()
        proc.wait()
        raise RuntimeError(f'{binary} did not start; its log: {log.name}')

    # Read on, or a full pipe would stall the server.
    def drain():
        for line in proc.stdout:
            log.write(line)
            log.flush()
    threading.Thread(target=drain, daemon=True).start()
    return proc, url


def stop(proc, wait=10):
    """Asks the server to go, and ends it if it has not within `wait` seconds. Returns its code."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=wait)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return proc.returncode


def shipped_settings(**overrides):
    """The shipped settings (config/settings.json) with plain HTTP on loopback in mind: no
    certificate authority file. `overrides` are put over them."""
    s = json.loads((ROOT / 'config' / 'settings.json').read_text())
    s['reward_ca_file'] = ''
    s.update(overrides)
    return s


def game_settings(path, base_url, **overrides):
    """Writes to `path` the shipped settings with every address of the reward service at
    `base_url`, then `overrides`. Returns `path`."""
    s = shipped_settings(reward_foreign_base_url=base_url, reward_domestic_base_url=base_url + '/china',
                         social_graph_endpoint=base_url + '/dev/social')
    s.update(overrides)
    pathlib.Path(path).write_text(json.dumps(s, indent=1))
    return pathlib.Path(path)
