"""What the deployment tests read from an MSI file without Windows, through
msiinfo: one table's rows, every table, the package code."""

import os
import re
import subprocess
import tempfile


def msi_table(msi, table):
    """The rows of one table of an MSI file, as lists of column texts."""
    with tempfile.TemporaryDirectory() as scratch:  # binary columns land in files there
        text = subprocess.run(["msiinfo", "export", os.path.abspath(msi), table], check=True,
                              cwd=scratch, stdout=subprocess.PIPE).stdout.decode("utf-8")
    return [line.split("\t") for line in text.splitlines()[3:]]


def msi_properties(msi):
    """The Property table of an MSI file: {property: value}."""
    return dict(row[:2] for row in msi_table(msi, "Property"))


def msi_tables(msi):
    """Every table of an MSI file but the system's own: {name: sorted rows}."""
    names = subprocess.run(["msiinfo", "tables", msi], check=True,
                           stdout=subprocess.PIPE).stdout.decode("utf-8").split()
    return {name: sorted(msi_table(msi, name)) for name in names if not name.startswith("_")}


def package_code(msi):
    """The package code: the summary information's revision number."""
    text = subprocess.run(["msiinfo", "suminfo", msi], check=True,
                          stdout=subprocess.PIPE).stdout.decode("utf-8")
    return re.search(r"^Revision number \(UUID\): (.*)$", text, re.M).group(1)
