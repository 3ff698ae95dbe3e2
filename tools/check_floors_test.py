#!/usr/bin/env python3
"""Checks check_floors.py on tiny trees: what it refuses and what it lets
pass. Run: python3 tools/check_floors_test.py"""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_floors  # noqa: E402


def write_tree(root, files):
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


# A program whose floors are in order: a header/implementation pair that
# includes itself, and includes within a floor that do not come back.
CLEAN_SRC = {
    "base/text.h": "#pragma once\n",
    "base/text.cpp": '#include "base/text.h"\n#include <string>\n',
    "data/model.h": '#include "base/text.h"\n',
    "data/model.cpp": '#include "data/model.h"\n#include "data/rows.h"\n',
    "data/rows.h": '#include "base/text.h"\n',
    "data/model_test.cpp": '#include "data/model.h"\n',
}

# A page whose floors are in order, with the import forms the page uses.
CLEAN_UI = {
    "bridge/index.ts": "export { invoke } from './invoke';\n",
    "bridge/invoke.ts": (
        "import type { Commands } from './commands.gen';\n"
        "export async function invoke() { return import('./command'); }\n"),
    "bridge/command.ts": "import { messageOf } from './message';\n",
    "bridge/message.ts": "export const messageOf = 1;\n",
    "bridge/commands.gen.ts": "export type Commands = {};\n",
    "state/store.ts": "import { invoke } from '../bridge';\nimport 'preact';\n",
    "state/store.test.ts": "import { it } from 'vitest';\nimport './store';\n",
    "components/frame.tsx": "import { useState } from 'preact/hooks';\n",
    "views/assign/view.tsx": (
        "import {\n  a,\n  b,\n} from '../../components/frame';\n"
        "import './view.css';\nimport { store } from '../../state/store';\n"),
    "views/main.tsx": "import { View } from './assign/view';\n",
    "app.tsx": "import { Main } from './views/main';\n",
    "main.tsx": "import { App } from './app';\nimport './styles.css';\n",
}


class CheckFloorsTest(unittest.TestCase):
    def run_checker(self, src_files, ui_files=None):
        """The checker's exit code and what it wrote, on a tree of the
        given files; also whether it touched the stamp."""
        with tempfile.TemporaryDirectory() as root:
            src = os.path.join(root, "src")
            write_tree(src, src_files)
            # The arguments in the order the build passes them.
            args = [src]
            if ui_files is not None:
                ui = os.path.join(root, "ui")
                write_tree(ui, ui_files)
                args += ["--ui", ui]
            args.append(os.path.join(root, "stamp"))
            err = io.StringIO()
            with contextlib.redirect_stderr(err):
                code = check_floors.main(args)
            stamped = os.path.exists(os.path.join(root, "stamp"))
            text = err.getvalue().replace(root + os.sep, "")
            return code, text, stamped

    def test_clean_trees_pass_and_stamp(self):
        self.assertEqual(self.run_checker(CLEAN_SRC, CLEAN_UI), (0, "", True))

    def test_refusals_name_the_line_or_the_circle(self):
        cases = [
            ("an upward include",
             {"data/model.cpp": '#include <vector>\n#include "views/page.h"\n',
              "views/page.h": "#pragma once\n"}, None,
             "src/data/model.cpp:2: data/ may not include views/"),
            ("an include across one shared floor",
             {"controllers/hid.cpp": '#include "matching/match.h"\n',
              "matching/match.h": ""}, None,
             "controllers/ may not include matching/"),
            ("a circle in a floor of src, through a header's implementation",
             {"bridge/app.h": '#include "bridge/schema.h"\n',
              "bridge/app.cpp": '#include "bridge/app.h"\n'
                                '#include "bridge/assign.h"\n',
              "bridge/assign.h": "",
              "bridge/assign.cpp": '#include "bridge/app.h"\n',
              "bridge/schema.h": ""}, None,
             "bridge/app → bridge/assign → bridge/app "
             "(app.cpp:2, assign.cpp:1)"),
            ("an upward import in the page",
             CLEAN_SRC, {**CLEAN_UI, "bridge/dialog.ts":
                         "import { x } from './invoke';\n"
                         "import { ask } from '../components/frame';\n"},
             "ui/bridge/dialog.ts:2: bridge/ may not import components/"),
            ("a view importing the top files",
             CLEAN_SRC, {**CLEAN_UI, "views/main.tsx":
                         "import { App } from '../app';\n"},
             "ui/views/main.tsx:1: views/ may not import the top files"),
            ("a circle in a floor of the page, through a dynamic import",
             CLEAN_SRC, {**CLEAN_UI, "bridge/command.ts":
                         "import { invoke } from './index';\n"},
             "bridge/command → bridge/index → bridge/invoke → bridge/command"),
        ]
        for name, src_files, ui_files, expected in cases:
            with self.subTest(name):
                code, text, stamped = self.run_checker(src_files, ui_files)
                self.assertEqual(code, 1)
                self.assertIn(expected, text)
                self.assertFalse(stamped)


if __name__ == "__main__":
    unittest.main()
