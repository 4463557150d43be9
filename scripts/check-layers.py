#!/usr/bin/python3
"""Checks that the libraries of src/ keep their layers.

Each folder of src/ is one library with a rank; a library may include only its own
headers and those of libraries of a lower rank, so includes between libraries point
down and can form no cycle. Every include form counts ("x/y.h", <x/y.h>, a path
relative to the including file). A library links (its LINKS in its CMakeLists.txt)
only libraries of a lower rank, and includes only from the libraries it links,
directly or through them. The libraries below the widgets include no Qt GUI header,
and crypto includes no Qt at all. Prints each breach and exits 1.

The build holds the same rule: each library sees only its own headers and those of
the libraries it links (src/CMakeLists.txt), so this check names a breach before the
compiler does and also catches a link that points up.
"""
import pathlib
import re
import sys

# The one table of ranks: lower ranks sit below higher ones; libraries of one rank
# never include or link each other. A new library gets its rank here.
RANKS = {
    "crypto": 0, "formats": 0,
    "store": 1, "cryptplugin": 1,
    "journalcore": 2, "net": 2, "duedatescore": 2, "contactscore": 2, "backups": 2,
    "attachmentscore": 2,
    "statscore": 3, "statements": 3, "paymentscore": 3, "einvoices": 3, "widgets": 3,
    "forms": 4, "reports": 4, "attachments": 4,
    "registries": 5, "journal": 5, "contacts": 5, "duedates": 5, "stats": 5, "archives": 5,
    "app": 6,
}
NO_GUI = {"crypto", "cryptplugin", "formats", "store", "journalcore", "statscore", "statements",
          "einvoices", "net", "duedatescore", "contactscore", "backups", "paymentscore",
          "attachmentscore"}
NO_QT = {"crypto", "cryptplugin"}
GUI_MODULES = ("QtWidgets", "QtGui", "QtPrintSupport", "QtCharts", "QtSvg", "QtSvgWidgets",
               "QtOpenGL", "QtPdf")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
LIBRARY = re.compile(r"taccuro_library\(\s*(\S+)(.*?)\)", re.S)
LINK = re.compile(r"target_link_libraries\(\s*(taccuro_\w+)(.*?)\)", re.S)
COMMENT = re.compile(r"#.*$", re.M)


def qt_gui_headers():
    """The header names of the Qt modules that bring widgets or painting."""
    names = set()
    for root in pathlib.Path("/usr/include").glob("*/qt6"):
        for module in GUI_MODULES:
            folder = root / module
            if folder.is_dir():
                names.update(p.name for p in folder.iterdir() if p.name.startswith("Q"))
    return names


def read_links(src, errors):
    """Each library's own links to the other libraries, from its CMakeLists.txt."""
    links = {}
    for lib in RANKS:
        cmake = src / lib / "CMakeLists.txt"
        if not cmake.is_file():
            continue
        text = COMMENT.sub("", cmake.read_text(encoding="utf-8"))
        own = f"taccuro_{lib}"
        declared = LIBRARY.findall(text)
        if not declared:
            errors.append(f"src/{lib}/CMakeLists.txt: no taccuro_library() call")
        words = []
        for name, rest in declared:
            if name != own:
                errors.append(f"src/{lib}/CMakeLists.txt: the library of src/{lib} is "
                              f"called {own}, not {name}")
            words += rest.split()
        for name, rest in LINK.findall(text):
            if name == own:
                words += rest.split()
        links[lib] = {w[len("taccuro_"):] for w in words if w.startswith("taccuro_")}
    return links


def check_links(links, errors):
    for lib, linked in sorted(links.items()):
        for other in sorted(linked):
            where = f"src/{lib}/CMakeLists.txt: links taccuro_{other}"
            if other not in RANKS:
                errors.append(f"{where}: not a library of src/")
            elif RANKS[other] >= RANKS[lib]:
                errors.append(f"{where}: {lib} (rank {RANKS[lib]}) may link only lower "
                              f"ranks, {other} has rank {RANKS[other]}")


def closure(links, lib):
    """The libraries whose headers lib sees: itself and what it links, transitively."""
    seen, todo = {lib}, [lib]
    while todo:
        for other in links.get(todo.pop(), ()):
            if other not in seen:
                seen.add(other)
                todo.append(other)
    return seen


def included_library(src, path, kind, name):
    """The library of src/ an include names, or None for a header from elsewhere."""
    candidates = []
    if kind == '"':
        candidates.append(path.parent / name)  # the compiler tries this first
    candidates.append(src / name)
    for c in candidates:
        try:
            rel = c.resolve().relative_to(src.resolve())
        except ValueError:
            continue
        if len(rel.parts) >= 2 and (src / rel).exists():
            return rel.parts[0]
    first = pathlib.PurePosixPath(name).parts[0]
    if "/" in name and first in RANKS:
        return first  # names a library's folder, though no such header exists
    return None


def check_includes(src, links, gui, errors):
    for folder in sorted(p for p in src.iterdir() if p.is_dir()):
        lib = folder.name
        if lib not in RANKS:
            errors.append(f"src/{lib}: a library without a layer; give it a rank in "
                          f"scripts/check-layers.py")
            continue
        visible = closure(links, lib)
        for path in sorted(folder.glob("*.[ch]*")):
            text = path.read_text(encoding="utf-8")
            for kind, name in INCLUDE.findall(text):
                close = ">" if kind == "<" else '"'
                where = f"{path.relative_to(src.parent)}: #include {kind}{name}{close}"
                other = included_library(src, path, kind, name)
                base = name.split("/")[-1]
                if other is not None:
                    if other == lib:
                        continue
                    if RANKS[other] >= RANKS[lib]:
                        errors.append(f"{where}: {lib} (rank {RANKS[lib]}) may not include "
                                      f"{other} (rank {RANKS[other]})")
                    elif other not in visible:
                        errors.append(f"{where}: {lib} does not link taccuro_{other}")
                elif lib in NO_QT and base.startswith("Q"):
                    errors.append(f"{where}: {lib} uses no Qt")
                elif lib in NO_GUI and (base in gui or name.startswith(
                        tuple(m + "/" for m in GUI_MODULES))):
                    errors.append(f"{where}: {lib} includes no widget or GUI header")


def main():
    # A source tree other than this one may be named (the layer test checks a copy).
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                       pathlib.Path(__file__).resolve().parent.parent / "src")
    errors = []
    links = read_links(src, errors)
    check_links(links, errors)
    check_includes(src, links, qt_gui_headers(), errors)
    for e in errors:
        print(e)
    if errors:
        print(f"check-layers: {len(errors)} breach(es)")
        return 1
    print("check-layers: every include and link points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
