#!/usr/bin/env python3
"""The include-layer check against small trees with planted includes, using the real table."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..', '..'))
CHECK = os.path.join(ROOT, 'tools', 'layers', 'check_includes.py')
TABLE = os.path.join(ROOT, 'tools', 'layers', 'layers.txt')


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, '--root', root, '--table', TABLE],
                              capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckIncludes(unittest.TestCase):
    def test_forbidden_edges_fail_with_file_line_and_rule(self):
        cases = [
            ('game/obstacles/o.cpp', '#include "screens/m_ui.hpp"\n', 'game may include'),
            ('game/obstacles/o.cpp', '#include <screens/m_ui.hpp>\n', 'not screens'),
            ('game/obstacles/o.cpp', '#include "../../screens/m_ui.hpp"\n', 'not screens'),
            ('platform/core/e.cpp', '  #  include "game/manager/m.hpp"\n', 'platform may include nothing above it'),
            ('services/s.cpp', '#include "game/data/d.hpp"\n', 'not game'),
            ('server/r.cpp', '#include "reward_sdk/common/c.hpp"\n', 'not reward_sdk'),
            ('foundation/f.hpp', '#include "app/boot.hpp"\n', 'not app'),
        ]
        for rel, line, why in cases:
            with self.subTest(rel=rel, line=line):
                files = {rel: '#include <vector>\n' + line, 'screens/m_ui.hpp': '', 'game/manager/m.hpp': '',
                         'game/data/d.hpp': '', 'reward_sdk/common/c.hpp': '', 'app/boot.hpp': ''}
                code, out = run(files)
                self.assertEqual(code, 1, out)
                self.assertIn(f'{rel}:2: includes', out)
                self.assertIn(why, out)

    def test_allowed_edges_and_test_code_pass(self):
        files = {
            'game/obstacles/o.cpp': '#include "game/manager/m.hpp"\n#include "platform/core/e.hpp"\n'
                                    '#include "services/m_sdk.hpp"\n#include "m_local.hpp"\n#include <string>\n',
            'game/obstacles/m_local.hpp': '',
            'screens/s.cpp': '#include "game/manager/m.hpp"\n',
            'app/main.cpp': '#include "screens/s.hpp"\n#include "tools/art/art.hpp"\n',
            'tests/game/t.cpp': '#include "screens/m_ui.hpp"\n#include "app/boot.hpp"\n',
            'bench/b.cpp': '#include "app/boot.hpp"\n',
        }
        code, out = run(files)
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    unittest.main()
