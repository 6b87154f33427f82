"""One release per build that ships: the tree's shipped inputs are those
recorded for its release (releases.txt, written by scripts/release.py), and
the release step itself records, refuses and marks as it should, on small
repositories of its own."""

import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("PINWELL_SOURCE_DIR",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "scripts"))
import release  # noqa: E402  (scripts/release.py)

SCRIPT = os.path.join(SOURCE, "scripts", "release.py")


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

    def test_a_shipped_release_is_never_recorded_again(self):
        self.assertEqual(self.step("1.2.0")[0], 0)
        code, output = self.step("--shipped", "1.2.0")
        self.assertEqual(code, 0, output)
        self.assertTrue(self.recorded()[-1][2])
        code, output = self.step("1.2.0")
        self.assertEqual(code, 1)
        self.assertIn("release 1.2.0 is already shipped", output)
        # Nor marked shipped when what ships changed since it was recorded.
        self.write("CHANGELOG.md", "# Changelog\n\n## 1.3.0\n\n- Next.\n")
        self.assertEqual(self.step("1.3.0")[0], 0)
        self.write("src/main.cpp", "int main() { return 1; }\n")
        code, output = self.step("--shipped", "1.3.0")
        self.assertEqual(code, 1)
        self.assertIn("the shipped inputs changed since release 1.3.0 was recorded", output)
        self.assertFalse(self.recorded()[-1][2])


if __name__ == "__main__":
    unittest.main()
