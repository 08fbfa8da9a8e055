# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Sourced by the project's commands: makes sure the Debian packages that
# scripts/packages.txt lists for some legs are installed.
#
#   . scripts/packages.sh
#   ensure_packages WHO [LEG...]    the packages of these legs (all legs
#                                   when none is given); WHO names the
#                                   command in the messages
#
# Packages already installed are left alone, and nothing is ever removed.
# The missing ones are named in one line, with the legs that need them, and
# installed with apt-get (apt-get update first): as root directly, otherwise
# through sudo. Where that cannot be done (no dpkg or apt-get, neither root
# nor sudo, or apt-get fails), the command stops with status 1 and a message
# naming the missing packages. A package with an architecture (wine32:i386)
# gets that architecture added to dpkg first.

errorlog_packages_file=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/packages.txt

# Prints "leg package" for every entry of packages.txt, in the file's order.
errorlog_package_entries() {
  sed -e 's/#.*//' "$errorlog_packages_file" | awk -v file="$errorlog_packages_file" '
    NF == 0 { next }
    NF != 2 { printf "%s:%d: expected \"leg package\": %s\n", file, NR, $0 > "/dev/stderr"; bad = 1; next }
    { print $1, $2 }
    END { exit bad }'
}

errorlog_package_installed() {  # package
  [[ $(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) == installed ]]
}

ensure_packages() {  # who [leg...]
  local who=$1; shift
  local entries
  entries=$(errorlog_package_entries) || exit 1
  local leg
  for leg in "$@"; do
    if ! awk -v leg="$leg" '$1 == leg { found = 1 } END { exit !found }' <<<"$entries"; then
      echo "$who: no leg \"$leg\" in $errorlog_packages_file" >&2
      exit 1
    fi
  done

  local missing=() needed_by=() name package chosen
  while read -r leg package; do
    if [[ $# -gt 0 ]]; then
      chosen=0
      for name in "$@"; do [[ $name == "$leg" ]] && chosen=1; done
      [[ $chosen == 1 ]] || continue
    fi
    if ! command -v dpkg-query >/dev/null 2>&1 || ! errorlog_package_installed "$package"; then
      missing+=("$package")
      [[ " ${needed_by[*]} " == *" $leg "* ]] || needed_by+=("$leg")
    fi
  done <<<"$entries"
  [[ ${#missing[@]} -eq 0 ]] && return 0

  local legs="the ${needed_by[0]} leg"
  if [[ ${#needed_by[@]} -gt 1 ]]; then
    legs="the legs $(sed 's/ /, /g' <<<"${needed_by[*]}")"
  fi
  legs="$legs of scripts/packages.txt"
  # The architectures the missing packages name that dpkg does not know yet.
  local arch archs=() known=""
  if command -v dpkg >/dev/null 2>&1; then
    known=" $(dpkg --print-architecture) $(dpkg --print-foreign-architectures | tr '\n' ' ') "
  fi
  for package in "${missing[@]}"; do
    [[ $package == *:* ]] || continue
    arch=${package##*:}
    [[ $known == *" $arch "* || " ${archs[*]} " == *" $arch "* ]] || archs+=("$arch")
  done
  local by_hand="apt-get install --no-install-recommends ${missing[*]}"
  for arch in "${archs[@]}"; do by_hand="dpkg --add-architecture $arch; $by_hand"; done
  [[ ${#archs[@]} -gt 0 ]] && by_hand="${by_hand/apt-get install/apt-get update; apt-get install}"

  # Stops the command: the packages cannot be installed, for the reason given.
  errorlog_cannot_install() {
    echo "$who: not installed, needed by $legs: ${missing[*]}" >&2
    echo "$who: cannot install them: $*; install them (as root: $by_hand) and run again" >&2
    exit 1
  }
  if ! command -v dpkg-query >/dev/null 2>&1; then
    errorlog_cannot_install "no dpkg-query here to tell which are installed (these are Debian packages)"
  fi
  command -v apt-get >/dev/null 2>&1 || errorlog_cannot_install "no apt-get here"
  local as_root=() how="as root"
  if [[ $(id -u) != 0 ]]; then
    command -v sudo >/dev/null 2>&1 || errorlog_cannot_install "not root, and no sudo here"
    as_root=(sudo)
    how="through sudo"
  fi
  [[ ${#archs[@]} -gt 0 ]] && how="$how, adding the architecture ${archs[*]} to dpkg first"

  echo "$who: installing for $legs, with apt-get $how: ${missing[*]}"
  for arch in "${archs[@]}"; do
    "${as_root[@]}" dpkg --add-architecture "$arch" || errorlog_cannot_install "dpkg --add-architecture $arch failed"
  done
  local apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600)
  "${apt[@]}" update || errorlog_cannot_install "apt-get update failed"
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}" || errorlog_cannot_install "apt-get install failed"

  local still=()
  for package in "${missing[@]}"; do
    errorlog_package_installed "$package" || still+=("$package")
  done
  if [[ ${#still[@]} -gt 0 ]]; then
    missing=("${still[@]}")
    errorlog_cannot_install "apt-get left them uninstalled"
  fi
}
