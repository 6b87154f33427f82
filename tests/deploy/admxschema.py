"""The content models of the published ADMX and ADML schemas (PolicyDefinitions
and its base types), for the elements a template may hold: which children an
element takes, in which order and how many, so that a template is checked as
an editor that validates it against the schema checks it. Each model is a
sequence of particles (names, least, most): one of the names, between least
and most times (None: unbounded); a choice is a particle of several names.

A name is looked up as "parent/child" first, then as "child": the schemas
give a few names two types (supportedOn in the root and in a policy, item in
a value list and in an enumeration, resources in the ADMX and the ADML)."""

from xml.etree import ElementTree

NS = "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions"
ANY = None
VALUE = [(("delete", "decimal", "longDecimal", "string"), 1, 1)]
VALUE_LIST = [(("item",), 1, ANY)]
TEXT_ONLY = []  # no child elements, text or nothing

ADMX = {
    "policyDefinitions": [(("policyNamespaces",), 1, 1), (("supersededAdm",), 0, ANY),
                          (("annotation",), 0, ANY), (("resources",), 1, 1),
                          (("supportedOn",), 0, 1), (("categories",), 0, 1),
                          (("policies",), 0, 1)],
    "policyNamespaces": [(("target",), 1, 1), (("using",), 0, ANY)],
    "target": TEXT_ONLY, "using": TEXT_ONLY, "supersededAdm": TEXT_ONLY,
    "annotation": TEXT_ONLY,
    "policyDefinitions/resources": TEXT_ONLY,
    "policyDefinitions/supportedOn": [(("products",), 0, 1), (("definitions",), 0, 1)],
    "definitions": [(("definition",), 1, ANY)],
    "definition": [(("or", "and"), 0, 1)],
    "categories": [(("category",), 1, ANY)],
    "category": [(("annotation",), 0, ANY), (("parentCategory",), 0, 1),
                 (("seeAlso",), 0, ANY), (("keywords",), 0, 1)],
    "parentCategory": TEXT_ONLY, "seeAlso": TEXT_ONLY, "keywords": TEXT_ONLY,
    "policies": [(("policy",), 0, ANY)],
    "policy": [(("annotation",), 0, ANY), (("parentCategory",), 0, 1), (("seeAlso",), 0, ANY),
               (("keywords",), 0, 1), (("supportedOn",), 1, 1), (("enabledValue",), 0, 1),
               (("disabledValue",), 0, 1), (("enabledList",), 0, 1), (("disabledList",), 0, 1),
               (("elements",), 0, 1)],
    "policy/supportedOn": TEXT_ONLY,
    "enabledValue": VALUE, "disabledValue": VALUE, "trueValue": VALUE, "falseValue": VALUE,
    "enabledList": VALUE_LIST, "disabledList": VALUE_LIST, "trueList": VALUE_LIST,
    "falseList": VALUE_LIST, "valueList": VALUE_LIST,
    "item": [(("value",), 1, 1)],
    "enum/item": [(("value",), 1, 1), (("valueList",), 0, 1)],
    "value": VALUE,
    "delete": TEXT_ONLY, "decimal": TEXT_ONLY, "longDecimal": TEXT_ONLY, "string": TEXT_ONLY,
    "elements": [(("boolean", "decimal", "text", "enum", "list", "longDecimal", "multiText"),
                  0, ANY)],
    "boolean": [(("trueValue",), 0, 1), (("falseValue",), 0, 1), (("trueList",), 0, 1),
                (("falseList",), 0, 1)],
    "enum": [(("item",), 0, ANY)],
    "text": TEXT_ONLY, "list": TEXT_ONLY, "multiText": TEXT_ONLY,
}

