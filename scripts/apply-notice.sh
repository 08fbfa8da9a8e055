#!/usr/bin/env bash
# Puts the one-line notice at the top of every source file that
# tests/source_notice_test.cmake checks, in the file's comment syntax; run
# from the top of the tree. A file that has it already is left alone.
set -euo pipefail
notice='Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.'
files=$(cmake -DSOURCE_DIR="$PWD" -DLIST_ONLY=ON -P tests/source_notice_test.cmake)
for f in $files; do
  [[ $(head -n 2 "$f") == *"$notice"* ]] && continue
  case $f in
    *.cpp|*.hpp) line="// $notice" ;;
    *.h) if [[ $(head -c2 "$f") == '/*' ]]; then line="/* $notice */"; else line="// $notice"; fi ;;
    *.c|*.rc.in|*.map) line="/* $notice */" ;;
    *.def) line="; $notice" ;;
    *.1.in) line=".\\\" $notice" ;;
    *.manifest) line="<!-- $notice -->" ;;
    *) line="# $notice" ;;
  esac
  first=$(head -n 1 "$f")
  if [[ $first == '#!'* || $first == 'version=2' || $first == '<?xml '* ]]; then
    { printf '%s\n%s\n' "$first" "$line"; tail -n +2 "$f"; } >"$f.notice"
  else
    { printf '%s\n' "$line"; cat "$f"; } >"$f.notice"
  fi
  chmod --reference="$f" "$f.notice"
  mv "$f.notice" "$f"
done
