# Sourced by the scripts that install Debian packages or fetch Debian source packages, so
# that a fresh machine meets the same waits and retries as a warm one:
#   apt_get ARGS...              apt-get as root (sudo when not), waiting up to 10 minutes
#                                for the package lock another apt holds, retrying each
#                                download; the lists or the install tried up to 3 times
#   missing_packages PACKAGE...  prints those of the Debian packages not installed
#   install_packages PACKAGE...  installs those missing (the lists refreshed first)
#   fetch_source DIR PACKAGE     apt-get source PACKAGE into DIR, tried up to 3 times
# Each ends the script with a line naming what failed when the last try fails.
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
apt_options=(-o DPkg::Lock::Timeout=600 -o Acquire::Retries=3 -o Acquire::http::Timeout=60)

# tries N DESCRIPTION COMMAND...: COMMAND run up to N times, 20 s apart.
tries() {
  local n=$1 what=$2 i
  shift 2
  for ((i = 1; i <= n; ++i)); do
    if "$@"; then return 0; fi
    if [ "$i" -lt "$n" ]; then
      echo "$what failed (try $i of $n); trying again in 20 s" >&2
      sleep 20
    fi
  done
  echo "$what failed $n times; giving up" >&2
  exit 1
}

apt_get() {
  tries 3 "apt-get $1" $sudo apt-get -q "${apt_options[@]}" "$@"
}

missing_packages() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
      echo "$p"
    fi
  done
}

install_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
}

fetch_source() { # fetch_source DIR PACKAGE
  local dir=$1 package=$2
  fetch_once() {
    rm -rf "$dir/$package"-* "$dir/$package"_*
    (cd "$dir" && apt-get -q "${apt_options[@]}" source -qq "$package" >"$dir/$package-source.log" 2>&1) \
      || { tail -n 20 "$dir/$package-source.log" >&2; return 1; }
  }
  tries 3 "apt-get source $package" fetch_once
}
