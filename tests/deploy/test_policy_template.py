"""The policy template and the ready .reg files, read without Windows: the
files are well-formed, every string and presentation that the template names
exists in each language, and what they write is the key, value name and type
that the program's own look-up reads (its constants in src/sync): the policies
one string under the Policies branch, for the computer and for the user (the
reference folder and the user folder expandable ones); the ready files the
machine's preference value where Pinwell32 reads it, one file for 32-bit and
one for 64-bit Windows."""

import itertools
import re
import unittest
import xml.etree.ElementTree as ElementTree

import admxschema
import policytemplate as template
from template_revisions import REVISIONS
from wineprefix import WINDOWS, parse_reg_file

MAKER_KEY = template.program_constant("kMakerKey")
POLICY_KEY = template.program_constant("kPolicyKey")
FORCE = template.program_constant("kForceValue")
PILOT = template.program_constant("kPilotValue")
REFERENCE = template.program_constant("kReferenceValue")
USER_FOLDER = template.program_constant("kUserFolderValue")
# The folders named by policy, each one text box: the value it writes, its
# name stem (the id of its strings, presentation and box), and what its
# explanation must say besides its value and keys.
FOLDER_SETTINGS = {
    REFERENCE: ("ReferenceFolder",
                ("%USERNAME%", "Problem while reading PinwellReference, nothing done. Error:",
                 "No folder")),
    USER_FOLDER: ("UserFolder",
                  ("%APPDATA%", "Windows 11", "Start Menu\\Programs",
                   "Problem while reading PinwellUserFolder, nothing done. Error:",
                   "Problem with User folder", ", a folder that Windows keeps (",
                   "Desktop", "Programs", "Startup", "AppData", "profile", "windir", "root")),
}
# Each setting of the template: the value it writes, and its name and
# explanation, shown alike under Computer and User Configuration.
SETTINGS = {FORCE: ("ForceExactSynchro", "Force Exact Synchro"),
            PILOT: ("ForceExactSynchroPilot", "Force Exact Synchro")}
