#!/usr/bin/python3
"""The client's palette and where its colours are written.

  palette_check.py SOURCE_DIR

1. Every text role of the palette (src/common/Palette.cpp) against each role
   it is drawn on, in the light, dark and high-contrast schemes: 4.5:1 for
   text, 3:1 for the lines and marks that show where a control is (WCAG 2.1
   AA). The drawn pages themselves are measured by looks.contrast.
2. No colour written into a page: the style sheets, the QML pages and the
   style sheets in the code name palette roles ("@accent", "Colours.accent"),
   never a colour of their own, so that every page follows the scheme.

Each pair and each colour found prints one line; the exit code is 1 when a
pair is below its bound or a page names a colour.
"""

import glob
import os
import re
import sys

TEXT = 4.5
CONTROL = 3.0
SCHEMES = ("light", "dark", "high contrast")

# (what is drawn, what it is drawn on, bound)
PAIRS = [(fg, bg, TEXT) for fg in ("text", "textMuted", "accentText", "error", "success")
         for bg in ("paper", "panel", "bubble", "accentSoft")]
PAIRS += [("error", "errorSoft", TEXT), ("text", "errorSoft", TEXT)]
PAIRS += [(fg, bg, TEXT) for fg in ("onAccent", "onAccentMuted")
          for bg in ("accent", "accentHover", "accentPressed")]
PAIRS += [("onAccent", "danger", TEXT)]
PAIRS += [(fg, bg, CONTROL) for fg in ("fieldLine", "accentText") for bg in ("paper", "panel", "bubble")]

# Colours that are no page's: the tray's icon is drawn for the desktop's
# panel, a shadow is black in every scheme.
ALLOWED = {
    "src/shell/tray/AppSystemTray.cpp",
    "resources/qml/Component/Entity/ElevationEffect.qml",
}
COLOUR = re.compile(r"#[0-9a-fA-F]{6}\b|#[0-9a-fA-F]{3}\b|rgba?\(|\b(?:white|black|gr[ae]y|lightgr[ae]y|darkgr[ae]y)\b")


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def ratio(a, b):
    high, low = sorted((luminance(a), luminance(b)), reverse=True)
    return (high + 0.05) / (low + 0.05)


def roles(root):
    text = open(os.path.join(root, "src/common/Palette.cpp"), encoding="utf-8").read()
    found = {}
    for name, light, dark, contrast in re.findall(
            r'\{"(\w+)",\s*\{0x([0-9a-fA-F]{6}),\s*0x([0-9a-fA-F]{6}),\s*0x([0-9a-fA-F]{6})\}\}', text):
        found[name] = [int(light, 16), int(dark, 16), int(contrast, 16)]
    return found


def check_pairs(root):
    table = roles(root)
    failed = 0
    for fg, bg, bound in PAIRS:
        if fg not in table or bg not in table:
            print("GONE %s on %s" % (fg, bg))
            failed += 1
            continue
        for index, scheme in enumerate(SCHEMES):
            value = ratio(table[fg][index], table[bg][index])
            ok = value >= bound - 1e-9
            failed += 0 if ok else 1
            print("%s %5.2f:1 (>= %.1f) %s: %s on %s" % ("ok  " if ok else "LOW ", value, bound, scheme, fg, bg))
    return failed


def written_colours(root):
    """(file, line number, line) of each colour a page writes itself."""
    files = glob.glob(os.path.join(root, "resources/style/**/*.qss"), recursive=True)
    files += glob.glob(os.path.join(root, "resources/qml/**/*.qml"), recursive=True)
    for path in sorted(files):
        short = os.path.relpath(path, root)
        if short in ALLOWED:
            continue
        for number, line in enumerate(open(path, encoding="utf-8"), 1):
            code = line.split("//", 1)[0] if path.endswith(".qml") else re.sub(r"/\*.*?\*/", "", line)
            code = re.sub(r"url\([^)]*\)", "", code)
            if path.endswith(".qml"):
                code = " ".join(re.findall(r'"[^"]*"', code))
            if COLOUR.search(code):
                yield short, number, line.rstrip()
    # Style sheets in the code: the strings handed to setStyleSheet or kept
    # for it, and the colours painted with.
    for path in sorted(glob.glob(os.path.join(root, "src/**/*.cpp"), recursive=True)):
        short = os.path.relpath(path, root)
        if short in ALLOWED:
            continue
        for number, line in enumerate(open(path, encoding="utf-8"), 1):
            code = line.split("//", 1)[0]
            strings = " ".join(re.findall(r'"(?:[^"\\]|\\.)*"', code))
            sheet_colour = re.search(r"(?:color|background|border[\w-]*)\s*:[^;]*?(" + COLOUR.pattern + ")", strings)
            painted = re.search(r"QColor(?:\s+\w+)?\(\s*(?:0x|\d|Qt::|QStringLiteral\(\s*\"#|QLatin1String\(\s*\"#)"
                                r"|Qt::(?:white|black|gray|darkGray|lightGray|red)\b", code)
            if sheet_colour or painted:
                yield short, number, line.rstrip()


def main():
    root = sys.argv[1]
    failed = check_pairs(root)
    written = list(written_colours(root))
    for short, number, line in written:
        print("COLOUR %s:%d: %s" % (short, number, line.strip()))
    print("%d pairs below their bound, %d colours written into pages" % (failed, len(written)))
    return 1 if failed or written else 0


if __name__ == "__main__":
    sys.exit(main())
