#!/usr/bin/env bash
# Times the test command as CI runs it on a new machine: a fresh clone of this
# repository's HEAD (what is committed, nothing else) in a new folder, with a read-only
# copy of shared/ beside it, empty caches (XDG_CACHE_HOME an empty folder), `.ci/run` with
# CI=true and no standard input, pinned to the given cores. With --warm it then runs again
# on a second fresh clone that keeps the cache the first run filled, as a machine that
# ran CI before does. Prints each run's stage table (from scripts/test.sh), its wall time
# and the CPU time of everything it ran.
#   bench/ci-time.sh [--cores LIST] [--warm] [--keep]
# LIST is taskset's (default 0,1: two cores). --keep leaves the folder with the clones,
# the cache and each run's log. Packages already installed stay installed: a machine
# without them spends a few more minutes in the "packages" stage.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cores=0,1
warm=0
keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --cores) cores=$2; shift 2 ;;
    --warm) warm=1; shift ;;
    --keep) keep=1; shift ;;
    *) echo "usage: bench/ci-time.sh [--cores LIST] [--warm] [--keep]" >&2; exit 2 ;;
  esac
done
shared=$root/../shared
[ -d "$shared" ] || { echo "no shared/ beside the clone ($shared)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velvane-ci-time.XXXXXX")
if [ $keep -eq 0 ]; then trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT; fi
cp -r "$shared" "$work/shared"
chmod -R a-w "$work/shared"
mkdir -p "$work/cache"

# run NAME: one CI run in a fresh clone at $work/NAME/main, on the cache $work/cache.
run() {
  local name=$1 status=0
  mkdir -p "$work/$name"
  ln -s ../shared "$work/$name/shared"
  git clone -q --no-local "$root" "$work/$name/main"
  echo "== $name run: $(date -u +%H:%MZ), cores $cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
  (cd "$work/$name/main" && CI=true XDG_CACHE_HOME="$work/cache" \
     /usr/bin/time -o "$work/$name.time" -f '%e %U %S' taskset -c "$cores" bash .ci/run \
     </dev/null >"$work/$name.log" 2>&1) || status=$?
  sed -n '/^Stages (/,$p' "$work/$name.log" | grep -v '^Command exited' || true
  read -r wall user sys < <(tail -n 1 "$work/$name.time") || true
  printf '  wall %.0f s, CPU %.0f s (user+system), status %d\n' "$wall" "$(awk -v u="$user" -v s="$sys" "BEGIN{print u+s}")" "$status"
  if [ "$status" -ne 0 ]; then
    echo "  the run failed; its log: $work/$name.log" >&2
    keep=1
    trap - EXIT
  fi
}

echo "Commit $(git -C "$root" rev-parse --short HEAD); $(nproc --all) cores here; work in $work"
run cold
if [ $warm -eq 1 ]; then run warm; fi
