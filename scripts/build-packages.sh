#!/usr/bin/env bash
# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Builds the Debian packages liberrorlog1, liberrorlog-dev and errorlog-tools
# from packaging/deb/ the way debhelper builds a CMake project, with dpkg's
# own tools:
#   - configured for the prefix /usr with dpkg-buildflags' flags (hardening
#     included), build type None as debhelper's;
#   - each install component staged into its package's folder
#     (cmake/errorlogInstall.cmake, cmake/errorlogPackaging.cmake);
#   - ELF files stripped, manual pages and documentation compressed and
#     modes set as dh_strip, dh_compress and dh_fixperms do;
#   - the library's exports checked against packaging/deb/liberrorlog1/symbols
#     (dpkg-gensymbols -c4: an export added or gone fails the build until
#     the file names it), and the shlibs line at the newest version in it;
#   - dependencies from dpkg-shlibdeps, control files from
#     packaging/deb/control and the version from packaging/deb/changelog
#     (dpkg-gencontrol), the .debs from dpkg-deb, owned by root.
# The packages land in BUILD_DIR/packages.
#
#   scripts/build-packages.sh [BUILD_DIR [CMAKE_ARGUMENT...]]
#
# BUILD_DIR is build-deb unless given; further arguments go to the configure
# step. Settings, from the environment:
#   ERRORLOG_PACKAGE_MAINTAINER  the packages' Maintainer field; unset, a
#                                name that says no maintainer was set.
#   SOURCE_DATE_EPOCH            the time of every file and member; unset,
#                                the date of the changelog's latest entry,
#                                as dpkg-buildpackage does. The same source
#                                and SOURCE_DATE_EPOCH give the same bytes.
# Needs dpkg-dev (dpkg-buildflags, dpkg-gencontrol, dpkg-gensymbols,
# dpkg-shlibdeps) and binutils (strip, readelf).
set -euo pipefail
umask 022
export LC_ALL=C
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-build-deb}
[[ $# -gt 0 ]] && shift
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)
deb=$source_dir/packaging/deb
die() { echo "build-packages.sh: $*" >&2; exit 1; }
is_elf() { cmp -s -n 4 "$1" <(printf '\177ELF'); }

maintainer=${ERRORLOG_PACKAGE_MAINTAINER:-"errorlog maintainer not set <maintainer-not-set@errorlog.invalid>"}
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$deb/changelog" -S Timestamp)}

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The build's folders are mapped out of the objects (fixfilepath maps
# DEB_BUILD_PATH), so where the source and the build lie changes no byte.
export DEB_BUILD_PATH=$source_dir
flags() { dpkg-buildflags --get "$1"; }
map="-ffile-prefix-map=$build_dir=."
# CMake reads no CPPFLAGS: the preprocessor's flags go with the compilers'.
# The programs are linked without the build tree's RUNPATH, which would
# leave the build folder's name in the build ID.
cppflags=$(flags CPPFLAGS)
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DERRORLOG_BUILD_TESTS=OFF -DERRORLOG_BUILD_EXAMPLES=OFF -DERRORLOG_BUILD_BENCHMARKS=OFF \
  -DCMAKE_BUILD_WITH_INSTALL_RPATH=ON \
  "-DCMAKE_C_FLAGS=$(flags CFLAGS) $cppflags $map" "-DCMAKE_CXX_FLAGS=$(flags CXXFLAGS) $cppflags $map" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(flags LDFLAGS)" "-DCMAKE_SHARED_LINKER_FLAGS=$(flags LDFLAGS)" \
  "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc 2>/dev/null || echo 2)"

version=$(dpkg-parsechangelog -l "$deb/changelog" -S Version)
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[[ ${version%-*} == "$project_version" ]] ||
  die "packaging/deb/changelog's latest entry is $version, the project $project_version"

# dpkg's tools read debian/control and debian/changelog of the folder they
# run in.
work=$build_dir/packaging
stage=$work/stage
rm -rf "$work"
mkdir -p "$work/debian" "$stage" "$build_dir/packages"
cp "$deb/control" "$deb/changelog" "$work/debian/"
rm -f "$build_dir"/packages/*.deb

packages=(liberrorlog1 liberrorlog-dev errorlog-tools)
declare -A component=([liberrorlog1]=Runtime [liberrorlog-dev]=Development [errorlog-tools]=Tools)
for package in "${packages[@]}"; do
  root=$stage/$package
  DESTDIR=$root cmake --install "$build_dir" --component "${component[$package]}" >/dev/null
  # dh_strip, dh_compress, dh_fixperms.
  while IFS= read -r -d '' file; do
    is_elf "$file" || continue
    case $file in
      *.so | *.so.*) strip --remove-section=.comment --remove-section=.note --strip-unneeded "$file"
                     chmod 0644 "$file" ;;
      *) strip --remove-section=.comment --remove-section=.note "$file" ;;
    esac
  done < <(find "$root" -type f -print0)
  find "$root" \( -path "$root/usr/share/man/*" -o -path "$root/usr/share/doc/*" \
                  -a \( -size +4k -o -name 'changelog*' -o -name 'NEWS*' \) -a ! -name copyright \) \
       -type f ! -name '*.gz' -exec gzip -9nf {} +
  find "$root" -type d -exec chmod 0755 {} +
  find "$root" -type f ! -perm /0111 -exec chmod 0644 {} +
  mkdir -p "$root/DEBIAN"
done

# The library's package: its symbols, its shlibs line, the ldconfig trigger.
lib_root=$stage/liberrorlog1
library=$(find "$lib_root/usr/lib" -type f -name 'liberrorlog.so.*')
[[ -n $library && $(wc -l <<<"$library") == 1 ]] || die "no one liberrorlog.so.* in liberrorlog1: $library"
(cd "$work" && dpkg-gensymbols -c4 -pliberrorlog1 -v"$version" -P"$lib_root" -e"$library" \
   -I"$deb/liberrorlog1/symbols" -O"$lib_root/DEBIAN/symbols") ||
  die "the library's exports differ from packaging/deb/liberrorlog1/symbols (diff above)"
soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p')
since=$(awk '/^ / { print $2 }' "$deb/liberrorlog1/symbols" | sort -V | tail -n 1)
echo "${soname%%.so.*} ${soname##*.so.} liberrorlog1 (>= $since)" >"$lib_root/DEBIAN/shlibs"
cp "$deb/liberrorlog1/triggers" "$lib_root/DEBIAN/"

for package in "${packages[@]}"; do
  root=$stage/$package
  substvars=$work/$package.substvars
  : >"$substvars"
  elves=()
  while IFS= read -r -d '' file; do
    if is_elf "$file"; then elves+=("$file"); fi
  done < <(find "$root" -path "$root/DEBIAN" -prune -o -type f -print0)
  if [[ ${#elves[@]} -gt 0 ]]; then
    # liberrorlog.so.1 is found in the staged liberrorlog1, whose symbols
    # file gives the dependency as for an installed library.
    (cd "$work" && dpkg-shlibdeps -T"$substvars" -l"$(dirname "$library")" "${elves[@]}")
  fi
  (cd "$work" && dpkg-gencontrol -p"$package" -P"$root" -T"$substvars" -f"$work/files" \
     -Vmaintainer="$maintainer")
  (cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z |
     xargs -0r md5sum) >"$root/DEBIAN/md5sums"
  find "$root/DEBIAN" -type f -exec chmod 0644 {} +
  find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  dpkg-deb --root-owner-group --threads-max=1 --build "$root" "$build_dir/packages" >/dev/null
done
ls "$build_dir"/packages/*.deb
