"""Pinwell32 run under Wine, in a fresh prefix of its own, on the registry
values that the policy template writes (applied with reg add, as the policy
engine would write them) and on the ready .reg files (applied with
reg import): the run deletes the user's extra entry exactly when the switch
comes out on."""

import os
import unittest

import policytemplate as template
from wineprefix import WinePrefix, windows_path_of

EXE = os.environ.get("PINWELL32_EXE", "")
PREFIX = os.environ.get("PINWELL_DEPLOY_PREFIX", "")
VALUE_NAME = template.program_constant("kForceValue")
MAKER_KEY = template.program_constant("kMakerKey")


class SwitchUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not EXE or not PREFIX:
            raise RuntimeError("PINWELL32_EXE and PINWELL_DEPLOY_PREFIX must be set")
        cls.wine = WinePrefix(PREFIX)
        cls.wine.make_fresh()
        cls.reference, cls.user = cls.wine.quick_launch_folders()
        cls.wine.write_file(os.path.join(cls.reference, "Notepad.lnk"), b"L\0\0\0notepad")

    def switch_after_run(self, policies=(), reg_files=()):
        """Runs Pinwell32.exe once after writing the policies' values and
        importing the .reg files on a machine with neither value; True when
        the run pruned the user's folder (the switch on), False when it kept
        the extra entry (off)."""
        wine = self.wine
        for root in template.ROOTS.values():
            wine.run("reg", "delete", "%s\\%s" % (root, MAKER_KEY), "/v", VALUE_NAME, "/f")
        extra = os.path.join(self.user, "Own.lnk")
        wine.write_file(extra, b"the user's own")
        for scope, state in policies:
            root, key, name, kind, data = template.writes(scope, state)
            code, output = wine.run("reg", "add", "%s\\%s" % (root, key), "/v", name,
                                    "/t", kind, "/d", data, "/f")
            self.assertEqual(code, 0, output)
        for name in reg_files:
            code, output = wine.run("reg", "import", windows_path_of(template.READY_FILES[name]))
            self.assertEqual(code, 0, output)
        # No argument: the window closes itself after the run. An error box
        # (a value of the wrong type) would keep it open until the time-out.
        code, output = wine.run(EXE, timeout=90)
        self.assertEqual(code, 0, "Pinwell32.exe did not end by itself: %s" % output)
        self.assertTrue(os.path.exists(os.path.join(self.user, "Notepad.lnk")), "no copy pass")
        return not os.path.exists(extra)

    def test_values_the_template_writes(self):
        cases = [
            ("not configured anywhere: on", (), True),
            ("machine enabled: on", (("Machine", "enabled"),), True),
            ("machine disabled alone: off", (("Machine", "disabled"),), False),
            ("user disabled over machine enabled: off",
             (("Machine", "enabled"), ("User", "disabled")), False),
            ("user enabled over machine disabled: on",
             (("Machine", "disabled"), ("User", "enabled")), True),
        ]
        for name, policies, on in cases:
            with self.subTest(name):
                self.assertEqual(self.switch_after_run(policies=policies), on)

    def test_ready_reg_files(self):
        user_off = (("User", "disabled"),)
        cases = [
            ("machine off file: off", (), ("off",), False),
            ("machine on file after the off file: on", (), ("off", "on"), True),
            ("machine on file under the user's disabled policy: off", user_off, ("on",), False),
        ]
        for name, policies, files, on in cases:
            with self.subTest(name):
                self.assertEqual(self.switch_after_run(policies=policies, reg_files=files), on)


if __name__ == "__main__":
    unittest.main()