# The prune's settings, read from the Policies keys alone: each policy's name
# stem, which is also the id of its strings and of its presentation.
KEEP_KEY = template.program_constant("kKeepKey")
QUARANTINE_DAYS = template.program_constant("kQuarantineDaysValue")
MAX_DELETIONS = template.program_constant("kMaxDeletionsValue")
PRUNE_SETTINGS = ("PruneKeepList", "PruneQuarantineDays", "PruneMaxDeletions")
# The copy's setting, a number under the two Policies keys alone: its name stem.
SKIP_UNCHANGED = template.program_constant("kSkipUnchangedValue")
COPY_SETTINGS = {SKIP_UNCHANGED: "SkipUnchanged"}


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
        self.assertTrue({string for string, _ in SETTINGS.values()} <= strings)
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

    def test_one_policy_per_setting_in_each_configuration_under_one_name(self):
        categories = {c.get("name") for c in self.admx.findall("p:categories/p:category", template.NS)}
        supported = {d.get("name") for d in
                     self.admx.findall("p:supportedOn/p:definitions/p:definition", template.NS)}
        policies = template.policies()
        # The switches, the folders and the prune's settings.
        self.assertEqual(sorted(p.get("class") for p in policies),
                         sorted(["Machine", "User"] * (len(SETTINGS) + len(FOLDER_SETTINGS)
                                                       + len(PRUNE_SETTINGS)
                                                       + len(COPY_SETTINGS))))
        self.assertEqual(len({p.get("name") for p in policies}), len(policies), "names not unique")
        for value, (string, shown) in SETTINGS.items():
            for scope in ("Machine", "User"):
                policy = template.policy_for(scope, value)
                with self.subTest(policy=policy.get("name")):
                    self.assertIn(policy.find("p:parentCategory", template.NS).get("ref"), categories)
                    self.assertIn(policy.find("p:supportedOn", template.NS).get("ref"), supported)
                    # The same setting, with the same text, in both configurations.
                    self.assertEqual(policy.get("displayName"), "$(string.%s)" % string)
                    self.assertEqual(policy.get("explainText"), "$(string.%s_Explain)" % string)
            for language in template.LANGUAGES:
                self.assertTrue(template.strings(language)[string].startswith(shown), language)

    def test_the_explanation_names_the_keys_the_value_and_its_strings(self):
        for language in template.LANGUAGES:
            for value, (string, _) in SETTINGS.items():
                text = template.strings(language)[string + "_Explain"]
                with self.subTest(language=language, setting=string):
                    for needed in (value, "REG_SZ", "HKEY_LOCAL_MACHINE\\" + POLICY_KEY,
                                   "HKEY_CURRENT_USER\\" + POLICY_KEY,
                                   "HKEY_CURRENT_USER\\" + MAKER_KEY,
                                   "HKEY_LOCAL_MACHINE\\" + MAKER_KEY):
                        self.assertIn(needed, text)
                    # The computer's policy needs no key of the 32-bit view.
                    self.assertNotIn("WOW6432Node", text)

    def test_the_switch_explanation_names_the_settings_that_shape_the_prune(self):
        # The reference, the keep list and the quarantine, by their names as
        # the editor shows them.
        for language in template.LANGUAGES:
            strings = template.strings(language)
            for setting in ("ReferenceFolder", "PruneKeepList", "PruneQuarantineDays"):
                with self.subTest(language=language, setting=setting):
                    self.assertIn(strings[setting], strings["ForceExactSynchro_Explain"])

    def test_the_explanation_gives_the_order_of_the_four_keys(self):
        # Computer policy, user policy, user preference, computer preference.
        order = ["HKEY_LOCAL_MACHINE\\" + POLICY_KEY, "HKEY_CURRENT_USER\\" + POLICY_KEY,
                 "HKEY_CURRENT_USER\\" + MAKER_KEY, "HKEY_LOCAL_MACHINE\\" + MAKER_KEY]
        for language in template.LANGUAGES:
            for value, (string, _) in SETTINGS.items():
                text = template.strings(language)[string + "_Explain"]
                with self.subTest(language=language, setting=string):
                    places = [text.find(key) for key in order]
                    self.assertNotIn(-1, places)
                    self.assertEqual(places, sorted(places))

    def test_every_french_text_is_french_and_spaced_the_french_way(self):
        english, french = template.strings("en-US"), template.strings("fr-FR")
        names = {string for string, _ in SETTINGS.values()} | {"Pinwell32"}
        texts = dict(french, description=self.admls["fr-FR"].find("p:description", template.NS).text)
        for name, text in texts.items():
            with self.subTest(string=name):
                if name not in names:
                    self.assertNotEqual(text, english.get(name), "left in English")
                # A no-break space before : ; ? ! and inside the quotation marks,
                # never an ordinary one (a line could break there).
                self.assertNotRegex(text, r"[ \t\n][:;?!»]")
                self.assertNotRegex(text, r"«[ \t\n]")
                self.assertNotRegex(text, r"[^\u00a0][;?!»]")
                self.assertNotRegex(text, r"«[^\u00a0]")

    def test_the_texts_speak_of_the_user_folder_and_name_the_keep_list_one_way(self):
        for language in template.LANGUAGES:
            strings = template.strings(language)
            with self.subTest(language=language):
                # The category's and the keep list's explanations speak of
                # the user folder named by policy, not of Quick Launch alone.
                user_folder = strings["UserFolder"].split(" (")[0]
                for text in ("Pinwell32_Explain", "PruneKeepList_Explain"):
                    self.assertIn(user_folder, strings[text], text)
                # The empty reference's guard, and the limit's own event.
                self.assertIn("6", strings["ReferenceFolder_Explain"])
                self.assertIn("desktop.ini", strings["ReferenceFolder_Explain"])
                self.assertIn("8", strings["PruneMaxDeletions_Explain"])
                # The user folder's text box gives an example.
                label = self.admls[language].find(
                    "p:resources/p:presentationTable/p:presentation[@id='UserFolder']/p:textBox/p:label",
                    template.NS).text
                self.assertIn("%APPDATA%\\Microsoft\\Windows\\Start Menu\\Programs", label)
        # One name for the keep list in French, and "dans" Configuration
        # ordinateur as the other explanations have it.
        french = template.strings("fr-FR")
        for name, text in french.items():
            with self.subTest(string=name):
                self.assertNotIn("liste d'exceptions", text)
                self.assertNotIn("liste des éléments conservés", text)
                self.assertNotRegex(text, r"sous Configuration (ordinateur|utilisateur)")

    def test_the_supported_windows_are_named(self):
        for language in template.LANGUAGES:
            self.assertIn("Windows Vista", template.strings(language)["SUPPORTED_Pinwell32"], language)


    def test_each_folder_is_one_text_box_in_each_configuration(self):
        for (value, (stem, _)), language in itertools.product(FOLDER_SETTINGS.items(),
                                                               template.LANGUAGES):
            adml = self.admls[language]
            shown = self.table(adml, "presentationTable", "presentation")
            for scope in ("Machine", "User"):
                policy = template.policy_for(scope, value)
                element = template.text_element(scope, value)
                with self.subTest(value=value, language=language, scope=scope):
                    self.assertEqual(policy.get("name"), "%s_%s" % (stem, scope))
                    self.assertEqual(policy.get("displayName"), "$(string.%s)" % stem)
                    self.assertEqual(policy.get("explainText"), "$(string.%s_Explain)" % stem)
                    self.assertEqual(policy.get("presentation"), "$(presentation.%s)" % stem)
                    boxes = shown[stem].findall("p:textBox", template.NS)
                    self.assertEqual([box.get("refId") for box in boxes], [element.get("id")])
                    self.assertTrue(boxes[0].find("p:label", template.NS).text.strip())
                    # Enabled, it must hold a folder; a path of any length fits.
                    self.assertEqual(element.get("required"), "true")
                    self.assertGreaterEqual(int(element.get("maxLength", "1023")), 32767)

    def test_each_folders_explanation_names_its_keys_value_and_lines(self):
        order = ["HKEY_LOCAL_MACHINE\\" + POLICY_KEY, "HKEY_CURRENT_USER\\" + POLICY_KEY]
        for (value, (stem, lines)), language in itertools.product(FOLDER_SETTINGS.items(),
                                                                  template.LANGUAGES):
            text = template.strings(language)[stem + "_Explain"]
            with self.subTest(value=value, language=language):
                for needed in (value, "REG_EXPAND_SZ", "161", "13") + lines:
                    self.assertIn(needed, text)
                places = [text.find(key) for key in order]
                self.assertNotIn(-1, places)
                self.assertEqual(places, sorted(places))
                # Only the two policy keys: no preference key holds the folder.
                for key in ("HKEY_CURRENT_USER\\" + MAKER_KEY, "HKEY_LOCAL_MACHINE\\" + MAKER_KEY,
                            "WOW6432Node"):
                    self.assertNotIn(key, text)


