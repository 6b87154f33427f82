"""The MSI package under Wine, in a fresh prefix of its own: silent install,
the installed executable, its Run value and its event source, a simulated
logon through the Run value, the same release again repairing, the upgrade to
the next release (built by the test's CMake, tests/deploy/CMakeLists.txt) and
the refused downgrade leaving one copy, RUNATLOGON kept through an upgrade and
a repair whatever the repair's command line says, and a silent uninstall that
leaves nothing behind, the Run value included whatever it is given. The package's own tables
are checked too, read back with msiinfo, for what a validator would check.

Where it looks depends on the prefix's Windows (wineprefix.py): on the 32-bit
one the package goes to "C:\\Program Files" and HKLM\\Software; on the 64-bit
one, installed by the 64-bit msiexec, this 32-bit package goes to
"C:\\Program Files (x86)" and the 32-bit view of HKLM\\Software, and nothing of
it to the 64-bit ones. The event source lies under HKLM\\SYSTEM, one key for
both."""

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
RELEASE = os.environ.get("PINWELL_RELEASE", "")
NEXT_RELEASE = os.environ.get("PINWELL_NEXT_RELEASE", "")
PRODUCT_CODE = os.environ.get("PINWELL_PRODUCT_CODE", "")
NEXT_PRODUCT_CODE = os.environ.get("PINWELL_NEXT_PRODUCT_CODE", "")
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


GUID = re.compile(r"^\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$")
UPGRADE_ONLY_DETECT = 0x002
UPGRADE_MIN_INCLUSIVE = 0x100
UPGRADE_MAX_INCLUSIVE = 0x200


