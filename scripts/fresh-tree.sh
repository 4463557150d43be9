#!/usr/bin/env bash
# Proves the README's commands on a fresh Debian 12 machine: a clean clone of this repository's
# HEAD is built and tested inside a minimal Debian 12 tree (debootstrap --variant=minbase)
# through chroot, with exactly the README's commands, so a package that only this machine has
# shows up as a failure. Too slow for every CI run: run it whenever the package list or the
# build changes.
#
# Usage (as root): fresh-tree.sh [DIR]   (DIR defaults to /tmp/taccuro-fresh)
#   DIR/base  the debootstrap tree, made once and reused
#   DIR/work  a copy of base made anew on every run, so nothing a run installs leaks into the next
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-/tmp/taccuro-fresh}
base=$dir/base
work=$dir/work
clone=/root/taccuro
start=$(date +%s)

say() { echo "fresh-tree: $*"; }
verdict() {
  local word=$1
  shift
  say "$word ($(($(date +%s) - start)) s)${1:+: $*}"
}
fail() {
  verdict FAIL "$1"
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "run as root (debootstrap, mount and chroot need it)"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd -P)
base=$dir/base
work=$dir/work

# The Debian mirror and suites that apt uses here, from both source formats:
# one "URI suite components" line each.
debian_sources() {
  {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
      | sed -e 's/#.*//' -e 's/\[[^]]*\]//' \
      | awk '$1 == "deb" && NF >= 4 { c = $4; for (i = 5; i <= NF; i++) c = c " " $i
                                      print $2, $3, c }'
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk 'BEGIN { RS = ""; FS = "\n" }
        { types = uris = suites = comps = ""; enabled = "yes"
          for (i = 1; i <= NF; i++) {
            if ($i ~ /^#/) continue
            k = tolower($i); sub(/:.*/, "", k); v = $i; sub(/^[^:]*:[[:space:]]*/, "", v)
            if (k == "types") types = v; else if (k == "uris") uris = v
            else if (k == "suites") suites = v; else if (k == "components") comps = v
            else if (k == "enabled") enabled = tolower(v)
          }
          if (enabled == "no" || (" " types " ") !~ / deb /) next
          nu = split(uris, u, " "); ns = split(suites, s, " ")
          for (a = 1; a <= nu; a++) for (b = 1; b <= ns; b++) print u[a], s[b], comps }' "$f"
    done
  } | awk '$2 ~ /^bookworm(-updates|-security|\/updates)?$/'
}
sources=$(debian_sources)
mirror=$(awk '$2 == "bookworm" { print $1; exit }' <<< "$sources")
[ -n "$mirror" ] || fail "apt has no Debian bookworm source here to take the mirror from"
say "Debian mirror $mirror"

command -v debootstrap > /dev/null \
  || DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap \
  || fail "debootstrap could not be installed"

# Mount points inside the tree, and the processes a run leaves there (the build's, the tests'):
# everything is undone on every exit.
mounted=()
undo() {
  local pid root
  for pid in /proc/[0-9]*; do
    root=$(readlink "$pid/root" 2>/dev/null) || continue
    [ "$root" = "$work" ] && kill -9 "${pid#/proc/}" 2>/dev/null || true
  done
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
  done
  mounted=()
}
trap undo EXIT
trap 'exit 130' INT TERM

still_mounted() { grep -q " $work[/ ]" /proc/self/mounts; }
# A mount left by a run that was killed hard: never delete through it.
if still_mounted; then
  awk -v w="$work" '$2 == w || index($2, w "/") == 1 { print $2 }' /proc/self/mounts | sort -r \
    | while IFS= read -r m; do umount "$m" 2>/dev/null || umount -l "$m"; done
fi
still_mounted && fail "$work still has mounts: unmount them first"

if [ ! -f "$base/.taccuro-base-complete" ]; then
  say "making the minimal Debian 12 tree in $base"
  rm -rf --one-file-system "$base"
  debootstrap --variant=minbase bookworm "$base" "$mirror" || fail "debootstrap failed"
  touch "$base/.taccuro-base-complete"