class TemplateSchema(unittest.TestCase):
    """The template as an editor that validates it against the published
    schema reads it: every element's children in the schema's order, every
    presentation's controls naming their policy's elements; and its revision
    raised whenever its policies change."""

    def setUp(self):
        self.admx = admxschema.parse(template.ADMX)
        self.admls = {language: admxschema.parse(template.adml(language))
                      for language in template.LANGUAGES}

    def test_every_element_in_the_schema_order(self):
        self.assertEqual(admxschema.faults(self.admx, admxschema.ADMX), [])
        for language, adml in self.admls.items():
            with self.subTest(language=language):
                self.assertEqual(admxschema.faults(adml, admxschema.ADML), [])
                self.assertEqual(admxschema.presentation_faults(self.admx, adml), [])

    def test_the_checks_find_each_fault(self):
        # Each case: the tree changed, and the start of the fault it must give.
        ns = "{%s}" % admxschema.NS

        def quarantine_policy(admx):
            return [p for p in admx.iter(ns + "policy")
                    if p.get("name") == "PruneQuarantineDays_Machine"][0]

        def elements_before_disabled_list(admx, _):
            policy = quarantine_policy(admx)
            elements = policy.find(ns + "elements")
            policy.remove(elements)
            policy.insert(list(policy).index(policy.find(ns + "disabledList")), elements)

        def no_supported_on(admx, _):
            policy = quarantine_policy(admx)
            policy.remove(policy.find(ns + "supportedOn"))

        def categories_before_supported_on(admx, _):
            categories = admx.find(ns + "categories")
            admx.remove(categories)
            admx.insert(list(admx).index(admx.find(ns + "supportedOn")), categories)

        def a_stray_child(admx, _):
            ElementTree.SubElement(quarantine_policy(admx).find(ns + "elements/" + ns + "decimal"),
                                   ns + "label")

        def default_before_label(_, adml):
            box = adml.find(".//%stextBox" % ns)
            ElementTree.SubElement(box, ns + "defaultValue")
            box.insert(0, box[-1])

        def description_first(_, adml):
            description = adml.find(ns + "description")
            adml.remove(description)
            adml.insert(0, description)

        def control_of_no_element(_, adml):
            adml.find(".//%sdecimalTextBox" % ns).set("refId", "Elsewhere")

        def control_of_another_kind(_, adml):
            adml.find(".//%slistBox" % ns).tag = ns + "multiTextBox"

        # Where the quarantine's policy stands in the template, as a fault names it.
        names = [p.get("name") for p in admxschema.parse(template.ADMX).iter(ns + "policy")]
        quarantine_at = "policyDefinitions/policies[1]/policy[%d]" % (
            names.index("PruneQuarantineDays_Machine") + 1)
        cases = [
            ("elements before disabledList", elements_before_disabled_list,
             quarantine_at + ": disabledList after elements"),
            ("a policy without supportedOn", no_supported_on,
             quarantine_at + ": supportedOn missing"),
            ("categories before supportedOn", categories_before_supported_on,
             "policyDefinitions: supportedOn after categories"),
            ("a child where none is", a_stray_child,
             quarantine_at + "/elements[1]/decimal[1]: label is no child of decimal"),
            ("a text box's default before its label", default_before_label,
             "policyDefinitionResources/resources[1]/presentationTable[1]/presentation[1]/"
             "textBox[1]: label after defaultValue"),
            ("the description before the name", description_first,
             "policyDefinitionResources: displayName after description"),
            ("a control naming no element", control_of_no_element,
             "PruneQuarantineDays_Machine: decimalTextBox refId Elsewhere names no element"),
            ("a control of another kind", control_of_another_kind,
             "PruneKeepList_Machine: a multiTextBox for the list element"),
        ]
        for name, change, fault in cases:
            with self.subTest(case=name):
                admx = admxschema.parse(template.ADMX)
                adml = admxschema.parse(template.adml("en-US"))
                change(admx, adml)
                found = (admxschema.faults(admx, admxschema.ADMX)
                         + admxschema.faults(adml, admxschema.ADML)
                         + admxschema.presentation_faults(admx, adml))
                self.assertTrue(any(f.startswith(fault) for f in found),
                                "%s: %s not among %s" % (name, fault, found))

    def test_the_revision_is_raised_with_every_change_of_policies(self):
        # The revisions recorded in template_revisions.py: each higher than
        # the one before and with other policies; the newest one is the
        # template's, in all three files, and holds exactly its policies.
        revisions = list(REVISIONS)
        fields = [tuple(int(f) for f in revision.split(".")) for revision in revisions]
        self.assertEqual(fields, sorted(set(fields)), "revisions recorded in rising order")
        for older, newer in zip(revisions, revisions[1:]):
            self.assertNotEqual(set(REVISIONS[older]), set(REVISIONS[newer]),
                                "revision %s changes no policy" % newer)
        newest = revisions[-1]
        self.assertEqual(sorted(p.get("name") for p in template.policies()),
                         sorted(REVISIONS[newest]),
                         "the template's policies changed: raise its revision and record it")
        self.assertEqual(self.admx.get("revision"), newest)
        self.assertEqual(self.admx.find("{%s}resources" % admxschema.NS).get(
            "minRequiredRevision"), newest)
        for language, adml in self.admls.items():
            self.assertEqual(adml.get("revision"), newest, language)


