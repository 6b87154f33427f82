"""The signed build (tests/deploy/CMakeLists.txt: a build of its own, given a
throwaway certificate): the exe and the package both carry an Authenticode
signature that osslsigncode verifies against that certificate and against no
other; the signed exe is still the shipped one (stripped, terminal-server
aware, the same version information as the unsigned build's); and the
package, installed under Wine, puts exactly the signed exe in place. No
network: the certificate is its own root, and nothing is time-stamped."""

import filecmp
import os
import subprocess
import tempfile
import unittest

import peimage
from wineprefix import WinePrefix, windows_path_of

SIGNED = os.environ.get("PINWELL_SIGNED_DIR", "")
UNSIGNED_EXE = os.environ.get("PINWELL32_EXE", "")
OSSLSIGNCODE = os.environ.get("PINWELL_OSSLSIGNCODE", "osslsigncode")
OPENSSL = os.environ.get("PINWELL_OPENSSL", "openssl")
PREFIX = os.environ.get("PINWELL_DEPLOY_PREFIX", "")
RELEASE = os.environ.get("PINWELL_RELEASE", "")
EXE = os.path.join(SIGNED, "build", "Pinwell32.exe")
MSI = os.path.join(SIGNED, "build", "Pinwell32-%s.msi" % RELEASE)
CERTIFICATE = os.path.join(SIGNED, "cert.pem")


def verify(path, ca_file):
    """(exit code, output) of osslsigncode verify against ca_file alone."""
    done = subprocess.run([OSSLSIGNCODE, "verify", "-CAfile", ca_file, "-in", path],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    return done.returncode, done.stdout.decode("utf-8", "replace")


class SignedBuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not SIGNED or not os.path.exists(CERTIFICATE):
            raise RuntimeError("PINWELL_SIGNED_DIR names no signed build: %r" % SIGNED)

    def test_exe_and_package_verify_against_the_certificate(self):
        for path in (EXE, MSI):
            with self.subTest(file=os.path.basename(path)):
                code, output = verify(path, CERTIFICATE)
                self.assertEqual(code, 0, output)
                self.assertIn("Signature verification: ok", output)
                self.assertRegex(output, r"Message digest algorithm\s*: SHA256")

    def test_no_other_certificate_verifies_them(self):
        with tempfile.TemporaryDirectory() as scratch:
            other = os.path.join(scratch, "other.pem")
            subprocess.run([OPENSSL, "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                            "-keyout", os.path.join(scratch, "other.key"), "-out", other,
                            "-days", "2", "-subj", "/CN=Not the signer"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            for path in (EXE, MSI):
                with self.subTest(file=os.path.basename(path)):
                    code, output = verify(path, other)
                    self.assertNotEqual(code, 0, output)

    def test_signed_exe_is_the_shipped_one(self):
        signed, unsigned = peimage.PeImage(EXE), peimage.PeImage(UNSIGNED_EXE)
        self.assertTrue(signed.signed())
        self.assertFalse(unsigned.signed())
        self.assertTrue(signed.dll_characteristics & peimage.TERMINAL_SERVER_AWARE)
        self.assertEqual([n for n in signed.section_names() if n.startswith(".debug")], [])
        # The debug link was made before the signature, which covers it.
        name, crc = signed.debug_link()
        self.assertEqual(crc, peimage.crc32_of(os.path.join(os.path.dirname(EXE), name)))
        self.assertEqual(signed.version_info(), unsigned.version_info())

    def test_the_package_installs_the_signed_exe(self):
        wine = WinePrefix(PREFIX)
        wine.make_fresh()
        code, output = wine.run("msiexec", "/i", windows_path_of(MSI), "/qn", timeout=300)
        self.assertEqual(code, 0, output)
        installed = wine.unix_path(wine.windows.program_files_32 + "\\Norvane\\Pinwell32\\Pinwell32.exe")
        self.assertTrue(filecmp.cmp(installed, EXE, shallow=False),
                        "the installed Pinwell32.exe is not the signed one")
        code, output = verify(installed, CERTIFICATE)
        self.assertEqual(code, 0, output)


if __name__ == "__main__":
    unittest.main()
