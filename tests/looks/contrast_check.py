#!/usr/bin/python3
"""The contrast of the client's texts and field outlines against what they
stand on, computed from the style sheets, the QML pages and the colours the
code paints with, against WCAG 2.1's bounds: 4.5:1 for text, 3:1 for large
text (24 px, or 18.7 px bold) and for the lines that show where a field is.

  contrast_check.py SOURCE_DIR

Every text colour of a style sheet rule is taken with the background of the
same rule; a rule that sets none stands on the background BACKGROUNDS names
for it, else on the pages' white. Colours with alpha are laid over that
background first. In QML, every colour of a text item (Text, RegularText,
BoldText, labels, inputs) and every text colour property (…textColor,
labelColor, errorColor, messageColor, …FontColor) counts, on white unless
BACKGROUNDS says otherwise. The colours the code paints texts with are read
from the lines PAINTED names: a line that no longer reads so fails too, so
that a changed colour is looked at again.

Each pair prints one line; the exit code is 1 when a pair is below its bound.
"""

import glob
import os
import re
import sys

TEXT_BOUND = 4.5
LARGE_BOUND = 3.0
OUTLINE_BOUND = 3.0
WHITE = "#ffffff"

NAMED = {
    "white": "#ffffff", "black": "#000000", "red": "#ff0000", "grey": "#808080", "gray": "#808080",
    "darkgray": "#a9a9a9", "darkgrey": "#a9a9a9", "darkblue": "#00008b", "lightgrey": "#d3d3d3", "lightgray": "#d3d3d3",
}

# What a rule's text stands on when the rule sets no background of its own:
# (file under resources/, a part of the selector) -> background.
BACKGROUNDS = {
    ("Forms/Alerts/ConnectionAlertWidget.qss", "QPushButton"): "#3761ad",
    ("Forms/Alerts/UpdateAlertWidget.qss", "QPushButton"): "#3761ad",
    ("Forms/Settings/CallsSettingsWidget.qss", "QPushButton"): "#3761ab",
    ("contactlistv2.qss", "ZKSearchLineEdit#search_line_edit"): "#f4f4f4",
}

# The colours the code paints texts with: (file, pattern whose groups are the
# colour as r, g, b in hex, what it is, its background, bound).
PAINTED = [
    ("src/widgets/MutedPlaceholders.cpp", r"MutedPlaceholders::kColour\(0x(\w\w), 0x(\w\w), 0x(\w\w)\)",
     "placeholders", ["#ffffff", "#f4f4f4"], TEXT_BOUND),
    ("src/files/ui/FileItemWidget.cpp", r"kDetailColour\(0x(\w\w), 0x(\w\w), 0x(\w\w)\)",
     "file details", [WHITE], TEXT_BOUND),
    ("src/files/ui/FileItemWidget.cpp", r"kDetailSelectedColour\(0x(\w\w), 0x(\w\w), 0x(\w\w)\)",
     "file details, chosen", ["#3761ab"], TEXT_BOUND),
    ("src/files/ui/FileItemWidget.cpp", r"kFailureColour\(0x(\w\w), 0x(\w\w), 0x(\w\w)\)",
     "a failed file", [WHITE], TEXT_BOUND),
    ("src/contacts/ui/CLWv2ItemDelegate.cpp", r"kAdminColour\(0x(\w\w), 0x(\w\w), 0x(\w\w)\)",
     "\"admin:\" in the chat list", [WHITE, "#e5ebf4"], TEXT_BOUND),
    ("src/contacts/ui/CLWv2ItemDelegate.cpp", r"kBadgeColour\(0x(\w\w), 0x(\w\w), 0x(\w\w)\)",
     "the unread badge under white", [WHITE], TEXT_BOUND),
]

# QML texts that stand on something other than white and not inside the
# rectangle that paints it: file -> what is under them ("gradient": every stop
# of the file's gradient, each must do).
QML_BACKGROUNDS = {
    "qml/CallQuickWidget.qml": "gradient",
}
# The shared QML colours: each text colour of QuorvelStyle with the colours it
# is drawn on (by name in QuorvelStyle; a name not there is a colour).
STYLE_PAIRS = {
    "primaryColorText": ["primaryColor"],
    "fontColor": ["paperColor"],
    "selectFontColor": ["selectColor"],
    "userDelegateNameFontColor": ["userDelegateBackgroundColor"],
    "userDelegateNameFontSelectedColor": ["selectColor"],
    "userDelegateLoginFontColor": ["userDelegateBackgroundColor"],
    "userDelegateLoginFontSelectedColor": ["selectColor"],
    "avatar.fontColor": ["avatar.backgroundColor"],
    "button.textColor": ["paperColor"],
    "button.textHoverColor": ["paperColor"],
    "button.textPressColor": ["paperColor"],
    "button.flatFontColor": ["button.flatColor"],
    "button.flatPressFontColor": ["button.flatPressColor"],
    "button.flatHoverFontColor": ["button.flatHoverColor"],
}

TEXT_ITEMS = {"Text", "RegularText", "BoldText", "Label", "TextInput", "TextEdit", "TextField",
              "DialogCaptionLabel", "PageCaptionLabel"}