class PruneTemplate(unittest.TestCase):
    """The keep list and the quarantine's retention: one policy each in both
    configurations, writing what the program reads, explained in both
    languages."""

    def test_both_configurations_show_the_same_setting(self):
        for stem in PRUNE_SETTINGS:
            for scope in ("Machine", "User"):
                policy = template.policy_named("%s_%s" % (stem, scope))
                with self.subTest(policy=policy.get("name")):
                    self.assertEqual(policy.get("class"), scope)
                    self.assertEqual(policy.get("displayName"), "$(string.%s)" % stem)
                    self.assertEqual(policy.get("explainText"), "$(string.%s_Explain)" % stem)
                    self.assertEqual(policy.get("presentation"), "$(presentation.%s)" % stem)
                    self.assertTrue(policy.get("key").startswith(POLICY_KEY))

    def test_the_keep_list_writes_one_string_per_pattern_under_the_keep_key(self):
        patterns = ["Show Desktop.scf", "*.url", "Łódź ?.lnk"]
        for scope, root in (("Machine", "HKLM"), ("User", "HKCU")):
            name = "PruneKeepList_" + scope
            with self.subTest(scope=scope):
                self.assertEqual(template.element_writes(name, "enabled",
                                                         {"PruneKeepListNames": patterns}),
                                 sorted((root, KEEP_KEY, p, "REG_SZ", p) for p in patterns))
                # Disabled, the list is taken away and nothing is written.
                self.assertEqual(template.element_writes(name, "disabled"), [])
        self.assertTrue(KEEP_KEY.startswith(POLICY_KEY + "\\"))

    def check_number_policy(self, stem, value, accepted, refused, default):
        """A number setting: each accepted number written as the REG_DWORD value the
        program reads, the refused ones not taken, disabled writing 0 (the program's
        off), and the presentation's default."""
        element = stem + "Number"
        for scope, root in (("Machine", "HKLM"), ("User", "HKCU")):
            name = "%s_%s" % (stem, scope)
            with self.subTest(scope=scope):
                for number in accepted:
                    self.assertEqual(template.element_writes(name, "enabled", {element: number}),
                                     [(root, POLICY_KEY, value, "REG_DWORD", str(number))])
                for number in refused:
                    with self.assertRaises(ValueError):
                        template.element_writes(name, "enabled", {element: number})
                with self.assertRaises(ValueError):
                    template.element_writes(name, "enabled")
                self.assertEqual(template.element_writes(name, "disabled"),
                                 [(root, POLICY_KEY, value, "REG_DWORD", "0")])
        for language in template.LANGUAGES:
            self.assertEqual(template.presentation_default(language, stem, element), default)

    def test_the_retention_writes_a_number_the_program_reads(self):
        # The program's own ceiling; 0 is the disabled state's, off.
        self.check_number_policy("PruneQuarantineDays", QUARANTINE_DAYS, (1, 30, 3650), (0, 3651),
                                 "30")

    def test_the_deletion_limit_writes_a_number_the_program_reads(self):
        # 0 is the disabled state's: no limit.
        self.check_number_policy("PruneMaxDeletions", MAX_DELETIONS, (1, 20, 100000), (0, 100001),
                                 "20")

    def test_the_explanations_name_the_keys_values_and_lines(self):
        needed = {
            "PruneKeepList": [KEEP_KEY, "REG_SZ", "REG_EXPAND_SZ", "*.url", "Show Desktop.scf",
                              "HKEY_CURRENT_USER\\" + MAKER_KEY,
                              "Problem while reading PinwellKeep, User folder left unpruned."],
            "PruneQuarantineDays": [QUARANTINE_DAYS, "REG_DWORD", "3650",
                                    "%LOCALAPPDATA%\\Norvane\\Halvard\\Pruned\\",
                                    "2026-12-20 183012", "Cannot delete",
                                    "Problem while reading PinwellQuarantineDays, User folder "
                                    "left unpruned. Error: 13",
                                    "Problem while making quarantine folder"],
            "PruneMaxDeletions": [MAX_DELETIONS, "REG_DWORD", "Would delete",
                                  "Problem: the prune would delete N entries, more than "
                                  "PinwellMaxDeletions (M), User folder left unpruned",
                                  "Problem while reading PinwellMaxDeletions, User folder "
                                  "left unpruned. Error: 13"],
        }
        for language in template.LANGUAGES:
            strings = template.strings(language)
            for stem, texts in needed.items():
                text = strings[stem + "_Explain"]
                with self.subTest(language=language, setting=stem):
                    for root in ("HKEY_LOCAL_MACHINE\\", "HKEY_CURRENT_USER\\"):
                        self.assertIn(root + POLICY_KEY, text)
                    for needed_text in texts:
                        self.assertIn(needed_text, text)
                    # The computer's setting first, then the user's.
                    self.assertLess(text.find("HKEY_LOCAL_MACHINE\\" + POLICY_KEY),
                                    text.find("HKEY_CURRENT_USER\\" + POLICY_KEY))


