"""One release per build that ships: the tree's shipped inputs are those
recorded for its release (releases.txt, written by scripts/release.py), the
built exe says that release (its version information's PinwellRelease), each
shipped release's changelog section names its digest and its unsigned
package, the package built here being that one once the release is shipped;
and the release step itself records, refuses and marks as it should, on
small repositories of its own."""

import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import peimage

SOURCE = os.environ.get("PINWELL_SOURCE_DIR",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "scripts"))
import release  # noqa: E402  (scripts/release.py)

SCRIPT = os.path.join(SOURCE, "scripts", "release.py")
EXE = os.environ.get("PINWELL32_EXE", "")
MSI = os.environ.get("PINWELL32_MSI", "")
SIGNING = os.environ.get("PINWELL_SIGNING", "OFF") == "ON"
STRINGS = "040C04E4"  # the version information's one string table


def exe_release_faults(exe, root):
    """What is wrong with the exe's release against the tree's record: none
    when its PinwellRelease is the newest recorded release, the build's."""
    recorded = release.read_record(root)[-1][0]
    said = peimage.PeImage(exe).version_strings().get(STRINGS, {}).get("PinwellRelease")
    if said != recorded:
        return ["the exe says release %r, recorded is %s" % (said, recorded)]
    if said != release.cmake_release(root):
        return ["the exe says release %s, the build's is %s" % (said, release.cmake_release(root))]
    return []


