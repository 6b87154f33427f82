"""A Wine prefix of a test's own, made afresh, and what the deployment tests
do in it: run Windows programs (through scripts/wine-run.sh, so as the
unprivileged test user when run as root), lay out files as the prefix's owner,
read registry keys back exactly (reg export), and map Windows paths to the
prefix's files.

A prefix is a 32-bit or a 64-bit Windows (PINWELL_DEPLOY_WINDOWS, "32-bit" by
default). On the 64-bit one, Windows' own programs (reg, msiexec, cmd) are the
64-bit ones, as an administrator's and the Group Policy client's are, while
Pinwell32 and the package stay 32-bit: WOW64 shows them the 32-bit view of
HKLM\\Software (HKLM\\Software\\WOW6432Node to a 64-bit program) and the 32-bit
Program Files folder, "C:\\Program Files (x86)"."""

import os
import re
import shutil
import subprocess

WINE_RUN = os.environ.get("PINWELL_WINE_RUN", "")

class Windows:
    """Where a 32-bit package and a 32-bit program land on one kind of
    Windows, named as its own 64-bit programs (reg.exe) name them."""

    def __init__(self, name, arch, program_files_32, software_32):
        self.name = name
        self.arch = arch  # WINEARCH
        self.program_files_32 = program_files_32
        self.software_32 = software_32  # HKLM\<this> is the 32-bit view of HKLM\Software

    def view_32(self, key):
        """The HKLM key through which reg.exe reaches `key` (Software\\...) of
        the 32-bit view, the one that Pinwell32 and the package see."""
        top, _, rest = key.partition("\\")
        if top.lower() != "software" or not rest:
            raise ValueError("no 32-bit view of a key outside Software: " + key)
        return "%s\\%s" % (self.software_32, rest)


WINDOWS = {
    "32-bit": Windows("32-bit", "win32", "C:\\Program Files", "Software"),
    "64-bit": Windows("64-bit", "win64", "C:\\Program Files (x86)", "Software\\WOW6432Node"),
}
# The Windows of this test run's prefixes.
DEPLOY_WINDOWS = WINDOWS[os.environ.get("PINWELL_DEPLOY_WINDOWS", "32-bit")]