def validator_faults(msi):
    """What a package validator would report of the package's tables, as
    texts (none for a sound package): a file hash for a versioned file
    (ICE60), an upgrade range that takes in this release or above it (ICE61),
    a component without a key path of its own (ICE18 and the key path rules),
    a GUID not in upper case, a component GUID used twice."""
    faults = []
    props = msi_properties(msi)
    release = version_fields(props["ProductVersion"])
    files = {row[0]: row for row in msi_table(msi, "File")}
    for row in msi_table(msi, "MsiFileHash"):
        if files.get(row[0], [""] * 5)[4]:
            faults.append("file hash for the versioned file " + row[0])
    for code, low, high, _, attributes, _, prop in msi_table(msi, "Upgrade"):
        attributes = int(attributes)
        if attributes & UPGRADE_ONLY_DETECT:
            if not low or version_fields(low) < release or (
                    version_fields(low) == release and attributes & UPGRADE_MIN_INCLUSIVE):
                faults.append("%s detects this release or below" % prop)
        elif not high or version_fields(high) > release or (
                version_fields(high) == release and attributes & UPGRADE_MAX_INCLUSIVE):
            faults.append("%s removes this release or above it" % prop)
        if not GUID.match(code):
            faults.append("upgrade code %s" % code)
    registry = {row[0]: row for row in msi_table(msi, "Registry")}
    folders = {(row[1], row[3]) for row in msi_table(msi, "RemoveFile") if not row[2]}
    folders |= {(row[1], row[0]) for row in msi_table(msi, "CreateFolder")}
    seen = {}
    for name, guid, directory, attributes, _, key_path in msi_table(msi, "Component"):
        registry_key = int(attributes) & 0x4  # msidbComponentAttributesRegistryKeyPath
        owner = (registry if registry_key else files).get(key_path, [None, None])
        if key_path and owner[5 if registry_key else 1] != name:
            faults.append("component %s: key path %s is not its own" % (name, key_path))
        if not key_path and (name, directory) not in folders:
            faults.append("component %s: its folder as key path, neither made nor removed"
                          % name)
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
        for msi, release, product_code in ((MSI, RELEASE, PRODUCT_CODE),
                                           (NEXT_MSI, NEXT_RELEASE, NEXT_PRODUCT_CODE)):
            with self.subTest(release=release):
                props = msi_properties(msi)
                # A search for the product or the program finds it.
                self.assertEqual(props.get("ProductName"), PACKAGE)
                self.assertIn(PRODUCT, PACKAGE.split())
                self.assertIn("Pinwell32", PACKAGE.split())
                self.assertEqual(props.get("Manufacturer"), MAKER)
                self.assertEqual(props.get("ProductVersion"), release)
                self.assertEqual(os.path.basename(msi), "Pinwell32-%s.msi" % release)
                # Derived from the release by the build: the same for every
                # build of it, another for the next one.
                self.assertEqual(props.get("ProductCode"), product_code)
                self.assertEqual(props.get("UpgradeCode"), UPGRADE_CODE)
                self.assertEqual(props.get("ALLUSERS"), "1", "a per-machine package")
                self.assertEqual(props.get("ARPPRODUCTICON"), "Pinwell32.ico")
                self.assertEqual(props.get("ARPCONTACT"), MAKER)
                self.assertEqual(props.get("ARPCOMMENTS"), COMMENTS)
                self.assertNotIn("RUNATLOGON", props, "a default would hide the command line's")
                self.assertIn("RUNATLOGON", props["SecureCustomProperties"].split(";"))
                icons = [row[0] for row in msi_table(msi, "Icon")]
                self.assertEqual(icons, ["Pinwell32.ico"])
        self.assertNotEqual(PRODUCT_CODE, NEXT_PRODUCT_CODE)
        self.assertNotEqual(package_code(MSI), package_code(NEXT_MSI))

    def test_release_is_the_changelog_newest(self):
        with open(os.path.join(SOURCE_DIR, "CHANGELOG.md"), encoding="utf-8") as changelog:
            releases = re.findall(r"^## (\d+\.\d+\.\d+)$", changelog.read(), re.M)
        self.assertEqual(releases[:1], [RELEASE], "CHANGELOG.md's newest release")
        self.assertEqual(releases, sorted(set(releases), key=version_fields, reverse=True),
                         "each release once, newest first")

    def test_a_validator_finds_nothing(self):
        for msi in (MSI, NEXT_MSI):
            with self.subTest(package=os.path.basename(msi)):
                self.assertEqual(validator_faults(msi), [])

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
            ("the upgrade maximum included", older_range(RELEASE, 768),
             "OLDERPRODUCTFOUND removes"),
            ("a newer release detected from this one on",
             ["DELETE FROM `Upgrade` WHERE `ActionProperty` = 'NEWERPRODUCTFOUND'",
              "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMin`, `Attributes`, "
              "`ActionProperty`) VALUES ('%s', '%s', 258, 'NEWERPRODUCTFOUND')"
              % (UPGRADE_CODE, RELEASE)], "NEWERPRODUCTFOUND detects"),
            ("a key path of another component",
             "UPDATE `Component` SET `KeyPath` = 'Pinwell32.exe' WHERE `Component` = "
             "'MakerFolder'", "component MakerFolder: key path Pinwell32.exe"),
            ("a folder as key path, never made",
             "DELETE FROM `RemoveFile` WHERE `Component_` = 'MakerFolder'",
             "component MakerFolder: its folder as key path"),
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
        self.assertEqual(msi_table(MSI, "CreateFolder"), [])

    def test_the_file_is_versioned_as_the_exe_with_its_short_name(self):
        # Without a version Windows Installer treats the file as unversioned.
        # The exe's version stays the one it has always shown, whatever the
        # release (the end-to-end ResourcesTest reads its texts).
        for msi, exe in ((MSI, EXE), (NEXT_MSI, NEXT_EXE)):
            with self.subTest(package=os.path.basename(msi)):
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
        self.assertEqual(self.assert_one_copy(RELEASE, EXE), PRODUCT_CODE)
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
        self.assertEqual(self.assert_one_copy(RELEASE, EXE), PRODUCT_CODE)

        # Release N+1 replaces it: its own exe (the same version information),
        # its own product code, one entry.
        self.install(NEXT_MSI)
        self.assertEqual(self.assert_one_copy(NEXT_RELEASE, NEXT_EXE), NEXT_PRODUCT_CODE)

        # N over N+1 is refused at its launch conditions and changes nothing.
        code, output = self.msiexec("/i", windows_path_of(MSI), "/qn")
        self.assertIn(code, INSTALL_FAILURE, "an older release installed over a newer one")
        self.assertEqual(self.assert_one_copy(NEXT_RELEASE, NEXT_EXE), NEXT_PRODUCT_CODE)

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
        # to run at logon; put back over this release, it refuses itself.
        code, output = self.msiexec("/i", windows_path_of(BEFORE_MSI), "/qn")
        self.assertEqual(code, 0, output)
        self.assertEqual(self.run_value(),
                         ("REG_SZ", '"%s\\Pinwell32.exe"' % PROGRAM_FOLDER))
        installed = self.wine.unix_path(PROGRAM_FOLDER + "\\Pinwell32.exe")
        self.assertTrue(filecmp.cmp(installed, BEFORE_EXE, shallow=False))
        self.install(MSI)
        self.assertEqual(self.assert_one_copy(RELEASE, EXE), PRODUCT_CODE)
        code, output = self.msiexec("/i", windows_path_of(BEFORE_MSI), "/qn")
        self.assertIn(code, INSTALL_FAILURE, "the 1.0.0.4 package installed over this release")
        self.assertEqual(self.assert_one_copy(RELEASE, EXE), PRODUCT_CODE)
        self.uninstall(MSI)
        self.assertFalse(os.path.exists(self.wine.unix_path(MAKER_FOLDER)))
        self.assertIsNone(self.wine.reg_values(EVENT_SOURCE_KEY))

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
