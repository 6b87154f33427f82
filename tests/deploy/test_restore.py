"""The fleet's restore script (policies/PinwellRestore.cmd) under Wine's cmd,
in a fresh prefix of its own: it puts back into the user folder the entries
of the newest quarantine folder that the user folder lacks, hidden ones and
names outside any code page included, never overwriting one it holds, and
does nothing when there is no quarantine."""

import os
import shutil
import unittest

from wineprefix import WinePrefix, tree

SOURCE_DIR = os.environ.get("PINWELL_SOURCE_DIR", "")
PREFIX = os.environ.get("PINWELL_DEPLOY_PREFIX", "")
SCRIPT = "C:\\PinwellRestore.cmd"


class RestoreScript(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for name, value in (("PINWELL_SOURCE_DIR", SOURCE_DIR), ("PINWELL_DEPLOY_PREFIX", PREFIX)):
            if not value:
                raise RuntimeError(name + " is not set")
        cls.wine = WinePrefix(PREFIX)
        cls.wine.make_fresh()
        shutil.copyfile(os.path.join(SOURCE_DIR, "policies", "PinwellRestore.cmd"),
                        cls.wine.unix_path(SCRIPT))
        cls.wine.give(cls.wine.unix_path(SCRIPT))
        code, output = cls.wine.run("cmd", "/c", "echo %LOCALAPPDATA%")
        cls.pruned_windows = output.strip().splitlines()[-1] + "\\Norvane\\Halvard\\Pruned"
        cls.pruned = cls.wine.unix_path(cls.pruned_windows)
        cls.user = cls.wine.quick_launch_folders()[1]

    def setUp(self):
        for folder in (self.pruned, self.user):
            shutil.rmtree(folder, ignore_errors=True)
        self.wine.make_folder(self.user)

    def quarantine(self, folder, entries):
        for name, content in entries.items():
            self.wine.write_file(os.path.join(self.pruned, folder, name), content)

    def restore(self):
        code, output = self.wine.run("cmd", "/c", SCRIPT)
        self.assertEqual(code, 0, output)
        return output

    def test_the_newest_quarantine_folder_put_back_without_overwriting(self):
        self.quarantine("2026-12-19 090000", {"Older.lnk": b"older run"})
        self.quarantine("2026-12-20 183012", {"Plain.lnk": b"first run of the second"})
        self.quarantine("2026-12-20 183012 (2)", {"Second.lnk": b"second"})
        newest = {"New.lnk": b"pruned", "Kept.lnk": b"pruned copy", "\u0141\u00f3d\u017a.lnk": b"lodz",
                  "Hidden.lnk": b"hidden"}
        self.quarantine("2026-12-20 183012 (10)", newest)
        self.quarantine("zzz notes", {"Notes.lnk": b"not a run's folder"})
        hidden = "%s\\2026-12-20 183012 (10)\\Hidden.lnk" % self.pruned_windows
        code, output = self.wine.run("attrib", "+h", hidden)
        self.assertEqual(code, 0, output)
        self.wine.write_file(os.path.join(self.user, "Kept.lnk"), b"the user's own")
        before = tree(self.pruned)

        output = self.restore()

        self.assertIn("3 entries put back", output)
        self.assertEqual(tree(self.user), dict(newest, **{"Kept.lnk": b"the user's own"}))
        self.assertEqual(tree(self.pruned), before, "the quarantine changed")
        code, output = self.wine.run("attrib", self.wine_user_path("Hidden.lnk"))
        self.assertIn("H", output.split("C:")[0], "the hidden mark lost: " + output)
        # Run again, at the next logon: nothing more to put back.
        self.assertIn("0 entries put back", self.restore())

    def test_nothing_without_a_quarantine(self):
        self.wine.write_file(os.path.join(self.user, "Mine.lnk"), b"mine")
        self.assertIn("no quarantine folder", self.restore())
        self.wine.make_folder(os.path.join(self.pruned, "notes"))
        self.assertIn("no quarantine folder", self.restore())
        self.assertEqual(tree(self.user), {"Mine.lnk": b"mine"})

    def wine_user_path(self, name):
        appdata = self.wine.reg_value(
            "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
            "AppData")[1]
        return appdata + "\\Microsoft\\Internet Explorer\\Quick Launch\\" + name


if __name__ == "__main__":
    unittest.main()
