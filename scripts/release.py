#!/usr/bin/env python3
"""The release step: one command, from the repository's root, once every
change of the release is in the tree:

  python3 scripts/release.py 1.2.0            record release 1.2.0
  python3 scripts/release.py --shipped 1.2.0 --package build/win32/Pinwell32-1.2.0.msi
                                              mark it shipped, once it is out

Recording a release sets PINWELL_RELEASE in CMakeLists.txt, which the build
gives to the package's version, to the exe's version information
(PinwellRelease) and to its events, and writes, in releases.txt, the release
and the digest of the inputs that ship (SHIPPED below). It refuses a release
that is not major.minor.build, one below the newest recorded, one already
shipped, and one that CHANGELOG.md does not list as its newest section (an
"Unreleased" section left above it included). Recording the newest release
again, while it is not shipped, takes in what changed since. Commit what it
changed.

Marking it shipped takes the unsigned package built from the recorded tree,
the one that the project ships (a site's signed build is a package of its
own): it marks the release in releases.txt and writes, first in the
release's CHANGELOG.md section, the digest and the package's SHA-256 and
product code (SHIPPED_LINE), so that a package can be checked against the
release it claims to be. It refuses a package of another name or release, a
signed one, and a tree whose shipped inputs changed since the release was
recorded.

The digest is the SHA-256 of the sorted lines "<path> <git blob id>" of the
shipped files, tracked or new (not ignored), their contents as git stores
them: the same on any clean clone of the commit, whatever its line ends."""

import argparse
import hashlib
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RECORD = "releases.txt"
# What ships and what shapes it: the exe's sources and resources, the package,
# the template and its ready files, the build files of the shipped build.
SHIPPED = ("CMakeLists.txt", "CMakePresets.json", "cmake/Ship.cmake", "cmake/SignFile.cmake",
           "cmake/Warnings.cmake", "cmake/mingw-i686.cmake", "packaging/", "policies/", "res/",
           "src/")
RELEASE = re.compile(r"^(\d+)\.(\d+)\.(\d+)$")
# The line a shipped release's changelog section opens with.
SHIPPED_LINE = ("Shipped inputs `{digest}`, unsigned package `Pinwell32-{release}.msi` SHA-256 "
                "`{sha256}`, product code `{product_code}`.")
SHIPPED_LINE_PATTERN = re.compile(
    r"^Shipped inputs `(?P<digest>[0-9a-f]{64})`, unsigned package "
    r"`Pinwell32-(?P<release>[0-9.]+)\.msi` SHA-256 `(?P<sha256>[0-9a-f]{64})`, product code "
    r"`(?P<product_code>\{[0-9A-F-]{36}\})`\.$", re.M)
RECORD_HEADER = """\
# The releases of Pinwell32, oldest first, as scripts/release.py records them:
# the release, the digest of its shipped inputs ("-" before digests were kept),
# and "shipped" once it is out. Written by the release step only.
"""


class Refused(Exception):
    pass


def fields(release):
    match = RELEASE.match(release)
    if not match:
        raise Refused("%s is not a release major.minor.build" % release)
    return tuple(int(field) for field in match.groups())


def git(root, *args, stdin=None):
    done = subprocess.run(["git", "-c", "safe.directory=*", "-C", root] + list(args),
                          input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          check=False)
    if done.returncode != 0:
        raise RuntimeError("git %s failed: %s" % (" ".join(args), done.stderr.decode()))
    return done.stdout.decode("utf-8")


def shipped(path):
    return any(path == item or (item.endswith("/") and path.startswith(item))
               for item in SHIPPED)


def shipped_blobs(root):
    """{path: git blob id} of every shipped file in the tree at `root`."""
    listed = git(root, "ls-files", "-z", "--cached", "--others", "--exclude-standard").split("\0")
    paths = sorted({path for path in listed
                    if path and shipped(path) and os.path.isfile(os.path.join(root, path))})
    if not paths:
        return {}
    blobs = git(root, "hash-object", "--stdin-paths",
                stdin="\n".join(paths).encode("utf-8") + b"\n").split()
    return dict(zip(paths, blobs))


def digest(blobs):
    lines = "".join("%s %s\n" % (path, blob) for path, blob in sorted(blobs.items()))
    return hashlib.sha256(lines.encode("utf-8")).hexdigest()


def read_record(root):
    """[(release, digest, shipped)], oldest first."""
    entries = []
    path = os.path.join(root, RECORD)
    if not os.path.exists(path):
        return entries
    with open(path, encoding="utf-8") as record:
        for line in record:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            fields(words[0])
            entries.append((words[0], words[1], words[2:] == ["shipped"]))
    return entries


def write_record(root, entries):
    with open(os.path.join(root, RECORD), "w", encoding="utf-8", newline="\n") as record:
        record.write(RECORD_HEADER)
        for release, hexdigest, is_shipped in entries:
            record.write("%s %s%s\n" % (release, hexdigest, " shipped" if is_shipped else ""))


def changelog_releases(root):
    """The changelog's section headings ("## ..." words after the hashes), in order."""
    with open(os.path.join(root, "CHANGELOG.md"), encoding="utf-8") as changelog:
        return re.findall(r"^## (.+?)\s*$", changelog.read(), re.M)


def changelog_section(root, release):
    """The text of the changelog's section of `release`, below its heading, or None."""
    with open(os.path.join(root, "CHANGELOG.md"), encoding="utf-8") as changelog:
        text = changelog.read()
    match = re.search(r"^## %s[ \t]*\n(.*?)(?=^## |\Z)" % re.escape(release), text, re.M | re.S)
    return match.group(1) if match else None


