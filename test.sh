#!/usr/bin/env bash
# Installs what is missing, builds the suite and runs every test, with gcc and
# then with clang: what one compiler lets pass (an order of evaluation, a
# missing include) the other may not. A warning fails the build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
build_and_test() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@"
  cmake --build "$folder"
  (cd "$folder" && ctest --output-on-failure -j "$(nproc)")
}
build_and_test build
build_and_test build-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# The fuzz targets under the sanitizers, each over its seed corpus: the reply
# parsers, and the backup reader and restore (tests/fuzz/fuzz.sh SECONDS fuzzes
# for longer).
tests/fuzz/fuzz.sh
