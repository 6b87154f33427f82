"""Pinwell32 run under Wine, in a fresh prefix of its own, on the registry
values that the policy template writes (applied with reg add, as the policy
engine would write them) and on the ready .reg files (applied with
reg import): the run deletes the user's extra entry exactly when the switch
comes out on.

The prefix is a 32-bit Windows: one registry view, where the WOW6432Node key
is an ordinary key that Pinwell32 does not read. Each case also runs as
64-bit Windows would show the machine's values to the 32-bit Pinwell32: what
was written under HKLM\\Software\\WOW6432Node\\Norvane\\Halvard (the 32-bit
view, as 64-bit programs name it) is what it finds under
HKLM\\Software\\Norvane\\Halvard, and the value written there (the 64-bit
view) it never sees. HKCU\\Software is one key in both views."""

import os
import unittest

import policytemplate as template
from wineprefix import WinePrefix, windows_path_of

EXE = os.environ.get("PINWELL32_EXE", "")
PREFIX = os.environ.get("PINWELL_DEPLOY_PREFIX", "")
VALUE_NAME = template.program_constant("kForceValue")
MAKER_KEY = template.program_constant("kMakerKey")
MAKER_KEY_32 = template.thirty_two_bit_view_key(MAKER_KEY)
WINDOWS = ("32-bit", "64-bit")


class SwitchUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not EXE or not PREFIX:
            raise RuntimeError("PINWELL32_EXE and PINWELL_DEPLOY_PREFIX must be set")
        cls.wine = WinePrefix(PREFIX)
        cls.wine.make_fresh()
        cls.reference, cls.user = cls.wine.quick_launch_folders()
        cls.wine.write_file(os.path.join(cls.reference, "Notepad.lnk"), b"L\0\0\0notepad")

    def switch_after_run(self, windows, policies=(), reg_files=()):
        """Runs Pinwell32.exe once after writing the policies' values and
        importing the .reg files on a machine with no value, on `windows`
        "32-bit" or "64-bit" (see above); True when the run pruned the
        user's folder (the switch on), False when it kept the extra entry
        (off)."""
        wine = self.wine
        for key in ("HKLM\\" + MAKER_KEY, "HKLM\\" + MAKER_KEY_32, "HKCU\\" + MAKER_KEY):
            wine.run("reg", "delete", key, "/v", VALUE_NAME, "/f")
        extra = os.path.join(self.user, "Own.lnk")
        wine.write_file(extra, b"the user's own")
        for scope, state in policies:
            for root, key, name, kind, data in template.writes(scope, state):
                code, output = wine.run("reg", "add", "%s\\%s" % (root, key), "/v", name,
                                        "/t", kind, "/d", data, "/f")
                self.assertEqual(code, 0, output)
        for name in reg_files:
            code, output = wine.run("reg", "import", windows_path_of(template.READY_FILES[name]))
            self.assertEqual(code, 0, output)
        if windows == "64-bit":
            self.show_32_bit_view()
        # No argument: the window closes itself after the run. An error box
        # (a value of the wrong type) would keep it open until the time-out.
        code, output = wine.run(EXE, timeout=90)
        self.assertEqual(code, 0, "Pinwell32.exe did not end by itself: %s" % output)
        self.assertTrue(os.path.exists(os.path.join(self.user, "Notepad.lnk")), "no copy pass")
        return not os.path.exists(extra)

    def show_32_bit_view(self):
        """Puts in the machine key that Pinwell32 opens what 64-bit Windows
        would show it there: the value written to the 32-bit view, or none."""
        wine = self.wine
        seen = wine.reg_value("HKLM\\" + MAKER_KEY_32, VALUE_NAME)
        wine.run("reg", "delete", "HKLM\\" + MAKER_KEY, "/v", VALUE_NAME, "/f")
        if seen is None:
            return
        self.assertEqual(seen[0], "REG_SZ", "a %s in the 32-bit view: not a string" % seen[0])
        code, output = wine.run("reg", "add", "HKLM\\" + MAKER_KEY, "/v", VALUE_NAME,
                                "/t", "REG_SZ", "/d", seen[1], "/f")
        self.assertEqual(code, 0, output)

    def test_values_the_template_writes(self):
        cases = [
            ("not configured anywhere: on", (), True),
            ("machine enabled: on", (("Machine", "enabled"),), True),
            ("machine disabled alone: off", (("Machine", "disabled"),), False),
            ("user disabled over machine enabled: off",
             (("Machine", "enabled"), ("User", "disabled")), False),
            ("user enabled over machine disabled: on",
             (("Machine", "disabled"), ("User", "enabled")), True),
            ("user disabled alone: off", (("User", "disabled"),), False),
        ]
        for windows in WINDOWS:
            for name, policies, on in cases:
                with self.subTest(name, windows=windows):
                    self.assertEqual(self.switch_after_run(windows, policies=policies), on)

    def test_ready_reg_files(self):
        user_off = (("User", "disabled"),)
        cases = [
            ("machine off file: off", (), ("off",), False),
            ("machine on file after the off file: on", (), ("off", "on"), True),
            ("machine on file under the user's disabled policy: off", user_off, ("on",), False),
        ]
        for windows in WINDOWS:
            for name, policies, files, on in cases:
                with self.subTest(name, windows=windows):
                    self.assertEqual(
                        self.switch_after_run(windows, policies=policies, reg_files=files), on)


if __name__ == "__main__":
    unittest.main()
