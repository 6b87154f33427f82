"""The MSI package under Wine, in a fresh prefix of its own: silent install,
the installed executable, its Run value and its event source, a simulated
logon through the Run value, reinstall, upgrade and refused downgrade leaving
one copy, and a silent uninstall that leaves nothing behind. The package's own
tables are checked too, read back with msiinfo.

Where it looks depends on the prefix's Windows (wineprefix.py): on the 32-bit
one the package goes to "C:\\Program Files" and HKLM\\Software; on the 64-bit
one, installed by the 64-bit msiexec, this 32-bit package goes to
"C:\\Program Files (x86)" and the 32-bit view of HKLM\\Software, and nothing of
it to the 64-bit ones. The event source lies under HKLM\\SYSTEM, one key for
both."""

import filecmp
import os
import subprocess
import tempfile
import unittest

import peimage
from wineprefix import DEPLOY_WINDOWS as WINDOWS
from wineprefix import WinePrefix, tree, windows_path_of

EXE = os.environ.get("PINWELL32_EXE", "")
ICON = os.environ.get("PINWELL32_ICON", "")
MSI = os.environ.get("PINWELL32_MSI", "")
UPGRADE_MSI = os.environ.get("PINWELL32_UPGRADE_MSI", "")  # the fourth field higher
OLDER_MSI = os.environ.get("PINWELL32_OLDER_MSI", "")  # the first three fields lower
UPGRADE_VERSION = os.environ.get("PINWELL32_UPGRADE_VERSION", "")
OLDER_VERSION = os.environ.get("PINWELL32_OLDER_VERSION", "")
RUN_VALUE_EXE = os.environ.get("PINWELL_RUN_VALUE_EXE", "")
PREFIX = os.environ.get("PINWELL_DEPLOY_PREFIX", "")
PRODUCT = os.environ.get("PINWELL_PRODUCT_NAME", "")  # the version information's
PACKAGE = os.environ.get("PINWELL_PACKAGE_NAME", "")  # Programs and Features'
SIGNING = os.environ.get("PINWELL_SIGNING", "OFF") == "ON"
MAKER = os.environ.get("PINWELL_MAKER", "")
VERSION = os.environ.get("PINWELL_VERSION", "")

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
EVENT_SOURCE = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Pinwell32"
EVENT_SOURCE_KEY = "HKLM\\" + EVENT_SOURCE
OTHER_SOURCE_KEY = EVENT_SOURCE_KEY.rsplit("\\", 1)[0] + "\\Other"


def msi_table(msi, table):
    """The rows of one table of an MSI file, as lists of column texts."""
    with tempfile.TemporaryDirectory() as scratch:  # binary columns land in files there
        text = subprocess.run(["msiinfo", "export", os.path.abspath(msi), table], check=True,
                              cwd=scratch, stdout=subprocess.PIPE).stdout.decode("utf-8")
    return [line.split("\t") for line in text.splitlines()[3:]]


class PackageTables(unittest.TestCase):
    """What the package holds, read back without installing it."""

    def test_product_values_are_those_of_the_build(self):
        props = dict(row[:2] for row in msi_table(MSI, "Property"))
        # A search for the product or the program finds it.
        self.assertEqual(props.get("ProductName"), PACKAGE)
        self.assertIn(PRODUCT, PACKAGE.split())
        self.assertIn("Pinwell32", PACKAGE.split())
        self.assertEqual(props.get("Manufacturer"), MAKER)
        self.assertEqual(props.get("ProductVersion"), VERSION)
        self.assertEqual(props.get("ALLUSERS"), "1", "a per-machine package")
        self.assertEqual(props.get("ARPPRODUCTICON"), "Pinwell32.ico")
        icons = [row[0] for row in msi_table(MSI, "Icon")]
        self.assertEqual(icons, ["Pinwell32.ico"])
        upgrade_codes = {dict(row[:2] for row in msi_table(m, "Property"))["UpgradeCode"]
                         for m in (MSI, UPGRADE_MSI, OLDER_MSI)}
        self.assertEqual(len(upgrade_codes), 1, "one upgrade code for every build")

    def test_it_writes_the_run_value_and_the_event_source_and_nothing_else(self):
        # Root 2 is HKLM. Neither PinwellForce nor the reference folder is
        # the package's business. The event source's key is removed whole on
        # uninstall (the name "-" with no value).
        source = EVENT_SOURCE.lower()
        # Keys compared without case or a closing backslash, as Windows reads them.
        rows = {(row[1], row[2].rstrip("\\").lower(), row[3]): row[4:]
                for row in msi_table(MSI, "Registry")}
        self.assertEqual(rows, {
            ("2", RUN.lower(), "Pinwell32"): ['"[#Pinwell32.exe]"', "Program"],
            ("2", source, "EventMessageFile"): ["[#Pinwell32.exe]", "Program"],
            ("2", source, "TypesSupported"): ["#7", "Program"],
            ("2", source, "-"): ["", "Program"],
        })
        self.assertEqual([row[0] for row in msi_table(MSI, "File")], ["Pinwell32.exe"])
        folders = {row[0]: row[1:] for row in msi_table(MSI, "Directory")}
        self.assertEqual(folders["INSTALLFOLDER"], ["MAKERFOLDER", "PINWEL~1|Pinwell32"])
        self.assertEqual(folders["MAKERFOLDER"], ["ProgramFilesFolder", "Norvane"])
        self.assertEqual(set(folders), {"TARGETDIR", "ProgramFilesFolder", "MAKERFOLDER",
                                        "INSTALLFOLDER"})
        self.assertEqual(msi_table(MSI, "CreateFolder"), [])


    def test_the_file_is_versioned_as_the_exe_with_its_short_name(self):
        # Without a version Windows Installer treats the file as unversioned.
        exe = peimage.PeImage(EXE)
        [row] = msi_table(MSI, "File")
        file_name, size, version, language = row[2:6]
        self.assertEqual(file_name, "PINWEL~1.EXE|Pinwell32.exe")
        self.assertEqual(int(size), os.path.getsize(EXE))
        self.assertEqual(version, exe.file_version())
        self.assertEqual(language, ",".join(str(lang) for lang, _ in exe.translations()))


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