def shipped_line(section):
    """The fields of a section's shipped line ({digest, release, sha256,
    product_code}), or None when it has none."""
    match = SHIPPED_LINE_PATTERN.search(section or "")
    return match.groupdict() if match else None


def msiinfo(*args):
    try:
        done = subprocess.run(["msiinfo"] + list(args), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, check=False)
    except FileNotFoundError:
        raise Refused("msiinfo (msitools) is needed to read the package")
    if done.returncode != 0:
        raise Refused("msiinfo %s failed: %s" % (" ".join(args), done.stderr.decode().strip()))
    return done.stdout.decode("utf-8")


def package_facts(release, package):
    """(SHA-256, product code) of the release's unsigned package, refusing any other."""
    if os.path.basename(package) != "Pinwell32-%s.msi" % release:
        raise Refused("%s is not the package of release %s, Pinwell32-%s.msi"
                      % (package, release, release))
    if not os.path.isfile(package):
        raise Refused("no package %s" % package)
    properties = dict(line.split("\t", 1) for line in msiinfo("export", package,
                                                              "Property").splitlines()[3:])
    if properties.get("ProductVersion") != release:
        raise Refused("%s says release %s, not %s"
                      % (package, properties.get("ProductVersion"), release))
    if "\x05DigitalSignature" in msiinfo("streams", package).splitlines():
        raise Refused("%s is signed: the release's package is the unsigned one" % package)
    with open(package, "rb") as built:
        sha256 = hashlib.sha256(built.read()).hexdigest()
    return sha256, properties.get("ProductCode", "")


def write_shipped_line(root, release, line):
    path = os.path.join(root, "CHANGELOG.md")
    with open(path, encoding="utf-8") as changelog:
        text = changelog.read()
    text, count = re.subn(r"^(## %s[ \t]*\n)\n?" % re.escape(release),
                          lambda heading: heading.group(1) + "\n" + line + "\n\n", text,
                          count=1, flags=re.M)
    if count != 1:
        raise Refused("CHANGELOG.md has no section \"## %s\"" % release)
    with open(path, "w", encoding="utf-8", newline="\n") as changelog:
        changelog.write(text)


def cmake_release(root):
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as lists:
        return re.search(r"^set\(PINWELL_RELEASE (\S+)\)$", lists.read(), re.M).group(1)


def set_cmake_release(root, release):
    path = os.path.join(root, "CMakeLists.txt")
    with open(path, encoding="utf-8") as lists:
        text = lists.read()
    text, count = re.subn(r"^set\(PINWELL_RELEASE \S+\)$", "set(PINWELL_RELEASE %s)" % release,
                          text, flags=re.M)
    if count != 1:
        raise Refused("CMakeLists.txt sets PINWELL_RELEASE %d times, once expected" % count)
    with open(path, "w", encoding="utf-8", newline="\n") as lists:
        lists.write(text)


def record(root, release):
    fields(release)
    entries = read_record(root)
    for recorded, _, is_shipped in entries:
        if recorded == release and is_shipped:
            raise Refused("release %s is already shipped: raise the release" % release)
        if fields(recorded) > fields(release):
            raise Refused("release %s is below the recorded release %s" % (release, recorded))
    sections = changelog_releases(root)
    if release not in sections:
        raise Refused("CHANGELOG.md has no section \"## %s\"" % release)
    if sections[0] != release:
        raise Refused("CHANGELOG.md's newest section is \"## %s\", not \"## %s\": fold it into "
                      "the release" % (sections[0], release))
    set_cmake_release(root, release)
    entries = [entry for entry in entries if entry[0] != release]
    entries.append((release, digest(shipped_blobs(root)), False))
    write_record(root, entries)
    return entries[-1][1]


def mark_shipped(root, release, package):
    entries = read_record(root)
    if not entries or entries[-1][0] != release:
        raise Refused("release %s is not the newest recorded" % release)
    if entries[-1][2]:
        raise Refused("release %s is already shipped" % release)
    if digest(shipped_blobs(root)) != entries[-1][1]:
        raise Refused("the shipped inputs changed since release %s was recorded" % release)
    if shipped_line(changelog_section(root, release)):
        raise Refused("CHANGELOG.md's section \"## %s\" names a package already" % release)
    sha256, product_code = package_facts(release, package)
    write_shipped_line(root, release, SHIPPED_LINE.format(
        digest=entries[-1][1], release=release, sha256=sha256, product_code=product_code))
    entries[-1] = (release, entries[-1][1], True)
    write_record(root, entries)


def main(argv):
    parser = argparse.ArgumentParser(description="Record a release of Pinwell32.")
    parser.add_argument("--shipped", action="store_true", help="mark the release shipped")
    parser.add_argument("--package", help="with --shipped: the release's unsigned package")
    parser.add_argument("release", help="major.minor.build")
    parser.add_argument("--root", default=ROOT, help=argparse.SUPPRESS)
    args = parser.parse_args(argv)
    try:
        if args.shipped:
            if not args.package:
                raise Refused("--shipped needs --package, the release's unsigned package")
            mark_shipped(args.root, args.release, args.package)
            print("Release %s marked shipped in %s, its package in CHANGELOG.md."
                  % (args.release, RECORD))
        else:
            hexdigest = record(args.root, args.release)
            print("Release %s recorded: PINWELL_RELEASE set, shipped inputs %s in %s."
                  % (args.release, hexdigest, RECORD))
    except Refused as refused:
        print("release.py: refused: %s" % refused, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
