"""The policy template and the ready .reg files, read without Windows: the
files are well-formed, every string and presentation that the template names
exists in each language, and what they write is the key, value name and type
that the program's own look-up reads (its constants in src/sync)."""

import re
import unittest
import xml.etree.ElementTree as ElementTree

import policytemplate as template
from wineprefix import parse_reg_export

KEY = template.program_constant("kMakerKey")
VALUE = template.program_constant("kForceValue")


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

    def test_the_policy_has_its_category_and_support_and_its_name(self):
        categories = {c.get("name") for c in self.admx.findall("p:categories/p:category", template.NS)}
        supported = {d.get("name") for d in
                     self.admx.findall("p:supportedOn/p:definitions/p:definition", template.NS)}
        policy = self.admx.find("p:policies/p:policy", template.NS)
        self.assertIn(policy.find("p:parentCategory", template.NS).get("ref"), categories)
        self.assertIn(policy.find("p:supportedOn", template.NS).get("ref"), supported)
        for language, adml in self.admls.items():
            table = self.table(adml, "stringTable", "string")
            self.assertEqual(table["ForceExactSynchro"].text, "Force Exact Synchro", language)

    def test_the_explanation_names_the_value_and_its_strings(self):
        for language, adml in self.admls.items():
            text = self.table(adml, "stringTable", "string")["ForceExactSynchro_Explain"].text
            for needed in (KEY, VALUE, "REG_SZ", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                           "Policies"):
                self.assertIn(needed, text, "%s explanation" % language)


class TemplateWrites(unittest.TestCase):
    def test_both_scopes_write_the_string_the_program_reads(self):
        cases = [("Machine", "enabled", "HKLM", "1"), ("Machine", "disabled", "HKLM", "0"),
                 ("User", "enabled", "HKCU", "1"), ("User", "disabled", "HKCU", "0")]
        self.assertEqual(template.the_policy()["class"], "Both")
        for scope, state, root, data in cases:
            with self.subTest(scope=scope, state=state):
                # REG_SZ, never a number: the program stops on a numeric value.
                self.assertEqual(template.writes(scope, state), (root, KEY, VALUE, "REG_SZ", data))

    def test_ready_files_set_the_machine_value(self):
        for name, data in (("off", "0"), ("on", "1")):
            with self.subTest(file=name):
                with open(template.READY_FILES[name], "rb") as ready:
                    raw = ready.read()
                text = raw.decode("utf-16") if raw[:2] == b"\xff\xfe" else raw.decode("ascii")
                lines = [line for line in text.splitlines()
                         if line.strip() and not line.startswith(";")]
                self.assertEqual(lines[0], "Windows Registry Editor Version 5.00")
                self.assertEqual([line for line in lines if line.startswith("[")],
                                 ["[HKEY_LOCAL_MACHINE\\%s]" % KEY])
                self.assertEqual(parse_reg_export(text), {VALUE: ("REG_SZ", data)})


if __name__ == "__main__":
    unittest.main()
