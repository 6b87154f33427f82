"""The MSI package under Wine, in a fresh prefix of its own: silent install,
the installed executable, its Run value and its event source, a simulated
logon through the Run value, the same release again repairing, the upgrade to
the next release (built by the test's CMake, tests/deploy/CMakeLists.txt) and
the refused downgrade leaving one copy, RUNATLOGON kept through an upgrade and
a repair whatever the repair's command line says, and a silent uninstall that
leaves nothing behind, the Run value included whatever it is given. Another
build of the same release (the signed build) replaces this one and is
replaced by it in turn, the shipped 1.2.0 upgraded from and then refused over
it, and an upgrade from 1.1.0 takes the Run value as it finds it. The
package's own tables are checked too, read back with msiinfo, for what a
validator would check.

Where it looks depends on the prefix's Windows (wineprefix.py): on the 32-bit
one the package goes to "C:\\Program Files" and HKLM\\Software; on the 64-bit
one, installed by the 64-bit msiexec, this 32-bit package goes to
"C:\\Program Files (x86)" and the 32-bit view of HKLM\\Software, and nothing of
it to the 64-bit ones. The event source lies under HKLM\\SYSTEM, one key for
both."""

import contextlib
import filecmp
import os
import re
import shutil
import subprocess
import tempfile
import unittest
from xml.etree import ElementTree

import peimage
from msitables import msi_properties, msi_table, package_code
from wineprefix import DEPLOY_WINDOWS as WINDOWS
from wineprefix import WinePrefix, tree, windows_path_of

EXE = os.environ.get("PINWELL32_EXE", "")
ICON = os.environ.get("PINWELL32_ICON", "")
MSI = os.environ.get("PINWELL32_MSI", "")  # release N
NEXT_MSI = os.environ.get("PINWELL32_NEXT_MSI", "")  # release N+1, its exe's bytes its own
NEXT_EXE = os.environ.get("PINWELL32_NEXT_EXE", "")
# The package of the builds before release numbers, 1.0.0.4, its exe's bytes its own.
BEFORE_MSI = os.environ.get("PINWELL32_BEFORE_MSI", "")
BEFORE_EXE = os.environ.get("PINWELL32_BEFORE_EXE", "")
# The shipped releases 1.1.0 and 1.2.0, built from their own sources, their
# exes' bytes their own.
MSI_1_1_0 = os.environ.get("PINWELL32_1_1_0_MSI", "")
EXE_1_1_0 = os.environ.get("PINWELL32_1_1_0_EXE", "")
MSI_1_2_0 = os.environ.get("PINWELL32_1_2_0_MSI", "")
EXE_1_2_0 = os.environ.get("PINWELL32_1_2_0_EXE", "")
# Another build of release N: the signed build when this one is unsigned.
SAME_RELEASE_MSI = os.environ.get("PINWELL32_SAME_RELEASE_MSI", "")
SAME_RELEASE_EXE = os.environ.get("PINWELL32_SAME_RELEASE_EXE", "")
RELEASE = os.environ.get("PINWELL_RELEASE", "")
NEXT_RELEASE = os.environ.get("PINWELL_NEXT_RELEASE", "")
UPGRADE_CODE = os.environ.get("PINWELL_UPGRADE_CODE", "")
COMMENTS = os.environ.get("PINWELL_COMMENTS", "")
SOURCE_DIR = os.environ.get("PINWELL_SOURCE_DIR", "")
RUN_VALUE_EXE = os.environ.get("PINWELL_RUN_VALUE_EXE", "")
PREFIX = os.environ.get("PINWELL_DEPLOY_PREFIX", "")
PRODUCT = os.environ.get("PINWELL_PRODUCT_NAME", "")  # the version information's
PACKAGE = os.environ.get("PINWELL_PACKAGE_NAME", "")  # Programs and Features'
SIGNING = os.environ.get("PINWELL_SIGNING", "OFF") == "ON"
MAKER = os.environ.get("PINWELL_MAKER", "")
FILE_VERSION = os.environ.get("PINWELL_FILE_VERSION", "")  # the exe's, whatever the release
REFUSED = "A newer release of %s is already installed." % PACKAGE
# msiexec's 1603 (the install failed), as Wine's exit status gives it (its low byte).
INSTALL_FAILURE = (1603, 1603 & 0xFF)

MAKER_FOLDER = WINDOWS.program_files_32 + "\\Norvane"
PROGRAM_FOLDER = MAKER_FOLDER + "\\Pinwell32"
# The folder and keys that a 64-bit package would use: never this one's.
MAKER_FOLDER_64 = "C:\\Program Files\\Norvane"
RUN = "Software\\Microsoft\\Windows\\CurrentVersion\\Run"
RUN_KEY = "HKLM\\" + WINDOWS.view_32(RUN)
RUN_KEY_64 = "HKLM\\" + RUN
USER_RUN_KEY = "HKCU\\" + RUN
UNINSTALL_KEY = "HKLM\\" + WINDOWS.view_32("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall")
PRODUCTS_KEY = "HKLM\\Software\\Classes\\Installer\\Products"
MAKER_KEY = "Software\\Norvane\\Halvard"
CHOICE = "Software\\Norvane\\Pinwell32"  # the package's: the RUNATLOGON choice
CHOICE_KEY = "HKLM\\" + WINDOWS.view_32(CHOICE)
EVENT_SOURCE = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Pinwell32"
EVENT_SOURCE_KEY = "HKLM\\" + EVENT_SOURCE
OTHER_SOURCE_KEY = EVENT_SOURCE_KEY.rsplit("\\", 1)[0] + "\\Other"


def version_fields(text):
    return tuple(int(field) for field in text.split("."))


def product_code(msi):
    return msi_properties(msi).get("ProductCode")