class CopyTemplate(unittest.TestCase):
    """The copy that leaves unchanged entries as they are: one policy in both
    configurations, a number the program reads, explained in both languages."""

    def test_each_configuration_writes_the_number_the_program_reads(self):
        # On is 1, off 0, both as REG_DWORD under the Policies key alone.
        for value, stem in COPY_SETTINGS.items():
            for scope, root in (("Machine", "HKLM"), ("User", "HKCU")):
                policy = template.policy_for(scope, value)
                with self.subTest(policy=policy.get("name")):
                    self.assertEqual(policy.get("name"), "%s_%s" % (stem, scope))
                    self.assertEqual(policy.get("displayName"), "$(string.%s)" % stem)
                    self.assertEqual(policy.get("explainText"), "$(string.%s_Explain)" % stem)
                    for state, data in (("enabled", "1"), ("disabled", "0")):
                        self.assertEqual(template.writes(scope, state, value),
                                         [(root, POLICY_KEY, value, "REG_DWORD", data)])

    def test_the_explanation_names_the_keys_value_lines_and_rule(self):
        needed = [SKIP_UNCHANGED, "REG_DWORD", "is up to date in User folder",
                  "Copying NAME from Reference folder to User folder",
                  "Problem while reading PinwellSkipUnchanged. Error:", "13", "FAT", "2 "]
        for language in template.LANGUAGES:
            for stem in COPY_SETTINGS.values():
                text = template.strings(language)[stem + "_Explain"]
                with self.subTest(language=language, setting=stem):
                    for needed_text in needed:
                        self.assertIn(needed_text, text)
                    # The computer's setting first, then the user's; no preference key.
                    places = [text.find(root + POLICY_KEY)
                              for root in ("HKEY_LOCAL_MACHINE\\", "HKEY_CURRENT_USER\\")]
                    self.assertNotIn(-1, places)
                    self.assertEqual(places, sorted(places))
                    for key in ("HKEY_CURRENT_USER\\" + MAKER_KEY,
                                "HKEY_LOCAL_MACHINE\\" + MAKER_KEY, "WOW6432Node"):
                        self.assertNotIn(key, text)


