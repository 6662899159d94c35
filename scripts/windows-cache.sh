# Sourced by the scripts that build a Windows prefix once and keep it outside the clone
# (scripts/windows-deps.sh, scripts/windows-qt.sh), named by a key of everything that goes
# into it, so a second run reuses it as it is:
#   cached_prefix NAME KEY_TEXT  sets prefix (${XDG_CACHE_HOME:-$HOME/.cache}/velvane/NAME-<key>);
#                                when that prefix is complete, prints it and ends the script
#   begin_staging                sets work (a build folder removed on exit) and staging
#   finish_prefix                moves staging into place and prints the prefix
#   missing_packages PACKAGE...  prints those of the Debian packages not installed
# It also sets sudo to what installing packages needs.
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

cached_prefix() {
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/velvane
  key_text=$2
  prefix="$cache/$1-$(printf '%s' "$key_text" | sha256sum | cut -c1-16)"
  if [ -f "$prefix/VERSIONS" ]; then
    echo "Reusing $prefix"
    echo "$prefix"
    exit 0
  fi
  prefix_name=$1
}

begin_staging() {
  mkdir -p "$cache"
  work=$(mktemp -d "$cache/$prefix_name-build.XXXXXX")
  staging="$work/prefix"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$staging"
}

finish_prefix() {
  printf '%s' "$key_text" >"$staging/VERSIONS"
  rm -rf "$prefix"
  mv "$staging" "$prefix"
  # Files that name the staging folder (pkg-config files, CMake packages) point home.
  grep -rlI "$staging" "$prefix" | xargs -r sed -i "s|$staging|$prefix|g"
  echo "$prefix"
}

missing_packages() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
      echo "$p"
    fi
  done
}
