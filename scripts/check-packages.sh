#!/usr/bin/env bash
# After a build: every file the build took from the system must come from a package that
# scripts/install-deps.sh installs, directly or through the packages it depends on, or from
# the base system that every Debian has. A package that is only here by chance (installed by
# hand, or as a recommendation that --no-install-recommends leaves out) makes a fresh machine
# stop at configure or at the link; this finds it on the machine where everything works.
#
# Usage: check-packages.sh [--with-server] [--list] [BUILD_DIR]   (BUILD_DIR defaults to build)
#   --with-server  check against the longer list of the test command instead of the
#                  build's own list (the build must not need what only the tests install)
#   --list         also print every file found with its package ("package<TAB>file")
#
# The files the build used, all read from the build folder after a build:
#   - configure's inputs: build.ninja's rule that re-runs CMake depends on every CMake file
#     configure read (the Config files of find_package, the modules they include), and
#     the commands of build.ninja and rules.ninja name the tools (compiler, archiver, moc,
#     rcc, ctest) and the libraries linked (a library that find_package found but nothing
#     links, as CMakeCache records them, is not counted);
#   - the headers: ninja's dependency log lists every header each object was compiled with;
#   - the shared libraries the executables load (ldd of every executable the build made).
set -euo pipefail
export LC_ALL=C # one collation for sort, comm and join
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/.."
list_args=()
show=0
build=build
for arg in "$@"; do
  case "$arg" in
    --with-server) list_args+=(--with-server) ;;
    --list) show=1 ;;
    -*) echo "check-packages.sh: unknown option $arg" >&2; exit 2 ;;
    *) build=$arg ;;
  esac
done
if [ ! -f "$build/build.ninja" ] || [ ! -f "$build/CMakeCache.txt" ]; then
  echo "check-packages.sh: no configured build in '$build': build first" >&2
  exit 2
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# 1. The files the build used from the system (anything outside the source and build folders).
{
  grep -ho '/[^ :;$"|]*' "$build/build.ninja" "$build/CMakeFiles/rules.ninja" || true
  ninja -C "$build" -t deps > "$tmp/deps" \
    || { echo "check-packages: ninja -t deps failed" >&2; exit 2; }
  sed -n 's/^    \(\/.*\)$/\1/p' "$tmp/deps"
  find "$build" -type f -perm -u+x ! -name '*.sh' ! -name '*.cmake' -print0 \
    | xargs -0 -r -n 1 ldd 2>/dev/null \
    | sed -n -e 's/^.*=> \(\/[^ ]*\) (0x.*$/\1/p' -e 's/^[[:space:]]*\(\/[^ ]*\) (0x.*$/\1/p' \
      -e 's/^[[:space:]]*\([^ ]*\) => not found$/NOTFOUND \1/p' \
    || true
} | sort -u > "$tmp/raw"

if grep -q '^NOTFOUND ' "$tmp/raw"; then
  echo "check-packages: FAIL: an executable of the build needs a library that is not installed:" >&2
  sed -n 's/^NOTFOUND /  /p' "$tmp/raw" >&2
  exit 1
fi

src=$(pwd -P)
bld=$(cd "$build" && pwd -P)
# Keep the system's files; for each, the names under which dpkg may know it: the path as used,
# the file it resolves to, and the other side of the /usr merge (/lib and /usr/lib are one
# folder, but dpkg records each file under the name its package ships).
while IFS= read -r f; do
  [ -f "$f" ] || continue
  r=$(realpath -e "$f")
  case "$r" in "$src"/* | "$bld"/* | /tmp/* | /proc/* | /dev/*) continue ;; esac
  for c in "$f" "$r"; do
    printf '%s\t%s\n' "$f" "$c"
    case "$c" in
      /usr/lib/* | /usr/lib64/* | /usr/bin/* | /usr/sbin/*) printf '%s\t%s\n' "$f" "${c#/usr}" ;;
      /lib/* | /lib64/* | /bin/* | /sbin/*) printf '%s\t%s\n' "$f" "/usr$c" ;;
    esac
  done
done < "$tmp/raw" | sort -u > "$tmp/names"
cut -f1 "$tmp/names" | sort -u > "$tmp/files"

# 2. Their packages, in one dpkg query ("pkg1, pkg2:amd64: /path"; diversions are not owners).
# (dpkg-query fails when one name has no owner: the others are still printed)
cut -f2 "$tmp/names" | sort -u \
  | xargs -d '\n' -r sh -c 'dpkg-query -S "$@" 2>/dev/null; true' dpkg-query-S \
  | awk '!/^diversion by / { i = index($0, ": "); if (i == 0) next
           n = split(substr($0, 1, i - 1), p, ", ")
           for (k = 1; k <= n; k++) { sub(/:.*/, "", p[k]); print substr($0, i + 2) "\t" p[k] } }' \
  | sort -u > "$tmp/owners"
# file -> package, through any of its names
join -t $'\t' -1 2 -2 1 <(sort -t $'\t' -k2,2 "$tmp/names") <(sort -t $'\t' -k1,1 "$tmp/owners") \
  | awk -F'\t' '{ print $3 "\t" $2 }' | sort -u > "$tmp/used"

[ $show -eq 1 ] && cat "$tmp/used"
status=0
unowned=$(cut -f2 "$tmp/used" | sort -u | comm -23 "$tmp/files" - || true)
if [ -n "$unowned" ]; then
  echo "check-packages: FAIL: the build used files that no Debian package installed:" >&2
  head -n 20 <<< "$unowned" | sed 's/^/  /' >&2
  status=1
fi

# 3. What a fresh machine has after install-deps.sh: its list, what the list depends on, and
# the base system (the packages of priority required and the essential ones, with their
# dependencies: what debootstrap's smallest tree holds).
bash "$here/install-deps.sh" --print "${list_args[@]}" > "$tmp/list"
apt-get indextargets --format '$(FILENAME)' 'Created-By: Packages' 2>/dev/null \
  | while IFS= read -r index; do
    [ -e "$index" ] || continue
    /usr/lib/apt/apt-helper cat-file "$index" 2>/dev/null || true
  done \
  | awk '/^Package: / { p = $2 } /^Priority: required$/ || /^Essential: yes$/ { print p }' \
  | sort -u > "$tmp/base"
if [ ! -s "$tmp/base" ]; then
  echo "check-packages: the package lists of apt are empty: run apt-get update first" >&2
  exit 2
fi
echo apt >> "$tmp/base"
sort -u "$tmp/list" "$tmp/base" \
  | xargs -d '\n' apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances > "$tmp/depends" \
  || { echo "check-packages: apt-cache depends failed" >&2; exit 2; }
sed -n 's/^\([a-z0-9][^ :]*\).*$/\1/p; s/^    \([a-z0-9][^ :]*\).*$/\1/p' "$tmp/depends" \
  | sort -u > "$tmp/provided"

# 4. Every package the build used must be one of them.
cut -f1 "$tmp/used" | sort -u | comm -23 - "$tmp/provided" > "$tmp/missing" || true
while IFS= read -r p; do
  f=$(awk -F'\t' -v p="$p" '$1 == p { print $2; exit }' "$tmp/used")
  echo "check-packages: FAIL: package $p (for example $f) is not installed by" \
    "scripts/install-deps.sh${list_args:+ ${list_args[*]}} nor by what it depends on" >&2
  status=1
done < "$tmp/missing"

if [ $status -eq 0 ]; then
  echo "check-packages: OK: $(wc -l < "$tmp/files") files of the system from" \
    "$(cut -f1 "$tmp/used" | sort -u | wc -l) packages, all installed by scripts/install-deps.sh"
fi
exit $status