TEXT_PROPERTY = re.compile(r"(?:text|label|error|message|font|help)colou?r$", re.I)


def colour(value, under=WHITE):
    """The colour as #rrggbb, laid over `under` when it has alpha; None for
    what is no plain colour (a gradient, a picture, "transparent")."""
    value = value.strip().strip('"').strip().lower()
    if value in NAMED:
        return NAMED[value]
    match = re.fullmatch(r"#([0-9a-f]{6})", value)
    if match:
        return "#" + match.group(1)
    match = re.fullmatch(r"#([0-9a-f]{3})", value)
    if match:
        return "#" + "".join(c * 2 for c in match.group(1))
    match = re.fullmatch(r"rgba?\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*(?:,\s*([\d.]+)\s*)?\)", value)
    if match:
        r, g, b = (int(x) for x in match.groups()[:3])
        alpha = match.group(4)
        a = 1.0 if alpha is None else (float(alpha) / 255 if float(alpha) > 1 else float(alpha))
        base = [int(under[i:i + 2], 16) for i in (1, 3, 5)]
        mixed = [round(c * a + u * (1 - a)) for c, u in zip((r, g, b), base)]
        return "#%02x%02x%02x" % tuple(mixed)
    return None


def luminance(hex_colour):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def ratio(a, b):
    high, low = sorted((luminance(a), luminance(b)), reverse=True)
    return (high + 0.05) / (low + 0.05)


class Report:
    def __init__(self):
        self.failed = 0
        self.checked = 0

    def pair(self, where, what, fg, bg, bound):
        self.checked += 1
        value = ratio(fg, bg)
        ok = value >= bound - 1e-9
        if not ok:
            self.failed += 1
        print("%s %5.2f:1 (>= %.1f) %s on %s  %s: %s" % ("ok  " if ok else "LOW ", value, bound, fg, bg, where,
                                                          what))


def large(declarations):
    size = declarations.get("font-size", "")
    match = re.match(r"([\d.]+)\s*(px|pt)", size)
    if not match:
        return False
    pixels = float(match.group(1)) * (4 / 3 if match.group(2) == "pt" else 1)
    bold = "bold" in declarations.get("font-weight", "") or "bold" in declarations.get("font", "")
    return pixels >= 24 or (bold and pixels >= 18.66)


# Style sheets written in the code (raw strings of these files).
EMBEDDED_SHEETS = ["src/calls/Ui_CallWidget.cpp"]


def style_sheets(root):
    """(name, text) of every style sheet: the resource files, then the ones in
    the code."""
    for path in sorted(glob.glob(os.path.join(root, "resources/style/**/*.qss"), recursive=True)):
        yield path.split("/qss/", 1)[-1], open(path, encoding="utf-8").read()
    for file in EMBEDDED_SHEETS:
        text = open(os.path.join(root, file), encoding="utf-8").read()
        for number, sheet in enumerate(re.findall(r'R"\((.*?)\)"', text, flags=re.S), 1):
            if "{" in sheet:
                yield "%s (sheet %d)" % (file, number), sheet


def gradient_stops(value):
    return [colour(stop) for stop in re.findall(r"stop:\s*[\d.]+\s+(#[0-9a-fA-F]{3,6}|[a-z]+)", value)]


def check_style_sheets(root, report):
    for short, text in style_sheets(root):
        text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
        rules = []
        for selector, body in re.findall(r"([^{}]+)\{([^}]*)\}", text):
            declarations = {}
            for declaration in body.split(";"):
                if ":" in declaration:
                    name, value = declaration.split(":", 1)
                    declarations[name.strip().lower()] = value.strip()
            rules.append((" ".join(selector.split()), declarations))
        # A sheet that paints its widget with a gradient: what its other
        # rules stand on, every stop of it.
        sheet_background = next((gradient_stops(declarations.get("background", ""))
                                 for _, declarations in rules
                                 if "qlineargradient" in declarations.get("background", "")), None)
        for selector, declarations in rules:
            background = None
            for name in ("background-color", "background"):
                if name in declarations:
                    background = colour(declarations[name])
                    break
            backgrounds = [background] if background else None
            if backgrounds is None:
                named = next((bg for (file, part), bg in BACKGROUNDS.items()
                              if short == file and part in selector), None)
                backgrounds = [named] if named else (sheet_background or [WHITE])
            # A frame drawn as a line takes its colour from "color": no text.
            if "frameShape" in selector:
                continue
            where = "%s %s" % (short, selector)
            bound = LARGE_BOUND if large(declarations) else TEXT_BOUND
            for background in backgrounds:
                check_rule(report, where, declarations, background, bound, selector)


