#!/usr/bin/env bash
# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# The performance of a log line, in one run:
#   1. builds the benchmark (build-bench, the project's default build type)
#      and runs it: every case against the floor, open + write + close of a
#      ready-made line, measured in the same run, interleaved repetitions,
#      medians and ratios at the end;
#   2. counts, for each kind of line, the system calls per line (strace -f -c)
#      and the user-space instructions per line (valgrind --tool=callgrind),
#      each as the difference between two runs of different length divided by
#      the difference in lines, so that the program's start-up cancels out.
# Arguments go to the benchmark program (Google Benchmark flags, e.g.
# --benchmark_filter=floor|logInfoMsg or --benchmark_repetitions=15).
# ERRORLOG_BENCH_COUNTS=0 skips step 2. The report is also kept in
# build-bench/bench-report.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ERRORLOG_BENCH_BUILD:-build-bench}
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build" -DERRORLOG_BUILD_TESTS=OFF -DERRORLOG_BUILD_EXAMPLES=OFF >/dev/null
if ! grep -q '^benchmark_DIR:PATH=/' "$build/CMakeCache.txt"; then
  echo "bench.sh: Google Benchmark not found (Debian: apt-get install libbenchmark-dev)" >&2
  exit 1
fi
cmake --build "$build" -j "$jobs" --target errorlog_bench errorlog_lines >/dev/null

report="$build/bench-report.txt"
scratch=$(mktemp -d "$PWD/$build/bench-files.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

{
  echo "errorlog benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(git rev-parse --short HEAD 2>/dev/null || echo '?')$(git diff --quiet HEAD 2>/dev/null || echo ' (modified)')"
  echo
  "$build/bench/errorlog_bench" --errorlog_dir="$scratch" "$@"
} | tee "$report"

if [[ ${ERRORLOG_BENCH_COUNTS:-1} == 0 ]]; then exit 0; fi

lines="$build/bench/errorlog_lines"
kinds=(floor info heavy err data page console snprintf fopen)
short=200 long=1200            # lines for strace
cg_short=500 cg_long=2500      # lines for callgrind

# Per-call counts of each system call: the second summary minus the first,
# over the difference in calls.
syscalls_per_call() {  # short-file long-file calls
  awk -v d="$3" '
    FNR == 1 { file++ }
    $1 ~ /^[0-9.]+$/ && $2 ~ /^[0-9.]+$/ && $NF != "total" {
      calls[$NF] += (file == 1 ? -$4 : $4)
    }
    END {
      total = 0; detail = ""
      for (name in calls) {
        if (calls[name] == 0) continue
        total += calls[name]
        detail = detail sprintf("%s%s %.2f", detail == "" ? "" : ", ", name, calls[name] / d)
      }
      printf "%.2f (%s)", total / d, detail
    }' "$1" "$2"
}

instructions() {  # callgrind-out-file
  grep -E '^(summary|totals):' "$1" | head -1 | awk '{ print $2 }'
}

have_strace=1 have_valgrind=1
command -v strace >/dev/null || have_strace=0
command -v valgrind >/dev/null || have_valgrind=0

{
  echo
  echo "Counts per call (from the difference of two runs; data: 64 bytes, one block; page: 4,096 bytes, two blocks)"
  printf '  %-9s %-58s %s\n' kind "system calls per call (strace -f -c)" "user-space instructions (callgrind)"
  for kind in "${kinds[@]}"; do
    file="$scratch/$kind.log"
    sys="strace not installed"
    if [[ $have_strace == 1 ]]; then
      rm -f "$file"
      strace -f -c -o "$scratch/$kind.s1" "$lines" "$kind" "$short" "$file" >/dev/null
      rm -f "$file"
      strace -f -c -o "$scratch/$kind.s2" "$lines" "$kind" "$long" "$file" >/dev/null
      sys=$(syscalls_per_call "$scratch/$kind.s1" "$scratch/$kind.s2" $((long - short)))
    fi
    ins="valgrind not installed"
    if [[ $have_valgrind == 1 ]]; then
      rm -f "$file"
      valgrind --tool=callgrind --callgrind-out-file="$scratch/$kind.c1" \
        "$lines" "$kind" "$cg_short" "$file" >/dev/null 2>&1
      rm -f "$file"
      valgrind --tool=callgrind --callgrind-out-file="$scratch/$kind.c2" \
        "$lines" "$kind" "$cg_long" "$file" >/dev/null 2>&1
      a=$(instructions "$scratch/$kind.c1") b=$(instructions "$scratch/$kind.c2")
      ins=$(( (b - a) / (cg_long - cg_short) ))
    fi
    printf '  %-9s %-58s %s\n' "$kind" "$sys" "$ins"
    [[ $kind == data || $kind == page ]] && declare "ins_$kind=$ins"
  done
  if [[ ${ins_data:-} =~ ^[0-9]+$ && ${ins_page:-} =~ ^[0-9]+$ ]]; then
    # page less data: 252 dump lines more, and one more block's append.
    echo "  dump lines: about $(( (ins_page - ins_data) / 252 )) instructions per 16-byte line (page less data, over 252 lines)"
  fi
  echo
  echo "Targets: logInfoMsg file line <= 1.03x the floor, exactly 3 system calls (open, write,"
  echo "close) and <= 420 user-space instructions beyond the floor's; console line <= 1.2x raw"
  echo "write(1) and <= 475 instructions; logDataMsg of 64 bytes: 3 system calls, <= 1.10x one"
  echo "floor line and <= 1,137 instructions beyond the floor's; logDataMsg of 4,096 bytes <= 3x"
  echo "one floor line, with <= 60 instructions per 16-byte dump line; formatting flat from 1 to"
  echo "8 threads; getErrorDescription a few tens of ns. The exact time-zone lookup scans the"
  echo "environment for TZ on every line: $(env | wc -l) variables here, about 6 instructions each."
  echo "All times and ratios above come from this one run on a shared machine."
} | tee -a "$report"
