#!/usr/bin/env bash
# Sets up and runs every test: the normal build (window tests included,
# headless), the core, CLI and search tests under ASan+UBSan, the parallel
# search under TSan, and the fuzzer for a bounded time. Prints each ctest
# summary and a total at the end; exits non-zero when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=${WAYFIND_JOBS:-$(nproc)}
fuzz_seconds=${WAYFIND_FUZZ_SECONDS:-60}
logs=build/test-logs
failed_steps=()
summaries=()
total_passed=0
total_failed=0

scripts/setup.sh || exit 1
mkdir -p "$logs"

# Runs a step; remembers it when it fails.
step() {
  local name=$1
  shift
  echo "==> $name"
  if ! "$@"; then
    echo "==> $name FAILED"
    failed_steps+=("$name")
    return 1
  fi
}

build() {
  local preset=$1
  cmake --preset "$preset" >"$logs/configure-$preset.log" 2>&1 || { cat "$logs/configure-$preset.log"; return 1; }
  cmake --build "build/$preset" -j"$jobs"
}

# Runs ctest in build/<preset> and records its summary line.
run_ctest() {
  local preset=$1
  shift
  local log="$logs/ctest-$preset.log"
  local rc=0
  ctest --test-dir "build/$preset" --output-on-failure -j"$jobs" "$@" 2>&1 | tee "$log" || rc=1
  ((PIPESTATUS[0] == 0)) || rc=1
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [[ -n "$line" ]]; then
    summaries+=("$preset: $line")
    local failed count
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    count=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    total_failed=$((total_failed + failed))
    total_passed=$((total_passed + count - failed))
  elif grep -q 'No tests were found' "$log"; then
    summaries+=("$preset: no tests selected")
  else
    summaries+=("$preset: no summary (ctest failed to run)")
    rc=1
  fi
  return $rc
}

# Runs one fuzz target for `seconds` over a fresh copy of its seeds.
fuzz_target() {
  local target=$1 seconds=$2 max_len=$3
  shift 3
  local corpus=build/fuzz/corpus-run/$target
  rm -rf "$corpus"
  mkdir -p "$corpus" build/fuzz/artifacts
  cp "$@" "$corpus"/
  build/fuzz/fuzz/"$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix=build/fuzz/artifacts/"$target"- "$corpus" >"$logs/fuzz-$target.log" 2>&1
  local rc=$?
  echo "--- $target (${seconds} s)"
  grep -E 'stat::number_of_executed_units|stat::average_exec_per_sec|ERROR|SUMMARY' "$logs/fuzz-$target.log" || tail -n 15 "$logs/fuzz-$target.log"
  return $rc
}

# The fuzzing time is shared: two fifths to the loader, a fifth to each of
# the route search, the command line and the settings conversions.
fuzz() {
  local load=$((fuzz_seconds * 2 / 5)) share=$((fuzz_seconds / 5)) rc=0
  fuzz_target wayfind_fuzz_load "$load" 4096 fuzz/corpus/* data/Locations.csv || rc=1
  fuzz_target wayfind_fuzz_search "$share" 1024 fuzz/corpus-search/* || rc=1
  fuzz_target wayfind_fuzz_cli "$share" 512 fuzz/corpus-cli/* || rc=1
  fuzz_target wayfind_fuzz_settings "$share" 4096 fuzz/corpus-settings/* || rc=1
  return $rc
}

export QT_QPA_PLATFORM=offscreen

step "default build" build default && step "default tests" run_ctest default
step "asan build" build asan && step "asan tests" run_ctest asan
step "tsan build" build tsan && step "tsan tests" run_ctest tsan -L tsan
step "fuzz build" build fuzz && step "fuzz run (${fuzz_seconds} s)" fuzz

echo
echo "==> Summary"
for s in "${summaries[@]}"; do echo "  $s"; done
if ((${#failed_steps[@]} > 0)); then
  echo "  failed steps: ${failed_steps[*]}"
  total_failed=$((total_failed > 0 ? total_failed : 1))
fi
echo "Total: ${total_passed} passed, ${total_failed} failed"
((${#failed_steps[@]} == 0))
