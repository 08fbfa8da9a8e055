#!/usr/bin/env bash
# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Builds the libFuzzer targets of fuzz/ (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-fuzz) and runs each for a bounded time:
#
#   scripts/fuzz.sh [SECONDS]     SECONDS per target, 60 by default
#
# Each run first replays the committed seed corpus fuzz/corpus/<target>/,
# regression cases included, then mutates. What it learns is kept in
# build-fuzz/corpus/<target>/, so a long run on demand (scripts/fuzz.sh 3600)
# goes on from earlier ones. A finding stops the script with the fuzzer's
# report; its input is in build-fuzz/artifacts/: add it to the seed corpus
# as a regression case, then fix the library.
#
# Without clang it says so and skips, unless ERRORLOG_REQUIRE_FUZZ=1.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [seconds per target]" >&2
  exit 2
fi
dir=build-fuzz
targets=(firmware_codes_fuzzer hex_dump_fuzzer messages_fuzzer describe_input_fuzzer)

if ! command -v clang++ >/dev/null 2>&1; then
  if [[ ${ERRORLOG_REQUIRE_FUZZ:-0} == 1 ]]; then
    echo "fuzz.sh: clang++ not found, and ERRORLOG_REQUIRE_FUZZ=1" >&2
    exit 1
  fi
  echo "fuzz.sh: clang++ not found: fuzz targets SKIPPED"
  exit 0
fi

cmake -S . -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DERRORLOG_FUZZ=ON -DERRORLOG_WERROR=ON \
  -DERRORLOG_BUILD_TESTS=OFF -DERRORLOG_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$dir" --target errorlog_fuzzers -j "$(nproc 2>/dev/null || echo 2)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p "$dir/artifacts"
for target in "${targets[@]}"; do
  mkdir -p "$dir/corpus/$target"
  log="$dir/$target.log"
  echo "fuzz.sh: $target for ${seconds} s"
  if ! "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-" \
      "$dir/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
    # The report: from the sanitizer's or libFuzzer's first error line on.
    LC_ALL=C sed -n '/ERROR\|runtime error\|deadly signal\|Test unit written/,$p' "$log" | head -n 120
    echo "fuzz.sh: $target FAILED (whole log: $log)" >&2
    exit 1
  fi
  grep -a -E '^Done [0-9]+ runs|stat::number_of_executed_units|stat::new_units_added' "$log" || true
done
echo "fuzz.sh: all fuzz targets ran ${seconds} s each without a finding"
