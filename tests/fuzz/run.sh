#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for the given
# number of seconds (default 20), first over the kept regression inputs.
# A longer run: tests/fuzz/run.sh 600
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-20}"
cxx="${FUZZ_CXX:-$(command -v clang++-16 || command -v clang++)}"
build="$top/build-fuzz"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DKAVRO_FUZZ=ON -DKAVRO_BUILD_TESTS=OFF -DKAVRO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_targets
for target in "$build"/tests/fuzz/*_fuzz; do
  name="$(basename "$target")"
  regressions="$top/tests/fuzz/regressions/$name"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus" "$build/crashes"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    "$target" -runs=0 "$regressions"/* >/dev/null 2>"$build/$name.regressions.log" ||
      { cat "$build/$name.regressions.log"; exit 1; }
  fi
  # A target may come with a dictionary of the tokens its input is made of.
  dict=()
  if [ -f "$top/tests/fuzz/$name.dict" ]; then dict=(-dict="$top/tests/fuzz/$name.dict"); fi
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len=512 -artifact_prefix="$build/crashes/$name-" \
    -print_final_stats=0 "${dict[@]}" "$corpus" \
    >"$build/$name.log" 2>&1 || { tail -n 40 "$build/$name.log"; exit 1; }
done
echo "fuzzing done: no crash"
