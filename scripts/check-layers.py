#!/usr/bin/python3
"""Checks that the libraries of src/ keep their layers.

Each folder of src/ is one library with a rank; a library may include only its own
headers and those of libraries of a lower rank, so includes between libraries point
down and can form no cycle. The libraries below the widgets include no Qt GUI
header, and crypto includes no Qt at all. Prints each breach and exits 1.
"""
import pathlib
import re
import sys

# Lower ranks sit below higher ones; libraries of one rank never include each other.
RANKS = {
    "crypto": 0, "formats": 0,
    "store": 1, "cryptplugin": 1,
    "journalcore": 2, "net": 2,
    "statscore": 3,
    "widgets": 3,
    "forms": 4, "reports": 4,
    "registries": 5, "journal": 5, "contacts": 5, "duedates": 5, "stats": 5, "archives": 5,
    "app": 6,
}
NO_GUI = {"crypto", "cryptplugin", "formats", "store", "journalcore", "statscore", "net"}
NO_QT = {"crypto", "cryptplugin"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def qt_gui_headers():
    """The header names of the Qt modules that bring widgets or painting."""
    names = set()
    for root in pathlib.Path("/usr/include").glob("*/qt6"):
        for module in ("QtWidgets", "QtGui", "QtPrintSupport", "QtCharts", "QtSvg",
                       "QtSvgWidgets", "QtOpenGL", "QtPdf"):
            folder = root / module
            if folder.is_dir():
                names.update(p.name for p in folder.iterdir() if p.name.startswith("Q"))
    return names


def main():
    src = pathlib.Path(__file__).resolve().parent.parent / "src"
    gui = qt_gui_headers()
    errors = []
    for folder in sorted(p for p in src.iterdir() if p.is_dir()):
        lib = folder.name
        if lib not in RANKS:
            errors.append(f"src/{lib}: a library without a layer; give it a rank in "
                          f"scripts/check-layers.py")
            continue
        for path in sorted(folder.glob("*.[ch]*")):
            text = path.read_text(encoding="utf-8")
            for kind, name in INCLUDE.findall(text):
                where = f"{path.relative_to(src.parent)}: #include {name}"
                if kind == '"':
                    other = name.split("/")[0] if "/" in name else lib
                    if other == lib:
                        continue
                    if other not in RANKS:
                        errors.append(f"{where}: not a library of src/")
                    elif RANKS[other] >= RANKS[lib]:
                        errors.append(f"{where}: {lib} may not include {other} "
                                      f"(same or higher layer)")
                else:
                    base = name.split("/")[-1]
                    if lib in NO_QT and base.startswith("Q"):
                        errors.append(f"{where}: {lib} uses no Qt")
                    elif lib in NO_GUI and (base in gui or name.startswith(
                            ("QtWidgets/", "QtGui/", "QtPrintSupport/", "QtCharts/"))):
                        errors.append(f"{where}: {lib} includes no widget or GUI header")
    for e in errors:
        print(e)
    if errors:
        print(f"check-layers: {len(errors)} breach(es)")
        return 1
    print("check-layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
