#!/bin/bash
# cmake --install into a temporary prefix: the program, its menu entry and its icon
# land where a desktop looks for them, and the installed program keeps its data in
# the XDG data folder (never beside itself). Usage: check_install.sh BUILD_DIR
set -u
build=$1
work=$(mktemp -d /tmp/taccuro-install-XXXXXX)
pid=
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install failed"; }

[ -x "$prefix/bin/taccuro" ] || fail "bin/taccuro missing or not executable"
desktop=$prefix/share/applications/taccuro.desktop
icon=$prefix/share/icons/hicolor/scalable/apps/taccuro.svg
[ -f "$desktop" ] || fail "share/applications/taccuro.desktop missing"
[ -f "$icon" ] || fail "share/icons/hicolor/scalable/apps/taccuro.svg missing"
grep -qx 'Exec=taccuro' "$desktop" || fail "the menu entry does not start taccuro"
grep -qx 'Icon=taccuro' "$desktop" || fail "the menu entry does not name the icon"
grep -q '<svg' "$icon" || fail "the icon is not an SVG picture"
if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$desktop" || fail "the menu entry is not valid"
fi
plugin=$prefix/lib/taccuro/libtaccurocrypt.so
[ -f "$plugin" ] || fail "lib/taccuro/libtaccurocrypt.so (the engine's crypt plugin) missing"
# Nothing but these files and their folders.
extra=$(cd "$prefix" && find . -type f | sort | grep -v -x -e ./bin/taccuro \
    -e ./lib/taccuro/libtaccurocrypt.so \
    -e ./share/applications/taccuro.desktop -e ./share/icons/hicolor/scalable/apps/taccuro.svg)
[ -z "$extra" ] || fail "unexpected files installed: $extra"

# Started from the prefix, with a data folder of its own: it lays out its folder there
# and shows the archive selection; SIGTERM then ends it as closing its window would.
export XDG_DATA_HOME=$work/data HOME=$work/home
unset TACCURO_HOME
mkdir -p "$HOME"
"$prefix/bin/taccuro" > "$work/run.log" 2>&1 &
pid=$!
archive="$XDG_DATA_HOME/Taccuro/Database/Archivi/Archivio 1.TCRDB"
for _ in $(seq 1 600); do
    [ -f "$archive" ] && [ -f "$XDG_DATA_HOME/Taccuro/taccuro.ini" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
[ -f "$archive" ] || { cat "$work/run.log"; fail "no archive in the XDG data folder"; }
sleep 0.5
kill -TERM "$pid" 2>/dev/null
for _ in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the installed program did not end on SIGTERM"
wait "$pid"
code=$?
pid=
[ "$code" -eq 0 ] || { cat "$work/run.log"; fail "the program ended with code $code"; }
[ ! -e "$prefix/bin/Database" ] || fail "the program wrote beside its executable"
[ -d "$XDG_DATA_HOME/Taccuro/Temp" ] || fail "no Temp folder in the data folder"
# The engine was told of the installed plugin module, not of the build tree's.
grep -qsF "Module = $plugin" /tmp/taccuro-firebird-"$(id -u)"/root-*/plugins.conf ||
    fail "the installed program did not give the engine its installed crypt plugin"
echo "installed program, menu entry and icon in place; data in $XDG_DATA_HOME/Taccuro"