def windows_path_of(unix_path):
    """A file of this machine as Wine's drive Z: shows it."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def parse_reg_file(text):
    """The keys of a .reg file (or a `reg export`), in their order:
    [(key as written between the brackets, {name: (type, data)})].
    Strings come back as REG_SZ with their text unescaped; other types as
    their .reg notation (dword:..., hex(2):...) with the data as written.
    The default value is named ""."""
    keys = []
    joined = []
    for line in text.replace("\r\n", "\n").split("\n"):
        # Hex data runs on over lines that end in "\"; a string value ends in a quote.
        if joined and joined[-1].endswith("\\"):
            joined[-1] = joined[-1][:-1] + line.strip()
        else:
            joined.append(line)
    for line in joined:
        if line.startswith("["):
            keys.append((line.strip()[1:-1], {}))
            continue
        match = re.match(r'^(@|"((?:[^"\\]|\\.)*)")=(.*)$', line)
        if not match or not keys:
            continue
        name = "" if match.group(1) == "@" else re.sub(r"\\(.)", r"\1", match.group(2))
        data = match.group(3)
        text_value = re.match(r'^"((?:[^"\\]|\\.)*)"$', data)
        if text_value:
            keys[-1][1][name] = ("REG_SZ", re.sub(r"\\(.)", r"\1", text_value.group(1)))
        else:
            kind, _, raw = data.partition(":")
            keys[-1][1][name] = (kind, raw)
    return keys


def parse_reg_export(text):
    """The values of the one key of a `reg export` file (its first key: the
    ones after it are its subkeys), as parse_reg_file gives them."""
    keys = parse_reg_file(text)
    return keys[0][1] if keys else {}


class WinePrefix:
    def __init__(self, path, windows=None):
        self.path = os.path.abspath(path)
        self.windows = windows or DEPLOY_WINDOWS
        self.drive_c = os.path.join(self.path, "drive_c")
        self.owner = None

    def make_fresh(self):
        """Removes what a previous run left and makes the prefix anew."""
        if not WINE_RUN:
            raise RuntimeError("PINWELL_WINE_RUN must name scripts/wine-run.sh")
        for leftover in (self.path, self.path + ".home"):
            shutil.rmtree(leftover, ignore_errors=True)
        if os.path.exists(self.path + ".lock"):
            os.unlink(self.path + ".lock")
        self._wine_run("--prepare", timeout=300)
        info = os.stat(self.path)
        self.owner = (info.st_uid, info.st_gid)

    def _wine_run(self, *args, timeout):
        env = dict(os.environ, PINWELL_WINEPREFIX=self.path, PINWELL_WINEARCH=self.windows.arch)
        return subprocess.run(["bash", WINE_RUN, *args], env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=timeout, check=False)

    def run(self, *args, timeout=120):
        """Runs one Windows program to its end; (exit code, output). A program
        still running after `timeout` seconds is killed with every process of
        the prefix, and the run counts as failed (None)."""
        try:
            done = self._wine_run(*args, timeout=timeout)
        except subprocess.TimeoutExpired:
            self._wine_run("wineboot", "--kill", timeout=60)
            return None, "timed out after %d s: %s" % (timeout, " ".join(args))
        return done.returncode, done.stdout.decode("utf-8", "replace")

    def unix_path(self, windows_path):
        """C:\\a\\b -> <prefix>/drive_c/a/b (only drive C: is mapped)."""
        if not windows_path[:3].upper() == "C:\\":
            raise ValueError("not on drive C: " + windows_path)
        return os.path.join(self.drive_c, *[p for p in windows_path[3:].split("\\") if p])

    def give(self, unix_path):
        """Makes a file or tree laid out by the test the prefix owner's, as if
        the Windows user had made it (needed when the test runs as root)."""
        if os.geteuid() != 0 or self.owner is None:
            return
        for top, folders, files in os.walk(unix_path):
            for name in [top] + [os.path.join(top, n) for n in folders + files]:
                os.lchown(name, *self.owner)
        os.lchown(unix_path, *self.owner)

    def make_folder(self, unix_path):
        """mkdir -p, every new level the prefix owner's."""
        missing = []
        path = unix_path
        while not os.path.exists(path):
            missing.append(path)
            path = os.path.dirname(path)
        os.makedirs(unix_path, exist_ok=True)
        for made in missing:
            self.give(made)

    def write_file(self, unix_path, content):
        self.make_folder(os.path.dirname(unix_path))
        with open(unix_path, "wb") as out:
            out.write(content)
        self.give(unix_path)

    def reg_values(self, key):
        """The values of a registry key, {name: (type, data)}, or None when the
        key does not exist; read through reg export, which writes them exactly."""
        export = self.unix_path("C:\\pinwell-reg-export.reg")
        if os.path.exists(export):
            os.unlink(export)
        code, output = self.run("reg", "export", key, "C:\\pinwell-reg-export.reg", "/y")
        if code != 0:
            return None
        with open(export, "rb") as exported:
            raw = exported.read()
        os.unlink(export)
        text = raw.decode("utf-16") if raw[:2] == b"\xff\xfe" else raw.decode("cp1252")
        return parse_reg_export(text)

    def reg_value(self, key, name):
        values = self.reg_values(key)
        return None if values is None else values.get(name)

    def reg_subkeys(self, key):
        """The full names of the direct subkeys of a key ([] when it does not exist)."""
        code, output = self.run("reg", "query", key)
        if code != 0:
            return []
        prefix = key.upper().replace("HKLM\\", "HKEY_LOCAL_MACHINE\\").replace(
            "HKCU\\", "HKEY_CURRENT_USER\\") + "\\"
        return [line.strip() for line in output.splitlines()
                if line.strip().upper().startswith(prefix)
                and "\\" not in line.strip()[len(prefix):]]

    def quick_launch_folders(self):
        """(reference, user): the files of the two Quick Launch folders that
        Pinwell32 works on in this prefix, from windir and the user's AppData
        folder as the prefix's Shell Folders key gives it."""
        appdata = self.reg_value(SHELL_FOLDERS, "AppData")
        if appdata is None or appdata[0] != "REG_SZ":
            raise RuntimeError("the prefix gives no AppData folder: %r" % (appdata,))
        return (self.unix_path("C:\\windows\\Application Data" + QUICK_LAUNCH),
                self.unix_path(appdata[1] + QUICK_LAUNCH))


SHELL_FOLDERS = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"
QUICK_LAUNCH = "\\Microsoft\\Internet Explorer\\Quick Launch"


def tree(folder):
    """{relative path: bytes, or None for a folder} of everything below folder."""
    found = {}
    for top, folders, files in os.walk(folder):
        for name in folders:
            found[os.path.relpath(os.path.join(top, name), folder)] = None
        for name in files:
            with open(os.path.join(top, name), "rb") as f:
                found[os.path.relpath(os.path.join(top, name), folder)] = f.read()
    return found