class PackageUnderWine(unittest.TestCase):
    """One machine's life with the package, step after step."""

    @classmethod
    def setUpClass(cls):
        for name, value in (("PINWELL32_EXE", EXE), ("PINWELL32_ICON", ICON),
                            ("PINWELL32_MSI", MSI), ("PINWELL32_UPGRADE_MSI", UPGRADE_MSI),
                            ("PINWELL32_OLDER_MSI", OLDER_MSI),
                            ("PINWELL_RUN_VALUE_EXE", RUN_VALUE_EXE),
                            ("PINWELL_DEPLOY_PREFIX", PREFIX)):
            if not value:
                raise RuntimeError(name + " is not set")
        cls.wine = WinePrefix(PREFIX)
        cls.wine.make_fresh()

    def msiexec(self, *args):
        code, output = self.wine.run("msiexec", *args, timeout=300)
        return code, output

    def install(self, msi):
        code, output = self.msiexec("/i", windows_path_of(msi), "/qn")
        self.assertEqual(code, 0, "msiexec /i %s failed:\n%s" % (msi, output))

    def entries(self):
        """The Add/Remove Programs entries of the product: {product code: values}."""
        found = {}
        for key in self.wine.reg_subkeys(UNINSTALL_KEY):
            values = self.wine.reg_values(key) or {}
            if values.get("DisplayName") == ("REG_SZ", PACKAGE):
                found[key.rsplit("\\", 1)[1]] = values
        return found

    def assert_one_copy(self, version):
        entries = self.entries()
        self.assertEqual(len(entries), 1, "Add/Remove Programs entries: %s" % list(entries))
        values = next(iter(entries.values()))
        self.assertEqual(values.get("DisplayVersion"), ("REG_SZ", version))
        self.assertEqual(values.get("Publisher"), ("REG_SZ", MAKER))
        folder = self.wine.unix_path(PROGRAM_FOLDER)
        self.assertEqual(os.listdir(folder), ["Pinwell32.exe"])
        self.assertEqual(os.listdir(self.wine.unix_path(MAKER_FOLDER)), ["Pinwell32"])
        self.assertTrue(filecmp.cmp(os.path.join(folder, "Pinwell32.exe"), EXE, shallow=False),
                        "the installed Pinwell32.exe is not the build's")
        self.assertEqual(self.wine.reg_values(RUN_KEY),
                         {"Pinwell32": ("REG_SZ", '"%s\\Pinwell32.exe"' % PROGRAM_FOLDER)})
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

    def test_install_logon_reinstall_upgrade_uninstall(self):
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

        # Silent install.
        self.install(MSI)
        first = self.assert_one_copy(VERSION)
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

        # The same package again: still one copy.
        self.install(MSI)
        self.assertEqual(self.assert_one_copy(VERSION), first)

        # A build whose version differs only in the fourth field replaces it.
        self.install(UPGRADE_MSI)
        upgraded = self.assert_one_copy(UPGRADE_VERSION)
        self.assertNotEqual(upgraded, first, "the upgrade is a new product code")

        # A package of lower major.minor.build is refused and changes nothing.
        code, output = self.msiexec("/i", windows_path_of(OLDER_MSI), "/qn")
        self.assertNotEqual(code, 0, "an older package installed over a newer one")
        self.assertEqual(self.assert_one_copy(UPGRADE_VERSION), upgraded)

        # Silent uninstall: no file, no folder (Norvane included, which Wine
        # would leave behind empty unless the package removes it), no Run value.
        code, output = self.msiexec("/x", windows_path_of(UPGRADE_MSI), "/qn")
        self.assertEqual(code, 0, output)
        self.assertFalse(os.path.exists(wine.unix_path(PROGRAM_FOLDER)))
        self.assertFalse(os.path.exists(wine.unix_path(MAKER_FOLDER)))
        self.assertTrue(os.path.isdir(wine.unix_path(WINDOWS.program_files_32)))
        run_values = wine.reg_values(RUN_KEY) or {}
        self.assertNotIn("Pinwell32", run_values)
        self.assertIsNone(wine.reg_values(EVENT_SOURCE_KEY), "the event source is still there")
        self.assertEqual(wine.reg_values(OTHER_SOURCE_KEY), {"EventMessageFile": other_source},
                         "the uninstall touched another program's event source")
        self.assert_nothing_in_the_64_bit_places()
        self.assertEqual(self.entries(), {})
        self.assertIsNone(self.product_icon())
        self.assertEqual(tree(reference), reference_before, "the uninstall touched the reference folder")
        self.assertEqual(tree(user), user_after_logon, "the uninstall touched the user's folder")


if __name__ == "__main__":
    unittest.main()
