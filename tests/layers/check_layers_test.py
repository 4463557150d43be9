#!/usr/bin/python3
"""An upward include or link fails the layer check and the build.

Usage: check_layers_test.py SOURCE_DIR BUILD_DIR

Each case changes a copy of src/ (never the tree itself) and expects
scripts/check-layers.py to name the breach; the include cases also compile the
changed store source with the store library's own compile command, which must fail
because the header is not on the store's include path (a relative path reaches any
file, so only the check holds that form).
"""
import json
import pathlib
import shlex
import shutil
import subprocess
import sys
import tempfile

SOURCE, BUILD = (pathlib.Path(a).resolve() for a in sys.argv[1:3])
CHECK = SOURCE / "scripts" / "check-layers.py"
CALL = "\ndouble layerProbe(const QVariant &v)\n{\n" \
       "    return JournalMoney::amount(JournalMoney::micros(v));\n}\n"
failures = []


def check(src):
    run = subprocess.run([sys.executable, str(CHECK), str(src)], capture_output=True,
                         text=True, timeout=60)
    return run.returncode, run.stdout


def store_compile(source_file):
    """Compiles a file as the store library compiles tdm.cpp; the compiler's result."""
    commands = json.loads((BUILD / "compile_commands.json").read_text())
    tdm = str(SOURCE / "src" / "store" / "tdm.cpp")
    entry = next(c for c in commands if c["file"] == tdm)
    args = shlex.split(entry["command"])
    # Syntax only, no object: drop "-o out" and the file, compile the changed copy.
    out = args.index("-o")
    del args[out:out + 2]
    args = [a for a in args if a not in ("-c", tdm)]
    run = subprocess.run(args + ["-fsyntax-only", str(source_file)], cwd=entry["directory"],
                         capture_output=True, text=True, timeout=110)
    return run.returncode, run.stderr


def expect(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name)
    if not ok:
        failures.append(name)
        print(detail)


with tempfile.TemporaryDirectory() as tmp:
    code, out = check(SOURCE / "src")
    expect("the tree itself passes", code == 0, out)

    cases = [
        ("angle brackets", "#include <journalcore/journalmoney.h>"),
        ("quotes", '#include "journalcore/journalmoney.h"'),
        ("a relative path", '#include "../journalcore/journalmoney.h"'),
    ]
    for name, line in cases:
        src = pathlib.Path(tmp) / name.replace(" ", "-") / "src"
        shutil.copytree(SOURCE / "src", src, symlinks=True)
        tdm = src / "store" / "tdm.cpp"
        text = tdm.read_text(encoding="utf-8")
        first = text.index("\n") + 1  # after the file's own header
        tdm.write_text(text[:first] + line + "\n" + text[first:] + CALL, encoding="utf-8")
        code, out = check(src)
        expect(f"check: upward include with {name}",
               code == 1 and "store (rank 1) may not include journalcore" in out, out)
        if name != "a relative path":  # a relative path reaches any file by design
            code, err = store_compile(tdm)
            expect(f"compiler: upward include with {name}",
                   code != 0 and "journalcore/journalmoney.h" in err
                   and "No such file" in err, err[-2000:])

    # The same compile command takes the store's own source as it is.
    code, err = store_compile(SOURCE / "src" / "store" / "tdm.cpp")
    expect("compiler: the store's own source", code == 0, err[-2000:])

    src = pathlib.Path(tmp) / "link" / "src"
    shutil.copytree(SOURCE / "src", src, symlinks=True)
    cmake = src / "store" / "CMakeLists.txt"
    cmake.write_text(cmake.read_text().replace("LINKS ", "LINKS taccuro_journalcore ", 1))
    code, out = check(src)
    expect("check: upward link", code == 1 and "links taccuro_journalcore" in out, out)

    src = pathlib.Path(tmp) / "unlinked" / "src"
    shutil.copytree(SOURCE / "src", src, symlinks=True)
    stats = next((src / "statscore").glob("*.cpp"))
    stats.write_text("#include <net/httpclient.h>\n" + stats.read_text(encoding="utf-8"),
                     encoding="utf-8")
    code, out = check(src)
    expect("check: include of a lower library not linked",
           code == 1 and "statscore does not link taccuro_net" in out, out)

sys.exit(1 if failures else 0)
