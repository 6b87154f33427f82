"""Pinwell32 run under Wine, in a fresh prefix of its own, on the registry
values that the policy template writes (reg add, as the Group Policy client
writes them), on the ready .reg files (reg import) and on the users' own
preference values: the run deletes the user's extra entry exactly when the
switch comes out on and its pilot off, each from the first of the computer's
policy, the user's policy, the user's preference and the machine's preference
that holds it; and the reference folder that the template's text box names
(PinwellReference, an expandable string) on a share that the prefix serves,
read back where reg.exe wrote it and used by the run; and the user folder
that it names (PinwellUserFolder), a folder of the Start menu or of the
desktop, kept in step in place of the Quick Launch folder.

Each case is one batch file run by the prefix's cmd, so the values are
written by the prefix's own reg.exe: on the 64-bit Windows (wineprefix.py) the
64-bit one, as the Group Policy client and an administrator's command prompt
write them there, and the 32-bit Pinwell32 then reads what WOW64 shows it."""

import os
import shutil
import unittest

import policytemplate as template
from wineprefix import DEPLOY_WINDOWS as WINDOWS
from wineprefix import WinePrefix, windows_path_of

EXE = os.environ.get("PINWELL32_EXE", "")
PREFIX = os.environ.get("PINWELL_DEPLOY_PREFIX", "")
FORCE = template.program_constant("kForceValue")
PILOT = template.program_constant("kPilotValue")
REFERENCE = template.program_constant("kReferenceValue")
USER_FOLDER = template.program_constant("kUserFolderValue")
MAKER_KEY = template.program_constant("kMakerKey")
POLICY_KEY = template.program_constant("kPolicyKey")
USER_PREFERENCE = "HKCU\\" + MAKER_KEY
# The machine's preference where a 32-bit program sees it, and the key of the
# same name in the 64-bit view (the same key on 32-bit Windows).
MACHINE_PREFERENCE = "HKLM\\" + WINDOWS.view_32(MAKER_KEY)
MACHINE_KEY_64 = "HKLM\\" + MAKER_KEY
# Every key that a case may leave the value in.
EVERY_KEY = ("HKLM\\" + POLICY_KEY, "HKCU\\" + POLICY_KEY, USER_PREFERENCE, MACHINE_PREFERENCE,
             MACHINE_KEY_64)
BATCH = "C:\\pinwell-case.cmd"
# The prune's policies, read from the Policies keys alone.
KEEP_KEY = template.program_constant("kKeepKey")
QUARANTINE_DAYS = template.program_constant("kQuarantineDaysValue")


def policy(scope, state, name=FORCE):
    return ("policy", scope, state, name)


def ready_file(name):
    return ("file", name)


def value(key, data, name=FORCE):
    return ("value", key, data, name)


def entered(policy_name, state, values=None):
    """A policy with elements, enabled with the values typed into them or disabled."""
    return ("elements", policy_name, state, values)


class SwitchUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not EXE or not PREFIX:
            raise RuntimeError("PINWELL32_EXE and PINWELL_DEPLOY_PREFIX must be set")
        cls.wine = WinePrefix(PREFIX)
        cls.wine.make_fresh()
        cls.reference, cls.user = cls.wine.quick_launch_folders()
        cls.wine.write_file(os.path.join(cls.reference, "Notepad.lnk"), b"L\0\0\0notepad")

    def batch_lines(self, steps):
        """The commands of one case: no value left from the case before, the
        steps in their order, then one run of Pinwell32.exe with no argument,
        waited for. A step that fails ends the batch with a code over 100."""
        lines = ["@echo off"]
        for key in EVERY_KEY:
            for name in (FORCE, PILOT, REFERENCE, USER_FOLDER):
                lines.append('reg delete "%s" /v %s /f >nul 2>&1' % (key, name))
        for root in ("HKLM", "HKCU"):
            lines.append('reg delete "%s\\%s" /f >nul 2>&1' % (root, KEEP_KEY))
            lines.append('reg delete "%s\\%s" /v %s /f >nul 2>&1' % (root, POLICY_KEY, QUARANTINE_DAYS))
        # What the template writes for a policy: of its own, with its text, or
        # with the values typed into its elements.
        template_writes = {"policy": template.writes, "text": template.text_writes,
                           "elements": template.element_writes}
        for step in steps:
            if step[0] in template_writes:
                writes = [("%s\\%s" % (root, key), name, kind, data)
                          for root, key, name, kind, data in template_writes[step[0]](*step[1:])]
            elif step[0] == "env":
                lines.append("set %s=%s" % step[1:])
                continue
            elif step[0] == "value":
                writes = [(step[1], step[3], "REG_SZ", step[2])]
            else:
                lines.append('reg import "%s"' % windows_path_of(template.READY_FILES[WINDOWS.name][step[1]]))
                lines.append("if errorlevel 1 exit /b 102")
                continue
            for key, name, kind, data in writes:
                # A batch file takes "%%" for one "%".
                lines.append('reg add "%s" /v "%s" /t %s /d "%s" /f'
                             % (key, name.replace("%", "%%"), kind, data.replace("%", "%%")))
                lines.append("if errorlevel 1 exit /b 101")
        # No argument: the window closes itself after the run. An error box
        # (a value of the wrong type) would keep it open until the time-out.
        lines.append('start "" /wait "%s"' % windows_path_of(EXE))
        lines.append("exit /b %errorlevel%")
        return lines

    def run_case(self, steps):
        """Lays out the user's own extra entry, Own.lnk, then runs the case's
        batch; fails the test when the batch or Pinwell32.exe failed."""
        wine = self.wine
        wine.write_file(os.path.join(self.user, "Own.lnk"), b"the user's own")
        wine.write_file(wine.unix_path(BATCH), "\r\n".join(self.batch_lines(steps)).encode() + b"\r\n")
        code, output = wine.run("cmd", "/c", BATCH, timeout=90)
        self.assertEqual(code, 0, "the case's batch or Pinwell32.exe failed: %s" % output)

    def switch_after_run(self, steps):
        """True when the run pruned the user's folder (the switch on, its pilot
        off), False when it kept the extra entry."""
        self.run_case(steps)
        self.assertTrue(os.path.exists(os.path.join(self.user, "Notepad.lnk")), "no copy pass")
        return not os.path.exists(os.path.join(self.user, "Own.lnk"))

    def test_first_of_the_four_keys_decides_the_switch_and_its_pilot(self):
        machine_on, machine_off = policy("Machine", "enabled"), policy("Machine", "disabled")
        user_on, user_off = policy("User", "enabled"), policy("User", "disabled")
        cases = [
            ("nothing anywhere: on", [], True),
            ("machine policy enabled: on", [machine_on], True),
            ("machine policy disabled: off", [machine_off], False),
            ("user policy disabled: off", [user_off], False),
            ("machine policy disabled over user policy enabled: off", [user_on, machine_off], False),
            ("machine policy enabled over user policy disabled: on", [user_off, machine_on], True),
            ("user policy enabled over the user's 0: on",
             [value(USER_PREFERENCE, "0"), user_on], True),
            ("machine policy enabled over the machine's off file: on",
             [ready_file("off"), machine_on], True),
            ("user policy disabled over the machine's on file: off",
             [ready_file("on"), user_off], False),
            ("machine's off file: off", [ready_file("off")], False),
            ("machine's on file after its off file: on", [ready_file("off"), ready_file("on")], True),
            ("user's 0 over the machine's on file: off",
             [ready_file("on"), value(USER_PREFERENCE, "0")], False),
            ("user's 1 over the machine's off file: on",
             [ready_file("off"), value(USER_PREFERENCE, "1")], True),
            # Pinwell32 reads the machine's preference in the 32-bit view: on
            # 64-bit Windows a value in the 64-bit view's key is not seen.
            ("machine's 0 in the key of the 64-bit view only",
             [value(MACHINE_KEY_64, "0")], WINDOWS.arch == "win64"),
            # The pilot: with the switch on, nothing is deleted.
            ("machine policy pilot enabled, the switch on by default: kept",
             [policy("Machine", "enabled", PILOT)], False),
            ("user policy pilot enabled under machine policy enabled: kept",
             [machine_on, policy("User", "enabled", PILOT)], False),
            ("machine policy pilot disabled over the user's pilot 1: on",
             [value(USER_PREFERENCE, "1", PILOT), policy("Machine", "disabled", PILOT)], True),
        ]
        for name, steps, on in cases:
            with self.subTest(name, windows=WINDOWS.name):
                self.assertEqual(self.switch_after_run(steps), on)

    # The keep list and the quarantine's retention as the template writes them,
    # read back by the program: on the 64-bit Windows the machine's from the
    # 64-bit view, where the 64-bit reg.exe (as the Group Policy client)
    # writes them.
    def quarantined(self):
        """{quarantine folder name: bytes of Own.lnk in it} in the prefix's
        users' %LOCALAPPDATA%\\Norvane\\Halvard\\Pruned, which is then emptied."""
        found = {}
        users = os.path.join(self.wine.drive_c, "users")
        for user in os.listdir(users):
            pruned = os.path.join(users, user, "AppData", "Local", "Norvane", "Halvard", "Pruned")
            if not os.path.isdir(pruned):
                continue
            for folder in os.listdir(pruned):
                own = os.path.join(pruned, folder, "Own.lnk")
                if os.path.exists(own):
                    with open(own, "rb") as moved:
                        found[folder] = moved.read()
            shutil.rmtree(pruned)
        return found

    def test_template_values_keep_and_quarantine(self):
        keep = "PruneKeepListNames"
        days = "PruneQuarantineDaysNumber"
        cases = [
            ("machine keep list names it: kept",
             [entered("PruneKeepList_Machine", "enabled", {keep: ["Own.lnk"]})], False, False),
            ("user keep list, a pattern in another case: kept",
             [entered("PruneKeepList_User", "enabled", {keep: ["*.txt", "OWN.*"]})], False, False),
            ("machine keep list that names something else: deleted",
             [entered("PruneKeepList_Machine", "enabled", {keep: ["Other ?.lnk"]})], True, False),
            ("machine retention: moved to the quarantine",
             [entered("PruneQuarantineDays_Machine", "enabled", {days: 30})], True, True),
            ("user retention: moved to the quarantine",
             [entered("PruneQuarantineDays_User", "enabled", {days: 7})], True, True),
            ("machine retention disabled over the user's: deleted for good",
             [entered("PruneQuarantineDays_User", "enabled", {days: 7}),
              entered("PruneQuarantineDays_Machine", "disabled")], True, False),
        ]
        for name, steps, gone, moved in cases:
            with self.subTest(name, windows=WINDOWS.name):
                self.quarantined()
                self.assertEqual(self.switch_after_run(steps), gone)
                found = self.quarantined()
                self.assertEqual(list(found.values()), [b"the user's own"] if moved else [])
                for folder in found:
                    self.assertRegex(folder, r"^\d{4}-\d\d-\d\d \d{6}$")

    def test_the_templates_reference_folder_is_read_where_reg_wrote_it(self):
        # A share that the prefix serves from its dosdevices\\unc, this test
        # process's own: a folder for the fleet and one for a department.
        share = "ql-%d" % os.getpid()
        served = os.path.join(self.wine.path, "dosdevices", "unc", "refsrv", share)
        self.addCleanup(shutil.rmtree, served, True)
        self.wine.write_file(os.path.join(served, "fleet", "Fleet.lnk"), b"L\0\0\0fleet")
        self.wine.write_file(os.path.join(served, "sales", "Sales.lnk"), b"L\0\0\0sales")
        fleet = "\\\\refsrv\\%s\\fleet" % share
        department = "\\\\refsrv\\%s\\%%PINWELL_DEPARTMENT%%" % share
        machine = ("text", "Machine", REFERENCE, fleet)
        user = ("text", "User", REFERENCE, department)
        cases = [
            ("machine policy: the fleet's folder", [machine], {"HKLM": fleet}, ["Fleet.lnk"]),
            ("user policy, expanded with the department",
             [user, ("env", "PINWELL_DEPARTMENT", "sales")], {"HKCU": department}, ["Sales.lnk"]),
            ("machine policy over the user's", [user, machine], {"HKLM": fleet, "HKCU": department},
             ["Fleet.lnk"]),
            ("none: under the Windows directory", [], {}, ["Notepad.lnk"]),
        ]
        for name, steps, stored, names in cases:
            with self.subTest(name, windows=WINDOWS.name):
                # Force Exact Synchro is on: the user's folder holds the
                # reference's entries alone.
                self.assertEqual(self.user_folder_after_run(steps), names)
                for root in ("HKLM", "HKCU"):
                    value = self.wine.reg_value("%s\\%s" % (root, POLICY_KEY), REFERENCE)
                    expected = ("REG_EXPAND_SZ", stored[root]) if root in stored else None
                    self.assertEqual(None if value is None else reg_text(value), expected, root)

    def test_the_templates_user_folder_is_read_where_reg_wrote_it(self):
        # The prefix user's folders, from the Quick Launch folder's place
        # under AppData (Roaming) and its profile.
        app_data = os.path.dirname(os.path.dirname(os.path.dirname(self.user)))
        profile = os.path.dirname(os.path.dirname(app_data))
        apps = os.path.join(app_data, "Microsoft", "Windows", "Start Menu", "Programs",
                            "Norvane Apps")
        company = os.path.join(profile, "Desktop", "Company %d" % os.getpid())
        for folder in (apps, company):
            self.addCleanup(shutil.rmtree, folder, True)
        start_menu = "%APPDATA%\\Microsoft\\Windows\\Start Menu\\Programs\\Norvane Apps"
        on_desktop = "%%USERPROFILE%%\\Desktop\\Company %d" % os.getpid()
        machine = ("text", "Machine", USER_FOLDER, start_menu)
        user = ("text", "User", USER_FOLDER, on_desktop)
        cases = [
            ("machine policy: a Start menu folder", [machine], {"HKLM": start_menu}, apps),
            ("user policy: a folder on the desktop", [user], {"HKCU": on_desktop}, company),
            ("machine policy over the user's", [user, machine],
             {"HKLM": start_menu, "HKCU": on_desktop}, apps),
        ]
        for name, steps, stored, used in cases:
            with self.subTest(name, windows=WINDOWS.name):
                for folder in (apps, company):
                    shutil.rmtree(folder, True)
                    self.wine.write_file(os.path.join(folder, "Stale.lnk"), b"L\0\0\0stale")
                self.run_case(steps)
                # Force Exact Synchro is on: the folder named holds the
                # reference's entries alone, the other is left as it was, and
                # so is the Quick Launch folder.
                self.assertEqual(sorted(os.listdir(used)), ["Notepad.lnk"])
                other = company if used == apps else apps
                self.assertEqual(sorted(os.listdir(other)), ["Stale.lnk"])
                self.assertTrue(os.path.exists(os.path.join(self.user, "Own.lnk")))
                for root in ("HKLM", "HKCU"):
                    value = self.wine.reg_value("%s\\%s" % (root, POLICY_KEY), USER_FOLDER)
                    expected = ("REG_EXPAND_SZ", stored[root]) if root in stored else None
                    self.assertEqual(None if value is None else reg_text(value), expected, root)

    def user_folder_after_run(self, steps):
        """The names in the user's folder after one run of the case."""
        self.run_case(steps)
        return sorted(os.listdir(self.user))


def reg_text(stored):
    """The text of a value read back by reg export: a REG_SZ as it is, a
    REG_EXPAND_SZ (hex(2): its UTF-16LE bytes) decoded, its zero dropped."""
    kind, data = stored
    if kind == "REG_SZ":
        return kind, data
    if kind != "hex(2)":
        return stored
    raw = bytes(int(byte, 16) for byte in data.split(",") if byte.strip())
    return "REG_EXPAND_SZ", raw.decode("utf-16-le").rstrip("\0")


if __name__ == "__main__":
    unittest.main()