def sha256_of(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def make_package(path, release, signed=False):
    """A package of nothing but its release and product code, as the
    release step reads them; with a signature stream when `signed`."""
    if os.path.exists(path):
        os.unlink(path)
    args = ["msibuild", path,
            "-q", "CREATE TABLE `Property` (`Property` CHAR(72) NOT NULL, `Value` LONGCHAR NOT "
                  "NULL LOCALIZABLE PRIMARY KEY `Property`)",
            "-q", "INSERT INTO `Property` (`Property`, `Value`) VALUES ('ProductVersion', '%s')"
                  % release,
            "-q", "INSERT INTO `Property` (`Property`, `Value`) VALUES ('ProductCode', "
                  "'{12345678-9ABC-DEF0-1234-56789ABCDEF0}')"]
    subprocess.run(args, check=True)
    if signed:
        signature = path + ".signature"
        with open(signature, "wb") as out:
            out.write(b"not a real signature")
        subprocess.run(["msibuild", path, "-a", "\x05DigitalSignature", signature], check=True)
    return path


class TheTreesRelease(unittest.TestCase):
    def test_the_shipped_inputs_are_those_recorded_for_the_release(self):
        current = release.cmake_release(SOURCE)
        entries = release.read_record(SOURCE)
        self.assertEqual(entries[-1][0], current, "the newest recorded release is the build's")
        self.assertEqual(release.digest(release.shipped_blobs(SOURCE)), entries[-1][1],
                         "what ships changed since release %s was recorded: add a CHANGELOG.md "
                         "section and run python3 scripts/release.py with the next release"
                         % current)
        self.assertEqual(release.changelog_releases(SOURCE)[0], current)

    def test_the_exe_says_the_recorded_release(self):
        self.assertTrue(EXE, "PINWELL32_EXE must name the built exe")
        self.assertEqual(exe_release_faults(EXE, SOURCE), [])

    def test_an_exe_that_says_another_release_is_found(self):
        # The built exe with its PinwellRelease text changed, byte for byte
        # the same length: the check names it.
        recorded = release.read_record(SOURCE)[-1][0]
        other = recorded[:-1] + ("8" if recorded.endswith("9") else "9")
        with open(EXE, "rb") as built:
            data = built.read()
        # The string's key, then its value on the next four-byte boundary.
        key = "PinwellRelease\0".encode("utf-16-le")
        self.assertEqual(data.count(key), 1)
        value = data.index(recorded.encode("utf-16-le"), data.index(key) + len(key))
        self.assertLessEqual(value - data.index(key) - len(key), 2)
        data = data[:value] + other.encode("utf-16-le") + data[value + 2 * len(other):]
        with tempfile.TemporaryDirectory() as scratch:
            changed = os.path.join(scratch, "Pinwell32.exe")
            with open(changed, "wb") as out:
                out.write(data)
            self.assertEqual(exe_release_faults(changed, SOURCE),
                             ["the exe says release %r, recorded is %s" % (other, recorded)])

    def test_each_shipped_release_names_its_digest_and_its_package(self):
        # From the first release recorded with a digest on.
        shipped = [entry for entry in release.read_record(SOURCE) if entry[2] and entry[1] != "-"]
        self.assertTrue(shipped)
        for name, hexdigest, _ in shipped:
            with self.subTest(release=name):
                line = release.shipped_line(release.changelog_section(SOURCE, name))
                self.assertIsNotNone(line, "## %s names no shipped package" % name)
                self.assertEqual(line["digest"], hexdigest)
                self.assertEqual(line["release"], name)

    def test_the_package_built_here_is_the_one_shipped(self):
        # Once the release is shipped, the unsigned package built from the
        # tree is the one its changelog section names, byte for byte; before,
        # the section names none.
        current, _, is_shipped = release.read_record(SOURCE)[-1]
        line = release.shipped_line(release.changelog_section(SOURCE, current))
        if not is_shipped:
            self.assertIsNone(line, "release %s is not shipped, yet names a package" % current)
            return
        self.assertIsNotNone(line)
        if SIGNING:
            self.skipTest("this build signs: its package is its own")
        self.assertEqual(os.path.basename(MSI), "Pinwell32-%s.msi" % current)
        self.assertEqual(sha256_of(MSI), line["sha256"], "the package built here is not the "
                         "one that release %s shipped" % current)

    def test_the_releases_are_recorded_once_each_in_rising_order(self):
        releases = [release.fields(entry[0]) for entry in release.read_record(SOURCE)]
        self.assertEqual(releases, sorted(set(releases)))

    def test_what_ships(self):
        blobs = release.shipped_blobs(SOURCE)
        for path in ("src/Pinwell32.cpp", "src/sync/StartupRun.cpp", "res/Pinwell32.mc",
                     "packaging/Pinwell32.wxs", "policies/Pinwell32.admx",
                     "policies/fr-FR/Pinwell32.adml", "CMakeLists.txt", "cmake/Ship.cmake"):
            self.assertIn(path, blobs)
        for path in ("tests/deploy/test_release.py", "docs/administrators.md", "README.md",
                     "CHANGELOG.md", "releases.txt", "cmake/GTest.cmake", "scripts/test.sh"):
            self.assertNotIn(path, blobs)


class ReleaseStep(unittest.TestCase):
    """The step on a repository of a few files: a shipped source, a test, a
    changelog and the build file that holds the release."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = self.scratch.name
        self.write("CMakeLists.txt", "project(P)\nset(PINWELL_RELEASE 1.1.0)\n")
        self.write("src/main.cpp", "int main() {}\n")
        self.write("tests/test.py", "pass\n")
        self.write("CHANGELOG.md", "# Changelog\n\n## 1.2.0\n\n- New.\n\n## 1.1.0\n\n- Old.\n")
        self.write(release.RECORD, "1.1.0 - shipped\n")
        self.git("init", "--quiet")
        self.git("add", ".")

    def tearDown(self):
        self.scratch.cleanup()

    def write(self, path, text, newline="\n"):
        os.makedirs(os.path.dirname(os.path.join(self.root, path)) or self.root, exist_ok=True)
        with open(os.path.join(self.root, path), "w", encoding="utf-8", newline=newline) as out:
            out.write(text)

    def git(self, *args):
        release.git(self.root, *args)

    def step(self, *args):
        done = subprocess.run([sys.executable, SCRIPT, "--root", self.root] + list(args),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
        return done.returncode, done.stdout.decode()

    def recorded(self):
        return release.read_record(self.root)

    def test_recording_sets_the_release_and_the_digest(self):
        code, output = self.step("1.2.0")
        self.assertEqual(code, 0, output)
        self.assertEqual(release.cmake_release(self.root), "1.2.0")
        first = self.recorded()[-1]
        self.assertEqual(first[0], "1.2.0")
        self.assertFalse(first[2])
        self.assertEqual(first[1], release.digest(release.shipped_blobs(self.root)))
        # A test or the changelog changed: the same inputs.
        self.write("tests/test.py", "pass  # again\n")
        self.write("CHANGELOG.md", "# Changelog\n\n## 1.2.0\n\n- New, said better.\n")
        self.assertEqual(release.digest(release.shipped_blobs(self.root)), first[1])
        # A source changed, or a new one: other inputs, taken in by recording again.
        for path, text in (("src/main.cpp", "int main() { return 0; }\n"),
                           ("src/new.cpp", "\n")):
            with self.subTest(path=path):
                self.write(path, text)
                before = release.digest(release.shipped_blobs(self.root))
                self.assertNotEqual(before, self.recorded()[-1][1])
                code, output = self.step("1.2.0")
                self.assertEqual(code, 0, output)
                self.assertEqual(self.recorded()[-1][1], before)
        self.assertEqual([entry[0] for entry in self.recorded()], ["1.1.0", "1.2.0"])

    def test_the_digest_is_of_the_contents_as_git_stores_them(self):
        # Line ends converted on checkout (a Windows clone) give the same digest.
        self.write(".gitattributes", "*.cpp text\n")
        before = release.digest(release.shipped_blobs(self.root))
        self.write("src/main.cpp", "int main() {}\n", newline="\r\n")
        self.assertEqual(release.digest(release.shipped_blobs(self.root)), before)

    def test_refusals(self):
        cases = [
            ("no changelog section", "1.3.0", None, 'CHANGELOG.md has no section "## 1.3.0"'),
            ("not the newest section", "1.1.5",
             "# Changelog\n\n## 1.2.0\n\n- New.\n\n## 1.1.5\n\n- Mid.\n",
             'CHANGELOG.md\'s newest section is "## 1.2.0"'),
            ("an Unreleased section left", "1.2.0",
             "# Changelog\n\n## Unreleased\n\n- Later.\n\n## 1.2.0\n\n- New.\n",
             'CHANGELOG.md\'s newest section is "## Unreleased"'),
            ("a release already shipped", "1.1.0", None, "release 1.1.0 is already shipped"),
            ("below the newest recorded", "1.0.9", "# Changelog\n\n## 1.0.9\n",
             "release 1.0.9 is below the recorded release 1.1.0"),
            ("not a release", "1.2", None, "1.2 is not a release major.minor.build"),
        ]
        for name, asked, changelog, refusal in cases:
            with self.subTest(case=name):
                if changelog:
                    self.write("CHANGELOG.md", changelog)
                code, output = self.step(asked)
                self.assertEqual(code, 1, output)
                self.assertIn("refused: " + refusal, output)
                self.assertEqual(release.cmake_release(self.root), "1.1.0", "changed anyway")
                self.assertEqual(self.recorded(), [("1.1.0", "-", True)])

    def package(self, release_name, name=None, signed=False, folder="build"):
        os.makedirs(os.path.join(self.root, folder), exist_ok=True)
        return make_package(os.path.join(self.root, folder, name or
                                         "Pinwell32-%s.msi" % release_name), release_name, signed)

    def test_marking_shipped_names_the_package_in_the_changelog(self):
        self.assertEqual(self.step("1.2.0")[0], 0)
        package = self.package("1.2.0")
        code, output = self.step("--shipped", "1.2.0", "--package", package)
        self.assertEqual(code, 0, output)
        self.assertTrue(self.recorded()[-1][2])
        section = release.changelog_section(self.root, "1.2.0")
        self.assertEqual(section.split("\n")[:3], [
            "", "Shipped inputs `%s`, unsigned package `Pinwell32-1.2.0.msi` SHA-256 `%s`, product "
            "code `{12345678-9ABC-DEF0-1234-56789ABCDEF0}`." % (self.recorded()[-1][1],
                                                                 sha256_of(package)), ""])
        self.assertEqual(release.shipped_line(section)["sha256"], sha256_of(package))
        # The older section and the list below are as they were.
        self.assertIn("\n- New.\n", section)
        self.assertEqual(release.changelog_section(self.root, "1.1.0"), "\n- Old.\n")
        # The changelog ships nothing: the shipped inputs are still the recorded ones.
        self.assertEqual(release.digest(release.shipped_blobs(self.root)), self.recorded()[-1][1])

    def test_marking_shipped_refuses_any_other_package(self):
        self.assertEqual(self.step("1.2.0")[0], 0)
        cases = [
            ("no package", [], "--shipped needs --package"),
            ("another name", ["--package", self.package("1.2.0", "Pinwell32.msi")],
             "is not the package of release 1.2.0"),
            ("another release inside",
             ["--package", self.package("1.1.0", "Pinwell32-1.2.0.msi", folder="other")],
             "says release 1.1.0, not 1.2.0"),
            ("signed", ["--package", self.package("1.2.0", signed=True, folder="signed")],
             "is signed: the release's package is the unsigned one"),
            ("missing", ["--package", os.path.join(self.root, "Pinwell32-1.2.0.msi")],
             "no package"),
        ]
        for name, args, refusal in cases:
            with self.subTest(case=name):
                code, output = self.step("--shipped", "1.2.0", *args)
                self.assertEqual(code, 1, output)
                self.assertIn(refusal, output)
                self.assertFalse(self.recorded()[-1][2])
                self.assertIsNone(release.shipped_line(release.changelog_section(self.root,
                                                                                 "1.2.0")))

    def test_a_shipped_release_is_never_recorded_again(self):
        self.assertEqual(self.step("1.2.0")[0], 0)
        code, output = self.step("--shipped", "1.2.0", "--package", self.package("1.2.0"))
        self.assertEqual(code, 0, output)
        self.assertTrue(self.recorded()[-1][2])
        code, output = self.step("--shipped", "1.2.0", "--package", self.package("1.2.0"))
        self.assertEqual(code, 1)
        self.assertIn("release 1.2.0 is already shipped", output)
        code, output = self.step("1.2.0")
        self.assertEqual(code, 1)
        self.assertIn("release 1.2.0 is already shipped", output)
        # Nor marked shipped when what ships changed since it was recorded.
        self.write("CHANGELOG.md", "# Changelog\n\n## 1.3.0\n\n- Next.\n")
        self.assertEqual(self.step("1.3.0")[0], 0)
        self.write("src/main.cpp", "int main() { return 1; }\n")
        code, output = self.step("--shipped", "1.3.0", "--package", self.package("1.3.0"))
        self.assertEqual(code, 1)
        self.assertIn("the shipped inputs changed since release 1.3.0 was recorded", output)
        self.assertFalse(self.recorded()[-1][2])


if __name__ == "__main__":
    unittest.main()
