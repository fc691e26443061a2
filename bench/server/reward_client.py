"""Talks to a reward server the way the game's reward SDK does: the same headers, bodies in the
package cipher (Base64 of vector || AES-CFB128 of the zero-padded text, keyed with the MD5 text of
the package id and the release key), one keep-alive connection per client. Also starts a release
reward-server on a free loopback port with a data folder of its own (through loopback.py).

Used by bench/server/soak and by tests/fuzz/make_net_seeds.
"""
import base64
import hashlib
import http.client
import json
import os
import pathlib
import shutil
import tempfile

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms

import loopback

try:  # where newer releases keep CFB
    from cryptography.hazmat.decrepit.ciphers.modes import CFB
except ImportError:
    from cryptography.hazmat.primitives.ciphers.modes import CFB

ROOT = pathlib.Path(__file__).resolve().parents[2]
SERVER = ROOT / 'build' / 'release' / 'server' / 'reward-server'

# Keys of a test deployment; never the ones of a release.
PACKAGE_ID = 'com.tarnvale.orchardrun.test'
RELEASE_KEY = '0f1e2d3c4b5a69788796a5b4c3d2e1f0'
IV_HEX = '00112233445566778899aabbccddeeff'
VERSION = '1.0.0'


def common_key(package_id=PACKAGE_ID, release_key=RELEASE_KEY):
    return hashlib.md5((package_id + release_key).encode()).hexdigest().encode()


def seal(text, key=None, iv_hex=IV_HEX):
    key = key or common_key()
    iv = bytes.fromhex(iv_hex)
    data = text.encode() if isinstance(text, str) else text
    if len(data) % 16:
        data += b'\0' * (16 - len(data) % 16)
    enc = Cipher(algorithms.AES(key), CFB(iv)).encryptor()
    return base64.b64encode(iv + enc.update(data) + enc.finalize())


def open_body(body, key=None):
    key = key or common_key()
    raw = base64.b64decode(body, validate=True)
    if len(raw) < 16 or (len(raw) - 16) % 16:
        raise ValueError('not the package cipher')
    dec = Cipher(algorithms.AES(key), CFB(raw[:16])).decryptor()
    return (dec.update(raw[16:]) + dec.finalize()).rstrip(b'\0').decode('utf-8', 'replace').strip()


def headers(path, device_id, content_type):
    """The header table the SDK sends on each call."""
    h = {'X-Requested-With': PACKAGE_ID}
    user, cash = path.endswith('/v2/user'), path.endswith('/v2/cash')
    if content_type:
        h['Content-Type'] = 'application/json'
    if user or cash:
        h['DeviceId'] = device_id
    if not cash:
        h['Version'] = VERSION
    if user:
        h['IsNatural'] = 'False'
    return h


def post_data(money, videos=3):
    day = {'client_response_duration': 420, 'client_request_times': 2, 'money': min(money, 300),
           'reward_count': 4, 'interstitial_count': 5, 'video_count': videos, 'ad_count': 5 + videos,
           'duration': 17}
    return {'money': money, 'reward_count': 9, 'interstitial_count': 11, 'video_count': 7, 'ad_count': 18,
            'duration': 640, 'day_count': 2, 'day': day}


def draw_data(n):
    return {'email': f'player{n}@example.com', 'pay_account': f'player{n}@example.com'}


class Client:
    """One game's connection. Each call returns (status, opened answer text or None)."""

    def __init__(self, host, port, device_id, timeout=15):
        self.device_id = device_id
        self.conn = http.client.HTTPConnection(host, port, timeout=timeout)

    def close(self):
        self.conn.close()

    def call(self, method, path, plain=None):
        body = seal(json.dumps(plain, separators=(',', ':'))) if plain is not None else None
        h = headers(path, self.device_id, body is not None)
        try:
            self.conn.request(method, path, body=body, headers=h)
            res = self.conn.getresponse()
            raw = res.read()
        except (OSError, http.client.HTTPException):
            # A kept-alive line the server closed while idle: the SDK opens a new one and asks again.
            self.conn.close()
            self.conn.request(method, path, body=body, headers=h)
            res = self.conn.getresponse()
            raw = res.read()
        if path.endswith('/time'):
            return res.status, raw.decode('utf-8', 'replace'), raw
        try:
            return res.status, open_body(raw), raw
        except (ValueError, base64.binascii.Error):
            return res.status, None, raw


def settings_file(folder, sample_ranking=True, dev_pictures=True):
    path = pathlib.Path(folder) / 'settings.json'
    path.write_text(json.dumps({
        'package_id': PACKAGE_ID, 'reward_release_key': RELEASE_KEY, 'reward_package_iv': IV_HEX,
        'reward_country': 'Foreign', 'reward_server_sample_ranking': sample_ranking,
        'reward_server_dev_pictures': dev_pictures}))
    return path


class Server:
    """A release reward-server over plain HTTP on 127.0.0.1 and a free port, in a temp folder that
    goes with it."""

    def __init__(self, binary=SERVER, extra=()):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix='orchard-soak-'))
        self.log = open(self.folder / 'server.log', 'w+')
        env = {k: v for k, v in os.environ.items() if not k.startswith('ORCHARD_')}
        try:
            self.process, url = loopback.start_reward_server(binary, self.folder / 'data', self.log,
                                                             settings=settings_file(self.folder), env=env,
                                                             extra=extra, wait=20)
        except RuntimeError:
            self.log.close()
            raise
        self.port = int(url.rsplit(':', 1)[1])

    @property
    def pid(self):
        return self.process.pid

    def alive(self):
        return self.process.poll() is None

    def rss_kib(self):
        try:
            for line in pathlib.Path(f'/proc/{self.pid}/status').read_text().splitlines():
                if line.startswith('VmRSS:'):
                    return int(line.split()[1])
        except OSError:
            pass
        return None

    def stop(self, keep_folder=False):
        loopback.stop(self.process)
        self.log.close()
        if not keep_folder:
            shutil.rmtree(self.folder, ignore_errors=True)