ADML = {
    "policyDefinitionResources": [(("displayName",), 1, 1), (("description",), 1, 1),
                                  (("annotation",), 0, ANY), (("resources",), 1, 1)],
    "displayName": TEXT_ONLY, "description": TEXT_ONLY, "annotation": TEXT_ONLY,
    "resources": [(("stringTable",), 0, 1), (("presentationTable",), 0, 1)],
    "stringTable": [(("string",), 0, ANY)],
    "string": TEXT_ONLY,
    "presentationTable": [(("presentation",), 0, ANY)],
    "presentation": [(("text", "decimalTextBox", "textBox", "checkBox", "comboBox",
                       "dropdownList", "listBox", "longDecimalTextBox", "multiTextBox"), 0, ANY)],
    "text": TEXT_ONLY,
    "textBox": [(("label",), 1, 1), (("defaultValue",), 0, 1)],
    "comboBox": [(("label",), 1, 1), (("default",), 0, 1), (("suggestion",), 0, ANY)],
    "label": TEXT_ONLY, "defaultValue": TEXT_ONLY, "default": TEXT_ONLY,
    "suggestion": TEXT_ONLY,
    "decimalTextBox": TEXT_ONLY, "checkBox": TEXT_ONLY, "dropdownList": TEXT_ONLY,
    "listBox": TEXT_ONLY, "longDecimalTextBox": TEXT_ONLY, "multiTextBox": TEXT_ONLY,
}

# The policy element that each presentation control stands for.
CONTROLS = {"textBox": ("text",), "comboBox": ("text",), "decimalTextBox": ("decimal",),
            "longDecimalTextBox": ("longDecimal",), "checkBox": ("boolean",),
            "dropdownList": ("enum",), "listBox": ("list",), "multiTextBox": ("multiText",)}


def local(element):
    namespace, _, name = element.tag[1:].partition("}")
    return name if namespace == NS else element.tag


def _model(schema, parent, name):
    return schema.get("%s/%s" % (parent, name), schema.get(name))


def faults(root, schema):
    """Every place where the tree under `root` breaks the schema's content
    models, as texts such as "policy[2]: elements before disabledList"; none
    for a valid tree."""
    found = []

    def check(element, parent, where):
        name = local(element)
        model = _model(schema, parent, name)
        if model is None:
            found.append("%s: %s is no element of the schema here" % (where, name))
            return
        children = list(element)
        at = 0
        for names, least, most in model:
            count = 0
            while at < len(children) and local(children[at]) in names and (
                    most is None or count < most):
                at, count = at + 1, count + 1
            if count < least:
                found.append("%s: %s missing" % (where, " or ".join(names)))
        if at < len(children):
            later = local(children[at])
            allowed = [n for names, _, _ in model for n in names]
            if later not in allowed:
                found.append("%s: %s is no child of %s" % (where, later, name))
            else:
                before = local(children[at - 1]) if at else name
                found.append("%s: %s after %s, out of the schema's order"
                             % (where, later, before))
        seen = {}
        for child in children:
            seen[local(child)] = seen.get(local(child), 0) + 1
            check(child, name, "%s/%s[%d]" % (where, local(child), seen[local(child)]))

    check(root, "", local(root))
    return found


def presentation_faults(admx, adml):
    """Where a policy's presentation and its elements do not match: a
    presentation missing, a control whose refId names no element of the
    policy or one of another kind, an element without a control."""
    found = []
    shown = {p.get("id"): p for p in adml.iter("{%s}presentation" % NS)}
    for policy in admx.iter("{%s}policy" % NS):
        name = policy.get("name")
        elements = {e.get("id"): local(e) for e in policy.findall("{%s}elements/*" % NS)}
        reference = policy.get("presentation")
        if reference is None:
            if elements:
                found.append("%s: elements without a presentation" % name)
            continue
        presentation = shown.get(reference.removeprefix("$(presentation.").removesuffix(")"))
        if presentation is None:
            found.append("%s: no presentation %s" % (name, reference))
            continue
        controls = [c for c in presentation if local(c) != "text"]
        for control in controls:
            kind = elements.get(control.get("refId"))
            if kind is None:
                found.append("%s: %s refId %s names no element" % (name, local(control),
                                                                    control.get("refId")))
            elif kind not in CONTROLS.get(local(control), ()):
                found.append("%s: a %s for the %s element %s" % (name, local(control), kind,
                                                                control.get("refId")))
        for element_id in set(elements) - {c.get("refId") for c in controls}:
            found.append("%s: element %s has no control" % (name, element_id))
    return found


def parse(path):
    return ElementTree.parse(path).getroot()