class TemplateWrites(unittest.TestCase):
    def test_each_configuration_writes_one_policy_string_the_program_reads(self):
        # REG_SZ, never a number: the program stops on a numeric value. One
        # key for each configuration, in the Policies branch, so that
        # "Not configured" takes the value away and users cannot change it.
        self.assertTrue(POLICY_KEY.startswith("Software\\Policies\\"))
        for value in SETTINGS:
            for state, data in (("enabled", "1"), ("disabled", "0")):
                for scope, root in (("Machine", "HKLM"), ("User", "HKCU")):
                    with self.subTest(value=value, scope=scope, state=state):
                        self.assertEqual(template.writes(scope, state, value),
                                         [(root, POLICY_KEY, value, "REG_SZ", data)])

    def test_each_folder_is_written_as_typed_as_an_expandable_string(self):
        # Expanded by the program, at each run, with the run's environment;
        # disabled or not configured, the Group Policy client removes the
        # value, which an enabledValue or a disabledValue would not.
        typed = "\\\\corp.example\\NETLOGON\\QuickLaunch\\%DEPARTMENT%"
        for value, (scope, root) in itertools.product(FOLDER_SETTINGS, (("Machine", "HKLM"),
                                                                        ("User", "HKCU"))):
            with self.subTest(value=value, scope=scope):
                self.assertEqual(template.text_writes(scope, value, typed),
                                 [(root, POLICY_KEY, value, "REG_EXPAND_SZ", typed)])
                policy = template.policy_for(scope, value)
                for state in ("enabled", "disabled"):
                    self.assertIsNone(policy.find("p:%sValue" % state, template.NS))
                    self.assertIsNone(policy.find("p:%sList" % state, template.NS))

    def test_ready_files_set_the_machine_preference_where_each_windows_reads_it(self):
        # One file per Windows: the 32-bit one creates no WOW6432Node key,
        # the 64-bit one writes the 32-bit view, where Pinwell32 reads.
        for windows, files in template.READY_FILES.items():
            for name, data in (("off", "0"), ("on", "1")):
                with self.subTest(windows=windows, file=name):
                    with open(files[name], "rb") as ready:
                        raw = ready.read()
                    text = raw.decode("utf-16") if raw[:2] == b"\xff\xfe" else raw.decode("ascii")
                    lines = [line for line in text.splitlines()
                             if line.strip() and not line.startswith(";")]
                    self.assertEqual(lines[0], "Windows Registry Editor Version 5.00")
                    key = "HKEY_LOCAL_MACHINE\\" + WINDOWS[windows].view_32(MAKER_KEY)
                    self.assertEqual(parse_reg_file(text), [(key, {FORCE: ("REG_SZ", data)})])


if __name__ == "__main__":
    unittest.main()
