#!/usr/bin/env bash
# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Builds the example program in build-example and runs it: a component whose
# SCSI command ends with check condition logs the firmware's answer to its
# console and to build-example/errorlog-example.log.
#
# First installs what it needs and is missing: the example leg of
# scripts/packages.txt (compilers, cmake, make). The tests are not built, so
# GoogleTest is not needed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages run-example.sh example

cmake -S . -B build-example -DERRORLOG_BUILD_TESTS=OFF >/dev/null
cmake --build build-example --target run-example -j "$(nproc 2>/dev/null || echo 2)"
