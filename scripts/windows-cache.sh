# Sourced by the scripts that build a Windows prefix once and keep it outside the clone
# (scripts/windows-deps.sh, scripts/windows-qt.sh), named by a key of everything that goes
# into it (never by where the clone lies), so a second run reuses it as it is:
#   cached_prefix NAME KEY_TEXT  sets prefix (${XDG_CACHE_HOME:-$HOME/.cache}/velvane/NAME-<key>);
#                                when that prefix is complete, or a seed of the same key
#                                can be unpacked into it, prints it and ends the script
#   begin_staging                sets work (a build folder removed on exit) and staging
#   finish_prefix                moves staging into place and prints the prefix
# A prefix is complete when it holds VERSIONS; it gets there by one rename, after every
# file in it is final, so a run stopped half-way leaves no prefix that looks complete.
#
# Seeds: a folder of NAME-<key>.tar.xz archives (VELVANE_CACHE_SEED, by default shared/cache
# beside the clone) may hold a prefix built elsewhere with the same key. Its text files name
# the folder it unpacks to as @QT_PREFIX@. A seed is only ever a shortcut: without one, or
# with one of another key, the prefix is built from source.
source "$(dirname "${BASH_SOURCE[0]}")/apt.sh"

cache_seed=${VELVANE_CACHE_SEED:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/shared/cache}

cached_prefix() {
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/velvane
  key_text=$2
  prefix_name=$1
  local key
  key=$(printf '%s' "$key_text" | sha256sum | cut -c1-16)
  prefix="$cache/$1-$key"
  if [ -f "$prefix/VERSIONS" ]; then
    echo "Reusing $prefix"
    echo "$prefix"
    exit 0
  fi
  local seed="$cache_seed/$1-$key.tar.xz"
  if [ -f "$seed" ] && unpack_seed "$seed" "$1-$key"; then
    echo "Unpacked $seed"
    echo "$prefix"
    exit 0
  fi
}

# unpack_seed ARCHIVE FOLDER: the archive's FOLDER made the prefix, when its VERSIONS holds
# this very key text; false (and nothing left behind) otherwise.
unpack_seed() {
  local archive=$1 folder=$2 unpack
  mkdir -p "$cache"
  unpack=$(mktemp -d "$cache/$prefix_name-seed.XXXXXX")
  if ! tar -xJf "$archive" -C "$unpack" "$folder" 2>"$unpack.log" \
      || ! printf '%s' "$key_text" | cmp -s - "$unpack/$folder/VERSIONS"; then
    echo "The seed $archive does not hold this prefix ($(head -c 200 "$unpack.log")); building it" >&2
    rm -rf "$unpack" "$unpack.log"
    return 1
  fi
  rm -f "$unpack.log"
  grep -rlIZ "@QT_PREFIX@" "$unpack/$folder" | xargs -0 -r sed -i "s|@QT_PREFIX@|$prefix|g"
  rm -rf "$prefix"
  mv "$unpack/$folder" "$prefix"
  rm -rf "$unpack"
}

begin_staging() {
  mkdir -p "$cache"
  work=$(mktemp -d "$cache/$prefix_name-build.XXXXXX")
  staging="$work/prefix"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$staging"
}

finish_prefix() {
  # Files that name the staging folder (pkg-config files, CMake packages) point home
  # before the prefix is marked complete and moved there.
  grep -rlIZ "$staging" "$staging" | xargs -0 -r sed -i "s|$staging|$prefix|g"
  printf '%s' "$key_text" >"$staging/VERSIONS"
  rm -rf "$prefix"
  mv "$staging" "$prefix"
  echo "$prefix"
}
