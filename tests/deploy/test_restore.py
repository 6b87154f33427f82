"""The fleet's restore as the guide gives it, a configuration manager's
script run in the user's context (`start "" /wait "...\\Pinwell32.exe"
/restore`), under Wine's cmd, in a fresh prefix of its own with Pinwell32.exe
where the package puts it: every entry of the newest quarantine folder goes
back whole into the user folder that a policy names, names that a batch file
mangles included (`%`, `^`, `&`, `!`, `;`), the hidden mark kept; a folder of
another name is never taken; run again, it changes nothing; without a
quarantine it changes nothing. The batch restore script of release 1.2.0,
which could not handle such names, is no longer shipped."""

import os
import shutil
import unittest

import policytemplate as template
from wineprefix import DEPLOY_WINDOWS as WINDOWS
from wineprefix import WinePrefix, tree

SOURCE_DIR = os.environ.get("PINWELL_SOURCE_DIR", "")
PREFIX = os.environ.get("PINWELL_DEPLOY_PREFIX", "")
EXE = os.environ.get("PINWELL32_EXE", "")
SCRIPT = "C:\\pinwell-restore.cmd"
POLICY_KEY = "HKCU\\" + template.program_constant("kPolicyKey")
USER_FOLDER = template.program_constant("kUserFolderValue")
INSTALLED = WINDOWS.program_files_32 + "\\Norvane\\Pinwell32\\Pinwell32.exe"

# The guide's fleet call, line for line (docs/administrators.md).
FLEET_CALL = [
    '@echo off',
    'set "PINWELL32=%ProgramFiles%\\Norvane\\Pinwell32\\Pinwell32.exe"',
    'if defined ProgramFiles(x86) set "PINWELL32=%ProgramFiles(x86)%\\Norvane\\Pinwell32\\Pinwell32.exe"',
    'start "" /wait "%PINWELL32%" /restore',
]

# Names that the batch script of release 1.2.0 mangled or skipped.
NAMES = ["100% Sales.lnk", "pct%%two.lnk", "x%USERNAME%y.lnk", "Caret^Name.lnk", "A & B.lnk",
         "bang!.lnk", "(paren).lnk", ";semi.lnk", "\u0141\u00f3d\u017a.lnk"]


class FleetRestore(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for name, value in (("PINWELL_SOURCE_DIR", SOURCE_DIR), ("PINWELL_DEPLOY_PREFIX", PREFIX),
                            ("PINWELL32_EXE", EXE)):
            if not value:
                raise RuntimeError(name + " is not set")
        cls.wine = WinePrefix(PREFIX)
        cls.wine.make_fresh()
        installed = cls.wine.unix_path(INSTALLED)
        cls.wine.make_folder(os.path.dirname(installed))
        shutil.copyfile(EXE, installed)
        cls.wine.give(installed)
        cls.wine.write_file(cls.wine.unix_path(SCRIPT), ("\r\n".join(FLEET_CALL) + "\r\n").encode())
        code, output = cls.wine.run("cmd", "/c", "echo %LOCALAPPDATA%")
        cls.pruned_windows = output.strip().splitlines()[-1] + "\\Norvane\\Halvard\\Pruned"
        cls.pruned = cls.wine.unix_path(cls.pruned_windows)
        appdata = cls.wine.reg_value(
            "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
            "AppData")[1]
        # The user folder named by the user's policy, a folder of the Start menu.
        cls.user_windows = appdata + "\\Microsoft\\Windows\\Start Menu\\Programs\\Norvane Apps"
        cls.user = cls.wine.unix_path(cls.user_windows)
        code, output = cls.wine.run("reg", "add", POLICY_KEY, "/v", USER_FOLDER, "/t", "REG_SZ",
                                    "/d", cls.user_windows, "/f")
        if code != 0:
            raise RuntimeError("reg add failed: %s" % output)

    def setUp(self):
        for folder in (self.pruned, self.user):
            shutil.rmtree(folder, ignore_errors=True)
        self.wine.make_folder(self.user)

    def quarantine(self, folder, entries):
        for name, content in entries.items():
            self.wine.write_file(os.path.join(self.pruned, folder, name), content)

    def restore(self):
        # A restore that wrote no problem line closes its window itself.
        code, output = self.wine.run("cmd", "/c", SCRIPT, timeout=120)
        self.assertEqual(code, 0, output)

    def attributes(self, windows_path):
        code, output = self.wine.run("attrib", windows_path)
        self.assertEqual(code, 0, output)
        return output.split(windows_path[:2])[0]

    def test_every_name_goes_back_into_the_user_folder_named_by_policy(self):
        newest = dict((name, ("pruned " + name).encode()) for name in NAMES)
        newest["Hidden.lnk"] = b"hidden"
        self.quarantine("2026-12-20 183012", newest)
        self.quarantine("2099-01-01 backup1", {"Backup.lnk": b"the user's backup"})
        code, output = self.wine.run(
            "attrib", "+h", "%s\\2026-12-20 183012\\Hidden.lnk" % self.pruned_windows)
        self.assertEqual(code, 0, output)
        self.wine.write_file(os.path.join(self.user, "Mine.lnk"), b"the user's own")

        self.restore()

        self.assertEqual(tree(self.user), dict(newest, **{"Mine.lnk": b"the user's own"}))
        self.assertEqual(tree(self.pruned), {"2099-01-01 backup1": None,
                                             os.path.join("2099-01-01 backup1", "Backup.lnk"):
                                             b"the user's backup"})
        self.assertIn("H", self.attributes(self.user_windows + "\\Hidden.lnk"),
                      "the hidden mark lost")
        # Once more: nothing left to put back.
        self.restore()
        self.assertEqual(tree(self.user), dict(newest, **{"Mine.lnk": b"the user's own"}))

    def test_nothing_without_a_quarantine(self):
        self.wine.write_file(os.path.join(self.user, "Mine.lnk"), b"mine")
        self.restore()
        self.assertEqual(tree(self.user), {"Mine.lnk": b"mine"})

    def test_the_batch_script_is_no_longer_shipped(self):
        self.assertFalse(os.path.exists(os.path.join(SOURCE_DIR, "policies", "PinwellRestore.cmd")))


if __name__ == "__main__":
    unittest.main()
