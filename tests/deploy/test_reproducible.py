"""Two builds of one commit, from two clean clones in different folders, give
the same Pinwell32.exe, Pinwell32.exe.debug and package byte for byte, none
naming the folders it was built in; the packages with one product code,
derived from their contents and not from the release alone, and no time of
their build in them; and each clone's shipped inputs have the digest
recorded for the release (releases.txt).

The clones are of the source tree's current commit (what is not committed is
not in them), made afresh under PINWELL_REPRODUCIBLE_DIR; only the package's
target is built, with the win32 preset."""

import os
import shutil
import subprocess
import sys
import unittest
import uuid

import peimage
from msitables import msi_tables, package_code

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import release  # noqa: E402  (scripts/release.py)

SOURCE_DIR = os.environ.get("PINWELL_SOURCE_DIR", "")
WORK_DIR = os.environ.get("PINWELL_REPRODUCIBLE_DIR", "")
RELEASE = os.environ.get("PINWELL_RELEASE", "")
UPGRADE_CODE = os.environ.get("PINWELL_UPGRADE_CODE", "")
CMAKE = os.environ.get("PINWELL_CMAKE", "cmake")
GIT = os.environ.get("PINWELL_GIT", "git")
JOBS = os.environ.get("PINWELL_JOBS", "2")
# Two folders of different lengths and depths.
CLONES = ("one", os.path.join("second", "clone", "of-Pinwell32"))


def run(*args, cwd=None):
    done = subprocess.run(args, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, check=False)
    if done.returncode != 0:
        raise RuntimeError("%s failed:\n%s" % (" ".join(args),
                                               done.stdout.decode("utf-8", "replace")[-4000:]))


def git(*args):
    # The source tree may belong to another user than the test's.
    run(GIT, "-c", "safe.directory=*", *args)


class ReproducibleBuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for name, value in (("PINWELL_SOURCE_DIR", SOURCE_DIR),
                            ("PINWELL_REPRODUCIBLE_DIR", WORK_DIR), ("PINWELL_RELEASE", RELEASE)):
            if not value:
                raise RuntimeError(name + " is not set")
        commit = subprocess.run([GIT, "-c", "safe.directory=*", "-C", SOURCE_DIR, "rev-parse",
                                 "HEAD"], check=True,
                                stdout=subprocess.PIPE).stdout.decode().strip()
        shutil.rmtree(WORK_DIR, ignore_errors=True)
        cls.builds = []
        for clone in CLONES:
            source = os.path.join(WORK_DIR, clone)
            os.makedirs(os.path.dirname(source), exist_ok=True)
            git("clone", "--quiet", "--no-hardlinks", "--no-checkout", SOURCE_DIR, source)
            git("-C", source, "checkout", "--quiet", "--detach", commit)
            run(CMAKE, "--preset", "win32", "-DPINWELL_SIGNED_BUILD_TEST=OFF", cwd=source)
            build = os.path.join(source, "build", "win32")
            run(CMAKE, "--build", build, "--target", "Pinwell32_msi", "--parallel", JOBS)
            cls.builds.append((source, build))

    def files(self, name):
        return [os.path.join(build, name) for _, build in self.builds]

    def test_the_same_exe_and_symbols_byte_for_byte(self):
        for name in ("Pinwell32.exe", "Pinwell32.exe.debug"):
            with self.subTest(file=name):
                first, second = self.files(name)
                with open(first, "rb") as one, open(second, "rb") as other:
                    self.assertTrue(one.read() == other.read(), name + " differs")
        link = peimage.PeImage(self.files("Pinwell32.exe")[0]).debug_link()
        self.assertEqual(link[0], "Pinwell32.exe.debug", "the debug link names no folder")

    def test_no_build_folder_named(self):
        msi = "Pinwell32-%s.msi" % RELEASE
        for name in ("Pinwell32.exe", "Pinwell32.exe.debug", msi):
            for path, (source, _) in zip(self.files(name), self.builds):
                with open(path, "rb") as built:
                    data = built.read()
                for folder in (source, SOURCE_DIR, WORK_DIR):
                    for text in (folder.encode("utf-8"), folder.encode("utf-16-le"),
                                 folder.replace("/", "\\").encode("utf-8")):
                        with self.subTest(file=path, folder=folder):
                            self.assertNotIn(text, data)

    def test_packages_with_the_same_tables_and_codes(self):
        first, second = self.files("Pinwell32-%s.msi" % RELEASE)
        tables = msi_tables(first)
        self.assertIn("File", tables)
        self.assertEqual(tables, msi_tables(second))
        self.assertEqual(package_code(first), package_code(second))
        product_code = dict(row[:2] for row in tables["Property"])["ProductCode"]
        self.assertRegex(product_code, r"^\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}$")
        # Not the code that releases before 1.3.0 derived from the release
        # alone, which every build of a release shared whatever it carried.
        release_alone = uuid.uuid5(uuid.UUID(UPGRADE_CODE), "Pinwell32-" + RELEASE)
        self.assertNotEqual(product_code, "{%s}" % str(release_alone).upper())

    def test_the_same_package_byte_for_byte_with_no_build_time(self):
        first, second = self.files("Pinwell32-%s.msi" % RELEASE)
        with open(first, "rb") as one, open(second, "rb") as other:
            self.assertTrue(one.read() == other.read(), "the packages differ")
        # The summary information's times and the cabinet's file times are
        # the one fixed time of the build, 2000-01-01 00:00 UTC.
        done = subprocess.run(["msiinfo", "suminfo", first], check=True, stdout=subprocess.PIPE,
                              env=dict(os.environ, TZ="UTC"))
        times = [line for line in done.stdout.decode().splitlines()
                 if line.startswith(("Created:", "Last saved:"))]
        self.assertEqual(len(times), 2, times)
        for line in times:
            self.assertTrue(line.endswith(" 2000") and "Jan  1 00:00:00" in line, line)

    def test_each_clone_has_the_recorded_inputs(self):
        recorded = release.read_record(SOURCE_DIR)[-1]
        self.assertEqual(recorded[0], RELEASE)
        for source, _ in self.builds:
            with self.subTest(clone=source):
                self.assertEqual(release.digest(release.shipped_blobs(source)), recorded[1])


if __name__ == "__main__":
    unittest.main()
