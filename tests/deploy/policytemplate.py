"""Pinwell32's policy template read as the Group Policy editor reads it, and
the registry writes that its policy for the computer and its policy for the
user make in each state."""

import os
import re
import xml.etree.ElementTree as ElementTree

NS = {"p": "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions"}
SOURCE = os.environ.get("PINWELL_SOURCE_DIR",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
POLICIES = os.path.join(SOURCE, "policies")
ADMX = os.path.join(POLICIES, "Pinwell32.admx")
LANGUAGES = ("en-US", "fr-FR")
# The ready .reg files, one per state and per Windows: {Windows: {state: file}}.
READY_FILES = {windows: {state: os.path.join(POLICIES, "PinwellForce-machine-%s-%s.reg"
                                             % (state, windows.replace("-", "")))
                         for state in ("off", "on")}
               for windows in ("32-bit", "64-bit")}

# The registry type that each kind of policy value element writes.
VALUE_TYPES = {"string": "REG_SZ", "decimal": "REG_DWORD", "longDecimal": "REG_QWORD"}
ROOTS = {"Machine": "HKLM", "User": "HKCU"}


def adml(language):
    return os.path.join(POLICIES, language, "Pinwell32.adml")


def strings(language):
    """The string table of the template in a language: {id: text}."""
    root = ElementTree.parse(adml(language)).getroot()
    return {e.get("id"): e.text for e in root.findall("p:resources/p:stringTable/p:string", NS)}


def program_constant(name):
    """A string constant of the program's registry look-ups, as src/sync
    defines it (namespace reg in Lookups.h), unescaped."""
    with open(os.path.join(SOURCE, "src", "sync", "Lookups.h"), encoding="utf-8") as header:
        text = header.read()
    match = re.search(r"\b%s\[\]\s*=\s*\"((?:[^\"\\]|\\.)*)\";" % re.escape(name), text)
    if not match:
        raise LookupError("src/sync/Lookups.h defines no string constant " + name)
    return re.sub(r"\\(.)", r"\1", match.group(1))


def policies():
    """The template's policy elements, in their order."""
    return ElementTree.parse(ADMX).getroot().findall("p:policies/p:policy", NS)


def value_names(policy):
    """The registry values a policy sets: its own, and its elements'."""
    names = {element.get("valueName") for element in policy.findall("p:elements/*", NS)}
    return (names | {policy.get("valueName")}) - {None}


def policy_for(scope, value_name):
    """The one policy that the editor shows in `scope` ("Machine" or "User")
    for the registry value `value_name`."""
    offered = [policy for policy in policies()
               if policy.get("class") in (scope, "Both") and value_name in value_names(policy)]
    if len(offered) != 1:
        raise ValueError("%d policies offered for %s in %s, one expected"
                         % (len(offered), value_name, scope))
    return offered[0]


def _value(holder, what):
    """(registry type, data) of the one value element inside `holder`."""
    children = [] if holder is None else list(holder)
    if len(children) != 1:
        raise ValueError("%s holds %d values, one expected" % (what, len(children)))
    kind = children[0].tag.split("}")[1]
    if kind not in VALUE_TYPES:
        raise ValueError("%s holds a %s, not a value that is written" % (what, kind))
    return VALUE_TYPES[kind], children[0].get("value", children[0].text)


def writes(scope, state, value_name):
    """Every registry value that the policy of `scope` ("Machine" or "User")
    for `value_name` writes when it is "enabled" or "disabled": its own value
    and the items of its enabledList or disabledList, as a sorted list of
    (root, key, value name, registry type, data)."""
    policy = policy_for(scope, value_name)
    root = ROOTS[scope]
    kind, data = _value(policy.find("p:%sValue" % state, NS), state + "Value")
    found = [(root, policy.get("key"), policy.get("valueName"), kind, data)]
    for listed in policy.findall("p:%sList" % state, NS):
        for item in listed.findall("p:item", NS):
            key = item.get("key") or listed.get("defaultKey")
            if not key:
                raise ValueError("an item of %sList names no key" % state)
            kind, data = _value(item.find("p:value", NS), "an item of %sList" % state)
            found.append((root, key, item.get("valueName"), kind, data))
    return sorted(found)


def text_element(scope, value_name):
    """The text element (a text box in the editor) of the policy of `scope`
    that writes `value_name`."""
    policy = policy_for(scope, value_name)
    found = [element for element in policy.findall("p:elements/p:text", NS)
             if element.get("valueName") == value_name]
    if len(found) != 1:
        raise ValueError("%d text elements write %s, one expected" % (len(found), value_name))
    return found[0]


def text_writes(scope, value_name, text):
    """What the enabled policy of `scope` writes when `text` is typed in the
    text box of `value_name`: [(root, key, value name, registry type, text)],
    an expandable text as REG_EXPAND_SZ, as the Group Policy client writes it."""
    policy = policy_for(scope, value_name)
    element = text_element(scope, value_name)
    kind = "REG_EXPAND_SZ" if element.get("expandable") == "true" else "REG_SZ"
    return [(ROOTS[scope], element.get("key") or policy.get("key"), value_name, kind, text)]
def policy_named(name):
    """The template's policy of that name."""
    found = [policy for policy in policies() if policy.get("name") == name]
    if len(found) != 1:
        raise ValueError("%d policies named %s, one expected" % (len(found), name))
    return found[0]


def element_writes(name, state, entered=None):
    """Every registry value that the policy `name` writes when it is "enabled"
    with the values `entered` ({element id: a number, or a list of texts})
    typed into its elements, or when it is "disabled", as a sorted list of
    (root, key, value name, registry type, data). A number outside its
    element's bounds, or a required element left empty, raises ValueError, as
    the editor refuses them."""
    policy = policy_named(name)
    root = ROOTS[policy.get("class")]
    entered = entered or {}
    found = []
    if state == "enabled":
        elements = policy.find("p:elements", NS)
        for element in [] if elements is None else list(elements):
            kind = element.tag.split("}")[1]
            key = element.get("key") or policy.get("key")
            value = entered.get(element.get("id"))
            if value is None:
                if element.get("required") == "true":
                    raise ValueError("%s is required" % element.get("id"))
                continue
            if kind == "decimal":
                low, high = int(element.get("minValue", "0")), int(element.get("maxValue", "4294967295"))
                if not low <= value <= high:
                    raise ValueError("%d is outside %d to %d" % (value, low, high))
                found.append((root, key, element.get("valueName"), "REG_DWORD", str(value)))
            elif kind == "list":
                if element.get("explicitValue") == "true" or element.get("valuePrefix") is not None:
                    raise ValueError("a list whose value names are not its texts")
                kind = "REG_EXPAND_SZ" if element.get("expandable") == "true" else "REG_SZ"
                found.extend((root, key, text, kind, text) for text in value)
            else:
                raise ValueError("an element of kind %s" % kind)
    for listed in policy.findall("p:%sList" % state, NS):
        for item in listed.findall("p:item", NS):
            key = item.get("key") or listed.get("defaultKey")
            kind, data = _value(item.find("p:value", NS), "an item of %sList" % state)
            found.append((root, key, item.get("valueName"), kind, data))
    return sorted(found)


def presentation_default(language, presentation, element_id):
    """The value that the editor shows at first in the element element_id of
    a presentation in a language."""
    adml_root = ElementTree.parse(adml(language)).getroot()
    for shown in adml_root.findall("p:resources/p:presentationTable/p:presentation", NS):
        if shown.get("id") == presentation:
            for part in shown:
                if part.get("refId") == element_id:
                    return part.get("defaultValue")
    raise LookupError("no %s in %s of %s" % (element_id, presentation, language))