GUID = re.compile(r"^\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$")
UPGRADE_ONLY_DETECT = 0x002
UPGRADE_MIN_INCLUSIVE = 0x100
UPGRADE_MAX_INCLUSIVE = 0x200
# A custom action's type: its kind in the low six bits (source and target),
# then its options.
ACTION_KIND = 0x3F
ACTION_IN_SCRIPT = 0x400  # deferred
ACTION_NO_IMPERSONATE = 0x800  # deferred, run as the system
# The options each kind of custom action the package uses may carry: type
# 51, a property set from formatted text, runs at once and returns nothing,
# so only the scheduling options (first sequence, once per process, client
# repeat) and the hidden target.
ACTION_OPTIONS = {51: 0x100 | 0x200 | 0x2000}


def in_range(version, low, high, attributes):
    """Whether an Upgrade row's range takes in `version` (fields)."""
    above_low = not low or version > version_fields(low) or (
        version == version_fields(low) and attributes & UPGRADE_MIN_INCLUSIVE)
    below_high = not high or version < version_fields(high) or (
        version == version_fields(high) and attributes & UPGRADE_MAX_INCLUSIVE)
    return bool(above_low and below_high)


def validator_faults(msi):
    """What a package validator would report of the package's tables, as
    texts (none for a sound package): a file hash for a versioned file
    (ICE60); an upgrade range that removes a release above this one, or a
    detection that takes in this release (ICE61; a removal range that takes
    in this release itself, another build of it, is this package's design,
    which ICE61 warns of); an upgrade property that a managed install does
    not take (not among SecureCustomProperties); a component without a key
    path of its own, or with its folder as key path and no CreateFolder row
    (ICE18 and the key path rules); a custom action with a bit that its type
    does not use, the no-impersonate bit without the deferred one among them
    (ICE68); a GUID not in upper case, a component GUID used twice."""
    faults = []
    props = msi_properties(msi)
    release = version_fields(props["ProductVersion"])
    secure = props.get("SecureCustomProperties", "").split(";")
    files = {row[0]: row for row in msi_table(msi, "File")}
    for row in msi_table(msi, "MsiFileHash"):
        if files.get(row[0], [""] * 5)[4]:
            faults.append("file hash for the versioned file " + row[0])
    for code, low, high, _, attributes, _, prop in msi_table(msi, "Upgrade"):
        attributes = int(attributes)
        if attributes & UPGRADE_ONLY_DETECT:
            if in_range(release, low, high, attributes):
                faults.append("%s detects this release" % prop)
        elif not high or version_fields(high) > release:
            faults.append("%s removes a release above this one" % prop)
        if prop not in secure:
            faults.append("%s is not a secure property" % prop)
        if not GUID.match(code):
            faults.append("upgrade code %s" % code)
    for action, kind, _, _, _ in msi_table(msi, "CustomAction"):
        kind = int(kind)
        if kind & ACTION_NO_IMPERSONATE and not kind & ACTION_IN_SCRIPT:
            faults.append("custom action %s: no-impersonate but not deferred" % action)
        options = ACTION_OPTIONS.get(kind & ACTION_KIND)
        if options is None:
            faults.append("custom action %s: type %d, which this check does not know"
                          % (action, kind & ACTION_KIND))
        elif kind & ~ACTION_KIND & ~options:
            faults.append("custom action %s: type %d carries bits %#x that its kind does not use"
                          % (action, kind, kind & ~ACTION_KIND & ~options))
    registry = {row[0]: row for row in msi_table(msi, "Registry")}
    created = {(row[1], row[0]) for row in msi_table(msi, "CreateFolder")}
    seen = {}
    for name, guid, directory, attributes, _, key_path in msi_table(msi, "Component"):
        registry_key = int(attributes) & 0x4  # msidbComponentAttributesRegistryKeyPath
        owner = (registry if registry_key else files).get(key_path, [None, None])
        if key_path and owner[5 if registry_key else 1] != name:
            faults.append("component %s: key path %s is not its own" % (name, key_path))
        if not key_path and (name, directory) not in created:
            faults.append("component %s: its folder as key path, no CreateFolder row" % name)
        if not GUID.match(guid):
            faults.append("component %s: GUID %s" % (name, guid))
        if guid.upper() in seen:
            faults.append("component %s: the GUID of %s" % (name, seen[guid.upper()]))
        seen[guid.upper()] = name
    for name in ("ProductCode", "UpgradeCode"):
        if not GUID.match(props.get(name, "")):
            faults.append("%s %s" % (name, props.get(name)))
    if not GUID.match(package_code(msi)):
        faults.append("package code " + package_code(msi))
    return faults