def check_rule(report, where, declarations, background, bound, selector):
    if "color" in declarations:
        fg = colour(declarations["color"], background)
        if fg:
            report.pair(where, "text", fg, background, bound)
    if "selection-color" in declarations and "selection-background-color" in declarations:
        selected = colour(declarations["selection-background-color"])
        fg = colour(declarations["selection-color"], selected or WHITE)
        if fg and selected:
            report.pair(where, "chosen text", fg, selected, TEXT_BOUND)
    # The chat list's painted rows take their colours from here.
    item_bg = colour(declarations.get("qproperty-item_bg_selected_color", ""))
    hover = colour(declarations.get("qproperty-item_bg_hover_color", ""))
    for name, value in declarations.items():
        if not name.startswith("qproperty-") or not name.endswith("color") or "_bg_" in name:
            continue
        if "selected" in name and item_bg:
            report.pair(where, name, colour(value, item_bg), item_bg, TEXT_BOUND)
            continue
        for bg in [background] + ([hover] if hover else []):
            fg = colour(value, bg)
            if fg:
                report.pair(where, name, fg, bg, TEXT_BOUND)
    # The line under or round a field shows where it is: 3:1.
    if re.search(r"QLineEdit|QComboBox|Edit\b|#\w*(Edit|edit|Selector|selector)\b", selector):
        for name in ("border-bottom", "border"):
            match = re.search(r"solid\s+(#[0-9a-fA-F]{3,6}|\w+)", declarations.get(name, ""))
            line = colour(match.group(1)) if match else None
            if line:
                report.pair(where, name + " (field outline)", line, background, OUTLINE_BOUND)


def style_colours(root):
    """QuorvelStyle's colours by name ("avatar.fontColor" inside a group)."""
    colours = {}
    group = ""
    for line in open(os.path.join(root, "resources/qml/Component/QuorvelStyle.qml"), encoding="utf-8"):
        opened = re.match(r"\s*readonly property QtObject (\w+)\s*:", line)
        if opened:
            group = opened.group(1) + "."
            continue
        if re.match(r"\s*\}", line):
            group = ""
        match = re.match(r"\s*readonly property color (\w+)\s*:\s*\"([^\"]+)\"", line)
        if match:
            colours[group + match.group(1)] = colour(match.group(2))
    return colours


def check_qml(root, report):
    style = style_colours(root)
    for name, backgrounds in STYLE_PAIRS.items():
        if name not in style:
            report.failed += 1
            print("GONE QuorvelStyle.%s" % name)
            continue
        for background in backgrounds:
            report.pair("qml/Component/QuorvelStyle.qml", name, style[name], style.get(background) or colour(background),
                        TEXT_BOUND)
    for path in sorted(glob.glob(os.path.join(root, "resources/qml/**/*.qml"), recursive=True)):
        short = os.path.relpath(path, os.path.join(root, "resources"))
        if short.endswith("QuorvelStyle.qml"):
            continue
        # Each open item: its type and, for a rectangle, what it paints.
        stack = []
        under = QML_BACKGROUNDS.get(short)
        if under == "gradient":
            under = [colour(stop) for stop in re.findall(
                r'GradientStop\s*\{[^}]*color:\s*"([^"]+)"', open(path, encoding="utf-8").read())]
        for number, line in enumerate(open(path, encoding="utf-8"), 1):
            code = line.split("//", 1)[0]
            opened = re.match(r"\s*(?:[\w.]+\.)?([A-Z]\w*)\s*\{", code)
            match = re.match(r"\s*(?:readonly\s+)?(?:property\s+color\s+)?(\w+)\s*:\s*\"([^\"]+)\"", code)
            if match and stack:
                name, value = match.groups()
                frame = stack[-1]
                if frame["type"] == "Rectangle" and name == "color":
                    frame["paints"] = [colour(value)]
                elif frame["type"] == "GradientStop" and name == "color":
                    for outer in reversed(stack):
                        if outer["type"] == "Rectangle":
                            outer["paints"] = [c for c in outer.get("paints", []) if c] + [colour(value)]
                            break
                in_text = frame["type"] in TEXT_ITEMS and name == "color"
                if in_text or (TEXT_PROPERTY.search(name) and "selected" not in name.lower()):
                    backgrounds = next((outer["paints"] for outer in reversed(stack[:-1])
                                        if outer.get("paints") and all(outer["paints"])), None)
                    backgrounds = backgrounds or under or [WHITE]
                    fg = colour(value)
                    if fg:
                        for background in backgrounds:
                            report.pair("%s:%d" % (short, number), name, fg, background, TEXT_BOUND)
            if opened:
                stack.append({"type": opened.group(1)})
                code = code[opened.end():]
            for char in code:
                if char == "{":
                    stack.append({"type": ""})
                elif char == "}" and stack:
                    stack.pop()


def check_painted(root, report):
    for file, pattern, what, backgrounds, bound in PAINTED:
        text = open(os.path.join(root, file), encoding="utf-8").read()
        match = re.search(pattern, text)
        if not match:
            report.failed += 1
            print("GONE %s: %s (no line matches %s)" % (file, what, pattern))
            continue
        fg = "#" + "".join(group.lower() for group in match.groups())
        for bg in backgrounds:
            report.pair(file, what, fg, bg, bound)


def main():
    root = sys.argv[1]
    report = Report()
    check_style_sheets(root, report)
    check_qml(root, report)
    check_painted(root, report)
    print("%d pairs, %d below their bound" % (report.checked, report.failed))
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
