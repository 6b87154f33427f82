"""Pinwell32's policy template read as the Group Policy editor reads it, and
the registry writes that its one policy makes in each state."""

import os
import re
import xml.etree.ElementTree as ElementTree

NS = {"p": "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions"}
SOURCE = os.environ.get("PINWELL_SOURCE_DIR",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
POLICIES = os.path.join(SOURCE, "policies")
ADMX = os.path.join(POLICIES, "Pinwell32.admx")
LANGUAGES = ("en-US", "fr-FR")
READY_FILES = {"off": os.path.join(POLICIES, "PinwellForce-machine-off.reg"),
               "on": os.path.join(POLICIES, "PinwellForce-machine-on.reg")}

# The registry type that each kind of policy value element writes.
VALUE_TYPES = {"string": "REG_SZ", "decimal": "REG_DWORD", "longDecimal": "REG_QWORD"}
ROOTS = {"Machine": "HKLM", "User": "HKCU"}


def adml(language):
    return os.path.join(POLICIES, language, "Pinwell32.adml")


def program_constant(name):
    """A string constant of the program's registry look-ups, as src/sync
    defines it (namespace reg in Lookups.h), unescaped."""
    with open(os.path.join(SOURCE, "src", "sync", "Lookups.h"), encoding="utf-8") as header:
        text = header.read()
    match = re.search(r"\b%s\[\]\s*=\s*\"((?:[^\"\\]|\\.)*)\";" % re.escape(name), text)
    if not match:
        raise LookupError("src/sync/Lookups.h defines no string constant " + name)
    return re.sub(r"\\(.)", r"\1", match.group(1))


def the_policy():
    """The template's one policy: its attributes and its enabled and disabled
    values as (element kind, text)."""
    policies = ElementTree.parse(ADMX).getroot().findall("p:policies/p:policy", NS)
    if len(policies) != 1:
        raise ValueError("%d policies in the template, one expected" % len(policies))
    policy = policies[0]
    values = {}
    for state in ("enabledValue", "disabledValue"):
        holder = policy.find("p:" + state, NS)
        children = [] if holder is None else list(holder)
        if len(children) != 1:
            raise ValueError("%s holds %d values, one expected" % (state, len(children)))
        values[state] = (children[0].tag.split("}")[1], children[0].get("value", children[0].text))
    return dict(policy.attrib, **values)


def writes(scope, state):
    """What the policy writes in `scope` ("Machine" or "User") when it is
    "enabled" or "disabled": (root, key, value name, registry type, data)."""
    policy = the_policy()
    if policy["class"] not in (scope, "Both"):
        raise ValueError("the policy is not offered for " + scope)
    kind, data = policy[state + "Value"]
    return (ROOTS[scope], policy["key"], policy["valueName"], VALUE_TYPES[kind], data)