class PackageTables(unittest.TestCase):
    """What the package holds, read back without installing it."""

    def test_product_values_are_those_of_the_build(self):
        for msi, release in ((MSI, RELEASE), (NEXT_MSI, NEXT_RELEASE),
                             (SAME_RELEASE_MSI, RELEASE)):
            with self.subTest(package=msi):
                props = msi_properties(msi)
                # A search for the product or the program finds it.
                self.assertEqual(props.get("ProductName"), PACKAGE)
                self.assertIn(PRODUCT, PACKAGE.split())
                self.assertIn("Pinwell32", PACKAGE.split())
                self.assertEqual(props.get("Manufacturer"), MAKER)
                self.assertEqual(props.get("ProductVersion"), release)
                self.assertEqual(os.path.basename(msi), "Pinwell32-%s.msi" % release)
                self.assertRegex(props.get("ProductCode"), GUID)
                self.assertEqual(props.get("UpgradeCode"), UPGRADE_CODE)
                self.assertEqual(props.get("ALLUSERS"), "1", "a per-machine package")
                self.assertEqual(props.get("ARPPRODUCTICON"), "Pinwell32.ico")
                self.assertEqual(props.get("ARPCONTACT"), MAKER)
                self.assertEqual(props.get("ARPCOMMENTS"), COMMENTS)
                self.assertNotIn("RUNATLOGON", props, "a default would hide the command line's")
                self.assertIn("RUNATLOGON", props["SecureCustomProperties"].split(";"))
                icons = [row[0] for row in msi_table(msi, "Icon")]
                self.assertEqual(icons, ["Pinwell32.ico"])

    def test_no_two_packages_with_other_contents_share_a_product_code(self):
        # The product code is derived from the release and from what the
        # package carries: another release, and another build of this one
        # (the signed build, whose exe's bytes differ), each have their own.
        # Two builds of one commit share theirs (the reproducible test).
        packages = (MSI, NEXT_MSI, SAME_RELEASE_MSI, MSI_1_2_0)
        codes = [product_code(msi) for msi in packages]
        self.assertEqual(len(set(codes)), len(packages), dict(zip(packages, codes)))
        self.assertEqual(len({package_code(msi) for msi in packages}), len(packages))
        # 1.2.0's, as it shipped: derived from its release alone.
        self.assertEqual(product_code(MSI_1_2_0), "{875153BB-FC97-5F99-9990-FE3BFC25E514}")

    def test_the_upgrade_takes_in_this_release_and_refuses_a_newer_one(self):
        # Removed: every release up to this one, this one's other builds
        # included; detected: a newer release (refused) and a release before
        # 1.2.0 (whose stored choice is not trusted).
        release = version_fields(RELEASE)
        rows = {row[6]: row for row in msi_table(MSI, "Upgrade")}
        self.assertEqual(set(rows), {"OLDERPRODUCTFOUND", "NEWERPRODUCTFOUND",
                                     "RELEASEBEFORE120FOUND"})
        cases = [  # (version, removed, refused as newer, before 1.2.0)
            ((0, 0, 0), True, False, True),
            ((1, 0, 0), True, False, True),
            ((1, 1, 0), True, False, True),
            ((1, 1, 65535), True, False, True),
            ((1, 2, 0), True, False, False),
            (release, True, False, False),
            (release[:2] + (release[2] + 1,), False, True, False),
            ((release[0], release[1] + 1, 0), False, True, False),
        ]
        for version, removed, newer, before in cases:
            with self.subTest(version=version):
                found = {prop: in_range(version, row[1], row[2], int(row[4]))
                         for prop, row in rows.items()}
                self.assertEqual(found, {"OLDERPRODUCTFOUND": removed, "NEWERPRODUCTFOUND": newer,
                                         "RELEASEBEFORE120FOUND": before})
        self.assertTrue(int(rows["NEWERPRODUCTFOUND"][4]) & UPGRADE_ONLY_DETECT)
        self.assertTrue(int(rows["RELEASEBEFORE120FOUND"][4]) & UPGRADE_ONLY_DETECT)
        self.assertFalse(int(rows["OLDERPRODUCTFOUND"][4]) & UPGRADE_ONLY_DETECT)

    def test_custom_actions_set_properties_at_once(self):
        # Each is a property set from formatted text (type 51) and nothing
        # else: no deferred or no-impersonate bit, which wixl adds unless told.
        actions = msi_table(MSI, "CustomAction")
        self.assertEqual({row[0] for row in actions},
                         {"RunValueFound", "NoRunValueFound", "KeepRunAtLogon",
                          "DefaultRunAtLogon", "RepairSameRelease", "RepairSameReleaseMode",
                          "SetInstallLocation"})
        self.assertEqual({row[1] for row in actions}, {"51"})

    def test_an_upgrade_from_before_1_2_0_takes_the_run_value(self):
        # Right after AppSearch, which reads the Run value and the stored
        # choice: the Run value as found, for an upgrade from a release
        # before 1.2.0 given no RUNATLOGON; otherwise the stored choice,
        # then the default.
        sequence = {row[0]: (int(row[2]), row[1])
                    for row in msi_table(MSI, "InstallExecuteSequence")}
        order = ["AppSearch", "RunValueFound", "NoRunValueFound", "KeepRunAtLogon",
                 "DefaultRunAtLogon", "LaunchConditions"]
        self.assertEqual(sorted(order, key=lambda action: sequence[action][0]), order)
        self.assertEqual(sequence["RunValueFound"][1],
                         "RELEASEBEFORE120FOUND AND NOT RUNATLOGON AND PINWELLRUNVALUE")
        self.assertEqual(sequence["NoRunValueFound"][1], "RELEASEBEFORE120FOUND AND NOT RUNATLOGON")
        searched = {row[0]: row[1:4] for row in msi_table(MSI, "RegLocator")}
        found_by = {row[0]: row[1] for row in msi_table(MSI, "AppSearch")}
        self.assertEqual(searched[found_by["PINWELLRUNVALUE"]], ["2", RUN, "Pinwell32"])
        self.assertEqual(searched[found_by["PINWELLRUNATLOGON"]], ["2", CHOICE, "RunAtLogon"])
        actions = {row[0]: row[2:4] for row in msi_table(MSI, "CustomAction")}
        self.assertEqual(actions["RunValueFound"], ["RUNATLOGON", "1"])
        self.assertEqual(actions["NoRunValueFound"], ["RUNATLOGON", "0"])

    def test_release_is_the_changelog_newest(self):
        with open(os.path.join(SOURCE_DIR, "CHANGELOG.md"), encoding="utf-8") as changelog:
            releases = re.findall(r"^## (\d+\.\d+\.\d+)$", changelog.read(), re.M)
        self.assertEqual(releases[:1], [RELEASE], "CHANGELOG.md's newest release")
        self.assertEqual(releases, sorted(set(releases), key=version_fields, reverse=True),
                         "each release once, newest first")

    def test_a_validator_finds_nothing(self):
        for msi in (MSI, NEXT_MSI, SAME_RELEASE_MSI):
            with self.subTest(package=os.path.basename(msi)):
                self.assertEqual(validator_faults(msi), [])

    def test_the_validator_finds_what_1_2_0_shipped_with(self):
        # Its folder component without a CreateFolder row, and wixl's
        # no-impersonate bit on each of its property settings.
        actions = ["KeepRunAtLogon", "DefaultRunAtLogon", "RepairSameRelease",
                   "RepairSameReleaseMode", "SetInstallLocation"]
        self.assertEqual(sorted(validator_faults(MSI_1_2_0)), sorted(
            ["component MakerFolder: its folder as key path, no CreateFolder row"]
            + ["custom action %s: no-impersonate but not deferred" % action for action in actions]
            + ["custom action %s: type 2099 carries bits 0x800 that its kind does not use" % action
               for action in actions]))

    def test_the_validator_checks_find_each_fault(self):
        # Each case: the package changed by its queries, and what must be found.
        component = msi_table(MSI, "Component")[0]

        def older_range(maximum, attributes):
            # The Upgrade table's range is its key: a row is replaced, not changed.
            return ["DELETE FROM `Upgrade` WHERE `ActionProperty` = 'OLDERPRODUCTFOUND'",
                    "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMin`, `VersionMax`, "
                    "`Attributes`, `ActionProperty`) VALUES ('%s', '0.0.0', '%s', %d, "
                    "'OLDERPRODUCTFOUND')" % (UPGRADE_CODE, maximum, attributes)]

        cases = [
            ("a hash for the versioned file",
             "INSERT INTO `MsiFileHash` (`File_`, `Options`, `HashPart1`, `HashPart2`, "
             "`HashPart3`, `HashPart4`) VALUES ('Pinwell32.exe', 0, 1, 2, 3, 4)",
             "file hash for the versioned file Pinwell32.exe"),
            ("an upgrade maximum above the release", older_range(NEXT_RELEASE, 256),
             "OLDERPRODUCTFOUND removes"),
            ("a newer release detected from this one on",
             ["DELETE FROM `Upgrade` WHERE `ActionProperty` = 'NEWERPRODUCTFOUND'",
              "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMin`, `Attributes`, "
              "`ActionProperty`) VALUES ('%s', '%s', 258, 'NEWERPRODUCTFOUND')"
              % (UPGRADE_CODE, RELEASE)], "NEWERPRODUCTFOUND detects"),
            ("an upgrade property a managed install does not take",
             "UPDATE `Property` SET `Value` = 'OLDERPRODUCTFOUND;NEWERPRODUCTFOUND;RUNATLOGON' "
             "WHERE `Property` = 'SecureCustomProperties'",
             "RELEASEBEFORE120FOUND is not a secure property"),
            ("a property set with the no-impersonate bit, as wixl writes it",
             "UPDATE `CustomAction` SET `Type` = 2099 WHERE `Action` = 'KeepRunAtLogon'",
             "custom action KeepRunAtLogon: no-impersonate but not deferred"),
            ("a property set as a deferred action",
             "UPDATE `CustomAction` SET `Type` = 1075 WHERE `Action` = 'SetInstallLocation'",
             "custom action SetInstallLocation: type 1075 carries bits 0x400"),
            ("a custom action of a kind the check does not know",
             "UPDATE `CustomAction` SET `Type` = 34 WHERE `Action` = 'DefaultRunAtLogon'",
             "custom action DefaultRunAtLogon: type 34"),
            ("a key path of another component",
             "UPDATE `Component` SET `KeyPath` = 'Pinwell32.exe' WHERE `Component` = "
             "'MakerFolder'", "component MakerFolder: key path Pinwell32.exe"),
            ("a folder as key path, removed but not made",
             "DELETE FROM `CreateFolder` WHERE `Component_` = 'MakerFolder'",
             "component MakerFolder: its folder as key path, no CreateFolder row"),
            ("a GUID in lower case",
             "UPDATE `Component` SET `ComponentId` = '%s' WHERE `Component` = 'MakerFolder'"
             % component[1].lower(), "component MakerFolder: GUID"),
            ("a component GUID twice",
             "UPDATE `Component` SET `ComponentId` = '%s' WHERE `Component` = 'MakerFolder'"
             % component[1], "component MakerFolder: the GUID of"),
        ]
        with tempfile.TemporaryDirectory() as scratch:
            for name, queries, fault in cases:
                with self.subTest(case=name):
                    changed = os.path.join(scratch, "changed.msi")
                    shutil.copyfile(MSI, changed)
                    queries = [queries] if isinstance(queries, str) else queries
                    subprocess.run(["msibuild", changed] + [arg for query in queries
                                                            for arg in ("-q", query)],
                                   check=True)
                    found = validator_faults(changed)
                    self.assertTrue(any(f.startswith(fault) for f in found),
                                    "%s: %s not among %s" % (name, fault, found))

    def test_downgrade_refused_with_its_message(self):
        # NEWERPRODUCTFOUND (a release above this one) stops the install at
        # its launch conditions, before anything changes, with this message.
        self.assertEqual(msi_table(MSI, "LaunchCondition"),
                         [["NOT NEWERPRODUCTFOUND", REFUSED + " Uninstall it first to install "
                           "release %s." % RELEASE]])
        sequence = {row[0]: int(row[2]) for row in msi_table(MSI, "InstallExecuteSequence")}
        self.assertLess(sequence["FindRelatedProducts"], sequence["LaunchConditions"])
        # The older releases go before this one's files are laid down, so that
        # the exe is this release's even with the same version information.
        self.assertLess(sequence["InstallValidate"], sequence["RemoveExistingProducts"])
        self.assertLess(sequence["RemoveExistingProducts"], sequence["InstallInitialize"])

    def test_it_writes_the_run_value_and_the_event_source_and_nothing_else(self):
        # Root 2 is HKLM. Neither PinwellForce nor the reference folder is
        # the package's business. The event source's key is removed whole on
        # uninstall (the name "-" with no value). The Run value has a
        # component of its own, left out by RUNATLOGON=0, a choice kept for
        # upgrades and repairs.
        source = EVENT_SOURCE.lower()
        # Keys compared without case or a closing backslash, as Windows reads them.
        rows = {(row[1], row[2].rstrip("\\").lower(), row[3]): row[4:]
                for row in msi_table(MSI, "Registry")}
        self.assertEqual(rows, {
            ("2", RUN.lower(), "Pinwell32"): ['"[#Pinwell32.exe]"', "RunAtLogon"],
            ("2", source, "EventMessageFile"): ["[#Pinwell32.exe]", "Program"],
            ("2", source, "TypesSupported"): ["#7", "Program"],
            ("2", source, "-"): ["", "Program"],
            ("2", CHOICE.lower(), "RunAtLogon"): ["[RUNATLOGON]", "Program"],
        })
        # Removed on uninstall whatever RUNATLOGON says; a Run value left
        # behind is removed whenever the program is installed, before the Run
        # value's component writes it again.
        conditions = {row[0]: row[4] for row in msi_table(MSI, "Component")}
        self.assertEqual(conditions, {"Program": "",
                                      "RunAtLogon": 'RUNATLOGON <> "0" OR REMOVE ~= "ALL"',
                                      "MakerFolder": ""})
        self.assertEqual(msi_table(MSI, "RemoveRegistry"),
                         [["StaleRunValue", "2", RUN, "Pinwell32", "Program"]])
        sequence = {row[0]: int(row[2]) for row in msi_table(MSI, "InstallExecuteSequence")}
        self.assertLess(sequence["RemoveRegistryValues"], sequence["WriteRegistryValues"])
        self.assertEqual([row[0] for row in msi_table(MSI, "File")], ["Pinwell32.exe"])
        folders = {row[0]: row[1:] for row in msi_table(MSI, "Directory")}
        self.assertEqual(folders["INSTALLFOLDER"], ["MAKERFOLDER", "PINWEL~1|Pinwell32"])
        self.assertEqual(folders["MAKERFOLDER"], ["ProgramFilesFolder", "Norvane"])
        self.assertEqual(set(folders), {"TARGETDIR", "ProgramFilesFolder", "MAKERFOLDER",
                                        "INSTALLFOLDER"})
        # The Norvane folder's component, which has no key path: its folder
        # made, and removed on uninstall when empty.
        self.assertEqual(msi_table(MSI, "CreateFolder"), [["MAKERFOLDER", "MakerFolder"]])
        self.assertEqual(sorted(msi_table(MSI, "RemoveFile")),
                         [["RemoveInstallFolder", "Program", "", "INSTALLFOLDER", "2"],
                          ["RemoveMakerFolder", "MakerFolder", "", "MAKERFOLDER", "2"]])

    def test_the_file_is_versioned_as_the_exe_with_its_short_name(self):
        # Without a version Windows Installer treats the file as unversioned.
        # The exe's version stays the one it has always shown, whatever the
        # release (the end-to-end ResourcesTest reads its texts).
        for msi, exe in ((MSI, EXE), (NEXT_MSI, NEXT_EXE), (SAME_RELEASE_MSI, SAME_RELEASE_EXE)):
            with self.subTest(package=msi):
                image = peimage.PeImage(exe)
                [row] = msi_table(msi, "File")
                file_name, size, version, language = row[2:6]
                self.assertEqual(file_name, "PINWEL~1.EXE|Pinwell32.exe")
                self.assertEqual(int(size), os.path.getsize(exe))
                self.assertEqual(version, image.file_version())
                self.assertEqual(version, FILE_VERSION)
                self.assertEqual(language,
                                 ",".join(str(lang) for lang, _ in image.translations()))


