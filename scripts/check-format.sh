#!/usr/bin/env bash
# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Fails, naming each file and its first differences, when a C or C++ source
# of the tree is not as clang-format writes it by .clang-format. The files
# are the tracked ones (git ls-files), or, outside a git checkout, every
# source below the tree's folders but the build folders. With --fix it
# rewrites them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "check-format.sh: $clang_format not found (Debian package clang-format)" >&2
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.c' '*.h' '*.cpp' '*.hpp')
else
  mapfile -t files < <(find . -path './build*' -prune -o -path './.git' -prune -o \
    -type f \( -name '*.c' -o -name '*.h' -o -name '*.cpp' -o -name '*.hpp' \) -print | sort)
fi
if [[ ${1:-} == --fix ]]; then
  "$clang_format" -i "${files[@]}"
  exit 0
fi
diffs=$(mktemp)
trap 'rm -f "$diffs"' EXIT
status=0
for file in "${files[@]}"; do
  if ! diff -u "$file" <("$clang_format" "$file") >"$diffs" 2>&1; then
    echo "not formatted: $file (scripts/check-format.sh --fix rewrites it)"
    head -n 20 "$diffs"
    status=1
  fi
done
if [[ $status -eq 0 ]]; then
  echo "check-format.sh: ${#files[@]} files as .clang-format writes them"
fi
exit $status
