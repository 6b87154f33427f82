"""The policy template and the ready .reg files, read without Windows: the
files are well-formed, every string and presentation that the template names
exists in each language, and what they write is the key, value name and type
that the program's own look-up reads (its constants in src/sync): the
computer's value in both registry views of 64-bit Windows, the user's once."""

import re
import unittest
import xml.etree.ElementTree as ElementTree

import policytemplate as template
from wineprefix import parse_reg_file

KEY = template.program_constant("kMakerKey")
VALUE = template.program_constant("kForceValue")
# Where a 64-bit program (the Group Policy client, reg.exe) writes for the
# 32-bit Pinwell32 to read the machine's value on 64-bit Windows.
KEY_32 = template.thirty_two_bit_view_key(KEY)


def references(root, kind):
    """The ids of every $(kind.id) that an attribute of the tree names."""
    found = set()
    for element in root.iter():
        for text in element.attrib.values():
            found.update(re.findall(r"\$\(%s\.([^)]*)\)" % kind, text))
    return found


class TemplateFiles(unittest.TestCase):
    def setUp(self):
        self.admx = ElementTree.parse(template.ADMX).getroot()
        self.admls = {language: ElementTree.parse(template.adml(language)).getroot()
                      for language in template.LANGUAGES}

    def table(self, adml, name, item):
        return {e.get("id"): e for e in adml.findall("p:resources/p:%s/p:%s" % (name, item),
                                                     template.NS)}

    def test_every_reference_resolves_in_every_language(self):
        strings = references(self.admx, "string")
        presentations = references(self.admx, "presentation")
        self.assertIn("ForceExactSynchro", strings)
        for language, adml in self.admls.items():
            with self.subTest(language=language):
                self.assertEqual(adml.tag, "{%s}policyDefinitionResources" % template.NS["p"])
                table = self.table(adml, "stringTable", "string")
                self.assertEqual(strings - set(table), set(), "strings missing")
                self.assertEqual(set(table) - strings, set(), "strings that nothing names")
                for name, string in table.items():
                    self.assertTrue((string.text or "").strip(), "%s is empty" % name)
                shown = self.table(adml, "presentationTable", "presentation")
                self.assertEqual(presentations - set(shown), set(), "presentations missing")
                self.assertEqual(adml.get("revision"),
                                 self.admx.find("p:resources", template.NS).get("minRequiredRevision"))

    def test_one_policy_in_each_configuration_under_one_name(self):
        categories = {c.get("name") for c in self.admx.findall("p:categories/p:category", template.NS)}
        supported = {d.get("name") for d in
                     self.admx.findall("p:supportedOn/p:definitions/p:definition", template.NS)}
        policies = template.policies()
        self.assertEqual(sorted(p.get("class") for p in policies), ["Machine", "User"])
        self.assertEqual(len({p.get("name") for p in policies}), len(policies), "names not unique")
        for policy in policies:
            with self.subTest(policy=policy.get("name")):
                self.assertIn(policy.find("p:parentCategory", template.NS).get("ref"), categories)
                self.assertIn(policy.find("p:supportedOn", template.NS).get("ref"), supported)
                # Shown as the same setting, with the same text, in both configurations.
                self.assertEqual(policy.get("displayName"), "$(string.ForceExactSynchro)")
                self.assertEqual(policy.get("explainText"), "$(string.ForceExactSynchro_Explain)")
        for language, adml in self.admls.items():
            table = self.table(adml, "stringTable", "string")
            self.assertEqual(table["ForceExactSynchro"].text, "Force Exact Synchro", language)

    def test_the_explanation_names_the_value_and_its_strings(self):
        for language, adml in self.admls.items():
            text = self.table(adml, "stringTable", "string")["ForceExactSynchro_Explain"].text
            for needed in (KEY, VALUE, "REG_SZ", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                           "HKEY_LOCAL_MACHINE\\" + KEY_32, "Policies"):
                self.assertIn(needed, text, "%s explanation" % language)


class TemplateWrites(unittest.TestCase):
    def test_each_configuration_writes_the_string_the_program_reads(self):
        # REG_SZ, never a number: the program stops on a numeric value. The
        # computer's value goes to both registry views of 64-bit Windows (a
        # template without the second key leaves the 32-bit Pinwell32 there
        # with nothing to read); HKEY_CURRENT_USER\Software is one for both.
        for state, data in (("enabled", "1"), ("disabled", "0")):
            cases = {"Machine": [("HKLM", KEY, VALUE, "REG_SZ", data),
                                 ("HKLM", KEY_32, VALUE, "REG_SZ", data)],
                     "User": [("HKCU", KEY, VALUE, "REG_SZ", data)]}
            for scope, expected in cases.items():
                with self.subTest(scope=scope, state=state):
                    self.assertEqual(template.writes(scope, state), sorted(expected))

    def test_ready_files_set_the_machine_value_in_both_views(self):
        for name, data in (("off", "0"), ("on", "1")):
            with self.subTest(file=name):
                with open(template.READY_FILES[name], "rb") as ready:
                    raw = ready.read()
                text = raw.decode("utf-16") if raw[:2] == b"\xff\xfe" else raw.decode("ascii")
                lines = [line for line in text.splitlines()
                         if line.strip() and not line.startswith(";")]
                self.assertEqual(lines[0], "Windows Registry Editor Version 5.00")
                expected = [("HKEY_LOCAL_MACHINE\\" + key, {VALUE: ("REG_SZ", data)})
                            for key in (KEY, KEY_32)]
                self.assertEqual(sorted(parse_reg_file(text), key=lambda k: k[0]),
                                 sorted(expected, key=lambda k: k[0]))


if __name__ == "__main__":
    unittest.main()