class ShippedExecutable(unittest.TestCase):
    """The Pinwell32.exe that the package takes in, read as a PE file."""

    def setUp(self):
        self.exe = peimage.PeImage(EXE)

    def test_terminal_server_aware(self):
        self.assertTrue(self.exe.dll_characteristics & peimage.TERMINAL_SERVER_AWARE)

    def test_no_debug_sections_and_its_symbols_beside_it(self):
        names = self.exe.section_names()
        self.assertIn(".text", names)
        self.assertEqual([n for n in names if n.startswith(".debug")], [])
        link = self.exe.debug_link()
        self.assertEqual(link[0], os.path.basename(EXE) + ".debug")
        symbols = os.path.join(os.path.dirname(EXE), link[0])
        self.assertEqual(link[1], peimage.crc32_of(symbols), "the link's checksum")
        self.assertIn(".debug_info", peimage.PeImage(symbols).section_names())

    def test_signed_exactly_when_the_build_signs(self):
        self.assertEqual(self.exe.signed(), SIGNING)

    def test_version_strings_name_the_release_beside_the_fixed_ones(self):
        # The version values stay what the program has always shown, in
        # every release; PinwellRelease names the release that this build is.
        self.assertEqual(self.exe.version_strings(), {"040C04E4": {
            "CompanyName": MAKER,
            "FileVersion": FILE_VERSION,
            "LegalTrademarks": PRODUCT,
            "OriginalFilename": PRODUCT,
            "ProductName": PRODUCT,
            "ProductVersion": "1.15",
            "Comments": "",
            "PinwellRelease": RELEASE,
        }})
        self.assertEqual(FILE_VERSION, "1.0.0.4")
        self.assertEqual(PRODUCT, "Halvard")
        self.assertEqual(self.exe.file_version(), "1.0.0.4")

    def test_subsystem_of_windows_vista(self):
        self.assertEqual(self.exe.subsystem_version, (6, 0))

    def test_no_time_stamps(self):
        # The same commit links to the same bytes: no time in the headers of
        # the exe and its symbol file, nor in the resource tree.
        symbols = peimage.PeImage(os.path.join(os.path.dirname(EXE), self.exe.debug_link()[0]))
        self.assertEqual((self.exe.time_stamp, symbols.time_stamp), (0, 0))
        self.assertEqual(set(self.exe.resource_time_stamps()), {0})

    def test_manifest_names_every_windows_from_vista_to_11(self):
        manifest = ElementTree.fromstring(self.exe.resource(peimage.RT_MANIFEST))
        found = {element.get("Id") for element in manifest.iter(
            "{urn:schemas-microsoft-com:compatibility.v1}supportedOS")}
        self.assertEqual(found, {
            "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  # Vista, Server 2008
            "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7, Server 2008 R2
            "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8, Server 2012
            "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1, Server 2012 R2
            "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11, Server 2016 on
        })


