#!/usr/bin/env bash
# Command 2: install what is missing, build the sanitized test configuration and run every test,
# then build the fuzz harnesses with clang and run each briefly. With a pattern, only the tests
# it names (see usage below).
set -euo pipefail
cd "$(dirname "$0")"

usage()
{
  cat <<'EOF'
Usage: ./test.sh                        every test and fuzz harness, as CI runs them (.ci/run)
       ./test.sh PATTERN [CTEST-ARG...]  only the tests whose names match PATTERN
       ./test.sh --no-sanitizers [PATTERN [CTEST-ARG...]]
       ./test.sh --help

PATTERN is a regular expression over the test names, as ctest -R takes it, e.g.
'^movers\.' or 'condition_test.a_computer'; `ctest --test-dir build-test -N` lists the names of
the test programs built so far. Only the programs of the matching tests are built, and they run
as under CI: in build-test with AddressSanitizer and UndefinedBehaviorSanitizer, the same
sanitizer options, under one Xvfb server. CTEST-ARGs go to ctest (e.g. -V, --repeat until-fail:5).

--no-sanitizers builds in build-nosan (Debug, no sanitizers: faster to build and run) and runs
every test there, or only those PATTERN names; the fuzz harnesses are left out.

TEST_JOBS=N sets the build's and ctest's parallel jobs (default: the number of processors).
EOF
}

sanitize=1
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  usage
  exit 0
fi
if [ "${1:-}" = --no-sanitizers ]; then
  sanitize=0
  shift
fi
pattern=
if [ $# -gt 0 ]; then
  pattern=$1
  shift
  if [ -z "$pattern" ] || [ "${pattern#-}" != "$pattern" ]; then
    usage >&2
    exit 2
  fi
fi
full_run=$((sanitize && ${#pattern} == 0))

if [ "$full_run" = 1 ]; then
  bash ./setup.sh --fuzz
else
  bash ./setup.sh
fi
jobs=${TEST_JOBS:-$(nproc 2>/dev/null || echo 2)}
if [ "$sanitize" = 1 ]; then
  build=build-test
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DENGINE_SANITIZE=ON -DENGINE_WERROR=ON
else
  build=build-nosan
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DENGINE_SANITIZE=OFF
fi

if [ -z "$pattern" ]; then
  cmake --build "$build" -j "$jobs"
  if [ "$full_run" = 1 ]; then
    cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_FUZZ=ON -DENGINE_TESTS=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    cmake --build build-fuzz -j "$jobs" --target fuzz_harnesses
  fi
else
  # The programs whose tests the pattern names: the test names of each test source (its TEST,
  # TEST_F and TEST_P lines as Suite.Name) and those registered by name (build-test/test_index.txt).
  targets=()
  while read -r target what; do
    if [ "${what#=}" != "$what" ]; then
      names=${what#=}
    else
      names=$(sed -nE 's/^[[:space:]]*TEST(_F|_P)?\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\).*/\2.\3/p' "$what")
    fi
    if grep -qE -- "$pattern" <<<"$names"; then
      targets+=("$target")
    fi
  done <"$build/test_index.txt"
  if [ ${#targets[@]} -gt 0 ]; then
    mapfile -t targets < <(printf '%s\n' "${targets[@]}" | sort -u)
    echo "test.sh: building ${targets[*]}"
    cmake --build "$build" -j "$jobs" --target "${targets[@]}"
  else
    echo "test.sh: no test program has a test that matches '$pattern'; nothing is built"
  fi
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Each test process prints the suppressions it used; tools/ctest_run.sh sums them for the log.
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=1"
export SDL_AUDIODRIVER=dummy
# Mesa's software rasterizer draws in the calling thread: its worker threads racing the program's
# exit have crashed LeakSanitizer's tracer after a display test had passed.
export LP_NUM_THREADS=0
# Every test runs once: only a display test that passed and whose process LeakSanitizer's tracer
# then crashed at exit is run again (tools/ctest_run.sh says which and why). The whole suite runs
# under one X server; tests that draw are labelled 'display'. The server must not reset when its
# last client leaves (its default): a test that connects during the reset, right after another
# test ended, is refused the display.
ctest_args=(--output-on-failure -j "$jobs" --timeout 600)
if [ -n "$pattern" ]; then
  ctest_args+=(--no-tests=error -R "$pattern" "$@")
fi
status=0
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash tools/ctest_run.sh "$build" "${ctest_args[@]}" || status=1
if [ "$full_run" = 1 ]; then
  # Each harness over its seeds and a few seconds more (label fuzz).
  bash tools/ctest_run.sh build-fuzz --output-on-failure -j "$jobs" -L fuzz || status=1
fi
exit $status