else
  say "reusing the minimal Debian 12 tree in $base"
fi

say "copying it to $work"
rm -rf --one-file-system "$work"
cp -a "$base" "$work"
rm -f "$work/.taccuro-base-complete"
# The same suites as here (security and point updates too), as a fresh install has them.
awk '{ c = $3; for (i = 4; i <= NF; i++) c = c " " $i; print "deb " $1 " " $2 " " c }' \
  <<< "$sources" > "$work/etc/apt/sources.list"
cp /etc/resolv.conf "$work/etc/resolv.conf"
# debootstrap writes no hosts file; the installer writes this one on every installed machine
# (without it "localhost" does not resolve and the server test cannot reach its server).
[ -f "$work/etc/hosts" ] \
  || printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' > "$work/etc/hosts"
mkdir -p "$work/tmp"
chmod 1777 "$work/tmp"
# No daemon started by a package's install inside the tree (the Firebird server's): it would
# outlive the run; the test that needs the server starts its own.
printf '#!/bin/sh\nexit 101\n' > "$work/usr/sbin/policy-rc.d"
chmod 755 "$work/usr/sbin/policy-rc.d"

# A clean clone of HEAD (committed work only), made from outside: the tree has no git yet.
head=$(git -C "$repo" rev-parse HEAD)
[ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ] \
  || say "note: $repo has uncommitted changes; the clone holds HEAD only"
git clone --quiet --no-local --no-checkout "$repo" "$work$clone"
git -C "$work$clone" checkout --quiet --detach "$head"
say "cloned $head"

for m in proc sys dev dev/pts; do
  mkdir -p "$work/$m"
  case "$m" in
    proc) mount -t proc proc "$work/proc" ;;
    sys) mount -t sysfs sysfs "$work/sys" ;;
    *) mount --bind "/$m" "$work/$m" ;;
  esac
  mounted+=("$work/$m")
done

# A command in the tree, as root in a clean environment, from the clone.
in_tree() {
  chroot "$work" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd $clone && $1"
}

say "README command: bash scripts/install-deps.sh --with-server && bash scripts/test.sh"
t=$(date +%s)
in_tree "bash scripts/install-deps.sh --with-server && bash scripts/test.sh" \
  || fail "the install and test command failed"
say "install and tests passed in $(($(date +%s) - t)) s"

# The run command starts the program: on the offscreen platform it waits for the user in the
# archive selection, so being still alive when the time is up means it built and started.
# The Firebird library catches SIGTERM, so the program is killed 5 s after it (exit 137).
say "README command: bash scripts/run.sh (offscreen, stopped after 20 s)"
set +e
in_tree "QT_QPA_PLATFORM=offscreen timeout -k 5 20 bash scripts/run.sh"
rc=$?
set -e
binary=$work$clone/build/src/app/taccuro
[ -x "$binary" ] || fail "the run command did not build build/src/app/taccuro"
[ $rc -eq 124 ] || [ $rc -eq 137 ] || fail "the program did not stay up (exit $rc)"
[ $rc -eq 137 ] && say "note: the program ignored SIGTERM and was killed"
say "the program was built and started"

say "package check: bash scripts/check-packages.sh build"
in_tree "bash scripts/check-packages.sh build" || fail "the package check failed"

# Whether the server test could start the Firebird server inside the tree or skipped.
# (a skipped test passes in ctest)
server=$(in_tree "build/tests/store/tst_server 2>&1" || true)
case "$server" in
  *"[  SKIPPED ]"*) server="skipped: $(grep -m 1 -o 'the Firebird server.*\|firebird3.0.*' \
    <<< "$server" || echo "see tst_server")" ;;
  *"[  PASSED  ] 1 test"*) server="ran and passed" ;;
  *) fail "tst_server failed when run again" ;;
esac
say "tst_server (the Firebird server) in the tree: $server"

verdict PASS "a clean clone built, tested and started on a minimal Debian 12 tree;" \
  "server test $server"