class PackageUnderWine(unittest.TestCase):
    """One machine's life with the package, step after step; and RUNATLOGON
    through an upgrade. Each test leaves the package uninstalled."""

    @classmethod
    def setUpClass(cls):
        for name, value in (("PINWELL32_EXE", EXE), ("PINWELL32_ICON", ICON),
                            ("PINWELL32_MSI", MSI), ("PINWELL32_NEXT_MSI", NEXT_MSI),
                            ("PINWELL32_NEXT_EXE", NEXT_EXE),
                            ("PINWELL32_BEFORE_MSI", BEFORE_MSI),
                            ("PINWELL32_BEFORE_EXE", BEFORE_EXE),
                            ("PINWELL32_1_1_0_MSI", MSI_1_1_0), ("PINWELL32_1_1_0_EXE", EXE_1_1_0),
                            ("PINWELL32_1_2_0_MSI", MSI_1_2_0), ("PINWELL32_1_2_0_EXE", EXE_1_2_0),
                            ("PINWELL32_SAME_RELEASE_MSI", SAME_RELEASE_MSI),
                            ("PINWELL32_SAME_RELEASE_EXE", SAME_RELEASE_EXE),
                            ("PINWELL_RUN_VALUE_EXE", RUN_VALUE_EXE),
                            ("PINWELL_DEPLOY_PREFIX", PREFIX)):
            if not value:
                raise RuntimeError(name + " is not set")
        cls.wine = WinePrefix(PREFIX)
        cls.wine.make_fresh()

    def msiexec(self, *args):
        code, output = self.wine.run("msiexec", *args, timeout=300)
        return code, output

    def install(self, msi, *properties):
        code, output = self.msiexec("/i", windows_path_of(msi), "/qn", *properties)
        self.assertEqual(code, 0, "msiexec /i %s %s failed:\n%s" % (msi, properties, output))

    def uninstall(self, msi, *properties):
        code, output = self.msiexec("/x", windows_path_of(msi), "/qn", *properties)
        self.assertEqual(code, 0, output)
        self.assertEqual(self.entries(), {})
        self.assertIsNone(self.run_value())
        self.assertIsNone(self.wine.reg_values(CHOICE_KEY), "the RUNATLOGON choice stayed")

    @contextlib.contextmanager
    def left_clean(self):
        """Around one case: whatever it left installed (a case that failed)
        uninstalled by its product code, so that the next case starts as the
        others do."""
        try:
            yield
        finally:
            for code in self.entries():
                self.msiexec("/x", code, "/qn")

    def entries(self):
        """The Add/Remove Programs entries of the product: {product code: values}."""
        found = {}
        for key in self.wine.reg_subkeys(UNINSTALL_KEY):
            values = self.wine.reg_values(key) or {}
            if values.get("DisplayName") == ("REG_SZ", PACKAGE):
                found[key.rsplit("\\", 1)[1]] = values
        return found

    def run_value(self):
        return (self.wine.reg_values(RUN_KEY) or {}).get("Pinwell32")

    def assert_one_copy(self, release, exe, run_at_logon=True):
        """One release installed, its exe in place and its keys written;
        returns its product code."""
        entries = self.entries()
        self.assertEqual(len(entries), 1, "Add/Remove Programs entries: %s" % list(entries))
        values = next(iter(entries.values()))
        self.assertEqual(values.get("DisplayVersion"), ("REG_SZ", release))
        self.assertEqual(values.get("Publisher"), ("REG_SZ", MAKER))
        self.assertEqual(values.get("Contact"), ("REG_SZ", MAKER))
        self.assertEqual(values.get("Comments"), ("REG_SZ", COMMENTS))
        self.assertEqual(values.get("InstallLocation"), ("REG_SZ", PROGRAM_FOLDER + "\\"))
        folder = self.wine.unix_path(PROGRAM_FOLDER)
        self.assertEqual(os.listdir(folder), ["Pinwell32.exe"])
        self.assertEqual(os.listdir(self.wine.unix_path(MAKER_FOLDER)), ["Pinwell32"])
        self.assertTrue(filecmp.cmp(os.path.join(folder, "Pinwell32.exe"), exe, shallow=False),
                        "the installed Pinwell32.exe is not release %s's" % release)
        self.assertEqual(self.run_value(),
                         ("REG_SZ", '"%s\\Pinwell32.exe"' % PROGRAM_FOLDER) if run_at_logon
                         else None)
        self.assertEqual(self.wine.reg_values(CHOICE_KEY),
                         {"RunAtLogon": ("REG_SZ", "1" if run_at_logon else "0")})
        self.assertEqual(self.wine.reg_values(EVENT_SOURCE_KEY), {
            "EventMessageFile": ("REG_SZ", PROGRAM_FOLDER + "\\Pinwell32.exe"),
            "TypesSupported": ("dword", "00000007"),
        })
        self.assert_nothing_in_the_64_bit_places()
        return next(iter(entries))

    def assert_nothing_in_the_64_bit_places(self):
        """On 64-bit Windows, nothing of this 32-bit package in the folder and
        the Run key of 64-bit programs."""
        if WINDOWS.arch == "win32":
            return
        self.assertFalse(os.path.exists(self.wine.unix_path(MAKER_FOLDER_64)),
                         "a 32-bit package installed into the 64-bit Program Files")
        self.assertNotIn("Pinwell32", self.wine.reg_values(RUN_KEY_64) or {},
                         "the Run value of a 32-bit package in the 64-bit view")

    def product_icon(self):
        """The file that the installed product's icon (ARPPRODUCTICON) was put in."""
        for key in self.wine.reg_subkeys(PRODUCTS_KEY):
            values = self.wine.reg_values(key) or {}
            if values.get("ProductName") == ("REG_SZ", PACKAGE):
                return values.get("ProductIcon")
        return None

    def test_install_logon_repair_upgrade_downgrade_uninstall(self):
        wine = self.wine
        reference, user = wine.quick_launch_folders()
        shortcuts = {"Notepad.lnk": b"L\0\0\0notepad", "Mail.lnk": b"L\0\0\0mail"}
        for name, content in shortcuts.items():
            wine.write_file(os.path.join(reference, name), content)
        wine.write_file(os.path.join(user, "Notepad.lnk"), b"outdated")
        wine.write_file(os.path.join(user, "Stale.lnk"), b"stale")
        wine.make_folder(os.path.join(user, "User Pinned"))
        reference_before = tree(reference)
        # Another program's event source beside the one the package adds.
        other_source = ("REG_SZ", "C:\\windows\\system32\\other.dll")
        code, output = wine.run("reg", "add", OTHER_SOURCE_KEY, "/v", "EventMessageFile",
                                "/t", other_source[0], "/d", other_source[1], "/f")
        self.assertEqual(code, 0, output)

        # Silent install of release N.
        self.install(MSI)
        self.assertEqual(self.assert_one_copy(RELEASE, EXE), product_code(MSI))
        self.assertEqual(wine.reg_values(USER_RUN_KEY) or {}, {},
                         "a per-machine package writes no user Run value")
        icon = self.product_icon()
        self.assertIsNotNone(icon, "no ProductIcon for Add/Remove Programs")
        with open(wine.unix_path(icon[1]), "rb") as shown, open(ICON, "rb") as built:
            self.assertEqual(shown.read(), built.read(), "the product icon is not MAINICON")
        for key in ("HKLM\\" + MAKER_KEY, "HKLM\\" + WINDOWS.view_32(MAKER_KEY),
                    "HKCU\\" + MAKER_KEY):
            self.assertIsNone(wine.reg_values(key), "the package wrote under " + key)
        self.assertEqual(tree(reference), reference_before, "the install touched the reference folder")

        # A logon: the Run value's command line, run as it stands.
        code, output = wine.run(RUN_VALUE_EXE, "Pinwell32", "90", timeout=150)
        self.assertEqual(code, 0, output)
        expected = dict(shortcuts, **{"User Pinned": None})
        self.assertEqual(tree(user), expected,
                         "after the logon the user's folder is the reference's, its folder kept")
        self.assertEqual(tree(reference), reference_before)
        user_after_logon = tree(user)

        # The same release again repairs it: a lost exe and Run value are back.
        os.unlink(wine.unix_path(PROGRAM_FOLDER + "\\Pinwell32.exe"))
        code, output = wine.run("reg", "delete", RUN_KEY, "/v", "Pinwell32", "/f")
        self.assertEqual(code, 0, output)
        self.install(MSI)
        self.assertEqual(self.assert_one_copy(RELEASE, EXE), product_code(MSI))

        # Release N+1 replaces it: its own exe (the same version information),
        # its own product code, one entry.
        self.install(NEXT_MSI)
        self.assertEqual(self.assert_one_copy(NEXT_RELEASE, NEXT_EXE), product_code(NEXT_MSI))

        # N over N+1 is refused at its launch conditions and changes nothing.
        code, output = self.msiexec("/i", windows_path_of(MSI), "/qn")
        self.assertIn(code, INSTALL_FAILURE, "an older release installed over a newer one")
        self.assertEqual(self.assert_one_copy(NEXT_RELEASE, NEXT_EXE), product_code(NEXT_MSI))

        # Silent uninstall: no file, no folder (Norvane included, which Wine
        # would leave behind empty unless the package removes it), no Run value.
        self.uninstall(NEXT_MSI)
        self.assertFalse(os.path.exists(wine.unix_path(PROGRAM_FOLDER)))
        self.assertFalse(os.path.exists(wine.unix_path(MAKER_FOLDER)))
        self.assertTrue(os.path.isdir(wine.unix_path(WINDOWS.program_files_32)))
        self.assertIsNone(wine.reg_values(EVENT_SOURCE_KEY), "the event source is still there")
        self.assertEqual(wine.reg_values(OTHER_SOURCE_KEY), {"EventMessageFile": other_source},
                         "the uninstall touched another program's event source")
        self.assert_nothing_in_the_64_bit_places()
        self.assertIsNone(self.product_icon())
        self.assertEqual(tree(reference), reference_before, "the uninstall touched the reference folder")
        self.assertEqual(tree(user), user_after_logon, "the uninstall touched the user's folder")

    def test_upgrade_from_the_builds_before_release_numbers(self):
        # Their package (1.0.0.4, which Windows Installer reads as 1.0.0) is
        # replaced like any older release, its Run value taken as the choice
        # to run at logon, or its absence where a site removed it (to start
        # Pinwell32 from a logon script); put back over this release, it
        # refuses itself.
        for run_value_kept in (True, False):
            with self.subTest(run_value_kept=run_value_kept), self.left_clean():
                code, output = self.msiexec("/i", windows_path_of(BEFORE_MSI), "/qn")
                self.assertEqual(code, 0, output)
                self.assertEqual(self.run_value(),
                                 ("REG_SZ", '"%s\\Pinwell32.exe"' % PROGRAM_FOLDER))
                installed = self.wine.unix_path(PROGRAM_FOLDER + "\\Pinwell32.exe")
                self.assertTrue(filecmp.cmp(installed, BEFORE_EXE, shallow=False))
                if not run_value_kept:
                    code, output = self.wine.run("reg", "delete", RUN_KEY, "/v", "Pinwell32",
                                                 "/f")
                    self.assertEqual(code, 0, output)
                self.install(MSI)
                self.assertEqual(self.assert_one_copy(RELEASE, EXE, run_value_kept),
                                 product_code(MSI))
                code, output = self.msiexec("/i", windows_path_of(BEFORE_MSI), "/qn")
                self.assertIn(code, INSTALL_FAILURE,
                              "the 1.0.0.4 package installed over this release")
                self.assertEqual(self.assert_one_copy(RELEASE, EXE, run_value_kept),
                                 product_code(MSI))
                self.uninstall(MSI)
                self.assertFalse(os.path.exists(self.wine.unix_path(MAKER_FOLDER)))
                self.assertIsNone(self.wine.reg_values(EVENT_SOURCE_KEY))

    def test_another_build_of_the_release_replaces_it_and_an_older_release_is_refused(self):
        # From 1.2.0 as it shipped, with the choice made there: this release's
        # package over it; the signed build of this release over that, then
        # the unsigned one again, each replacing the other (exit 0, one entry,
        # its own exe, the choice kept); then 1.2.0 refused over it.
        for at_install, run_at_logon in (([], True), (["RUNATLOGON=0"], False)):
            with self.subTest(at_install=at_install), self.left_clean():
                self.install(MSI_1_2_0, *at_install)
                self.assertEqual(self.assert_one_copy("1.2.0", EXE_1_2_0, run_at_logon),
                                 product_code(MSI_1_2_0))
                for msi, exe in ((MSI, EXE), (SAME_RELEASE_MSI, SAME_RELEASE_EXE), (MSI, EXE)):
                    self.install(msi)
                    self.assertEqual(self.assert_one_copy(RELEASE, exe, run_at_logon),
                                     product_code(msi))
                code, output = self.msiexec("/i", windows_path_of(MSI_1_2_0), "/qn")
                self.assertIn(code, INSTALL_FAILURE, "1.2.0 installed over release " + RELEASE)
                self.assertEqual(self.assert_one_copy(RELEASE, EXE, run_at_logon),
                                 product_code(MSI))
                self.uninstall(MSI)
                self.assertFalse(os.path.exists(self.wine.unix_path(MAKER_FOLDER)))

    def test_an_upgrade_from_1_1_0_takes_the_run_value_as_it_finds_it(self):
        # 1.1.0's repair given RUNATLOGON rewrote the stored choice and left
        # the Run value as it was (on Windows the Run value's component is
        # not evaluated again in a reinstall; Wine's repair writes it when
        # given 1, so the test takes it away again, as Windows leaves it).
        # The upgrade keeps what the machine did at logon, unless its own
        # command line says otherwise.
        # (case, RUNATLOGON at 1.1.0's install, at its repair, at the
        # upgrade, the Run value after the upgrade)
        cases = [
            ("installed with 1, repaired with 0: runs at logon, kept", [], ["RUNATLOGON=0"], [],
             True),
            ("installed with 0, repaired with 1: does not run at logon, kept", ["RUNATLOGON=0"],
             ["RUNATLOGON=1"], [], False),
            ("installed with 0, repaired with 1, upgraded with 1", ["RUNATLOGON=0"],
             ["RUNATLOGON=1"], ["RUNATLOGON=1"], True),
            ("installed with 0, never repaired", ["RUNATLOGON=0"], [], [], False),
        ]
        for name, at_install, at_repair, at_upgrade, after in cases:
            with self.subTest(case=name), self.left_clean():
                self.install(MSI_1_1_0, *at_install)
                if at_repair:
                    self.install(MSI_1_1_0, *at_repair)
                    stored = at_repair[0].split("=")[1]
                    self.assertEqual(self.wine.reg_values(CHOICE_KEY),
                                     {"RunAtLogon": ("REG_SZ", stored)})
                    if stored == "1" and self.run_value() is not None:
                        code, output = self.wine.run("reg", "delete", RUN_KEY, "/v", "Pinwell32",
                                                     "/f")
                        self.assertEqual(code, 0, output)
                    # The stored choice and the Run value disagree.
                    self.assertEqual(self.run_value() is not None, stored == "0")
                self.install(MSI, *at_upgrade)
                self.assertEqual(self.assert_one_copy(RELEASE, EXE, run_at_logon=after),
                                 product_code(MSI))
                self.uninstall(MSI)

    def test_run_at_logon_kept_through_an_upgrade(self):
        # (case, RUNATLOGON at install, at the upgrade, Run value after each)
        cases = [
            ("left out at install, kept out", ["RUNATLOGON=0"], [], False, False),
            ("the default, kept", [], [], True, True),
            ("left out, then asked for", ["RUNATLOGON=0"], ["RUNATLOGON=1"], False, True),
        ]
        for name, at_install, at_upgrade, before, after in cases:
            with self.subTest(case=name):
                self.install(MSI, *at_install)
                self.assert_one_copy(RELEASE, EXE, run_at_logon=before)
                # A repair keeps the choice too.
                self.install(MSI)
                self.assert_one_copy(RELEASE, EXE, run_at_logon=before)
                self.install(NEXT_MSI, *at_upgrade)
                self.assert_one_copy(NEXT_RELEASE, NEXT_EXE, run_at_logon=after)
                self.uninstall(NEXT_MSI)

    def test_a_repair_keeps_the_stored_choice_and_an_uninstall_removes_the_run_value(self):
        # (case, RUNATLOGON at install, at the repair, at the uninstall, the
        # choice kept, a Run value left by an older release before the repair)
        cases = [
            ("the default, repaired with 0, uninstalled with 0", [], ["RUNATLOGON=0"],
             ["RUNATLOGON=0"], True, False),
            ("0, repaired with 1, uninstalled with 1", ["RUNATLOGON=0"], ["RUNATLOGON=1"],
             ["RUNATLOGON=1"], False, False),
            ("0, a Run value left behind, repaired", ["RUNATLOGON=0"], [], [], False, True),
        ]
        for name, at_install, at_repair, at_uninstall, kept, left_behind in cases:
            with self.subTest(case=name):
                self.install(MSI, *at_install)
                self.assert_one_copy(RELEASE, EXE, run_at_logon=kept)
                if left_behind:
                    code, output = self.wine.run("reg", "add", RUN_KEY, "/v", "Pinwell32", "/t",
                                                 "REG_SZ", "/d", "C:\old\Pinwell32.exe", "/f")
                    self.assertEqual(code, 0, output)
                self.install(MSI, *at_repair)
                # The Run value and the stored choice agree: the install's.
                self.assert_one_copy(RELEASE, EXE, run_at_logon=kept)
                # No Run value, no choice, no entry, no folder left.
                self.uninstall(MSI, *at_uninstall)
                self.assertFalse(os.path.exists(self.wine.unix_path(MAKER_FOLDER)))
                self.assertIsNone(self.wine.reg_values(EVENT_SOURCE_KEY))


if __name__ == "__main__":
    unittest.main()
