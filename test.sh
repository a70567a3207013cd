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
       ./test.sh --list [PATTERN]       the names of the tests (that PATTERN matches); builds nothing
                                        (the first call configures the build directory, saying so,
                                        as does one after a CMakeLists.txt changed)
       ./test.sh --help

PATTERN is a regular expression over the test names, as ctest -R takes it (CMake's, with at
most nine parenthesised groups), e.g. '^movers\.' or 'condition_test.a_computer'; --list
prints the names it is matched against, one a line (a parameterized test is Suite.Name there,
Instance/Suite.Name/N in ctest's own listing).
Only the programs of the matching tests are built, and they run as under CI: in build-test with
AddressSanitizer and UndefinedBehaviorSanitizer, the same sanitizer options, under one Xvfb
server. CTEST-ARGs go to ctest (e.g. -V, --repeat until-fail:5).

--no-sanitizers builds in build-nosan (Debug, no sanitizers: faster to build and run) and runs
every test there, or only those PATTERN names; the fuzz harnesses are left out.

TEST_JOBS=N sets the build's and ctest's parallel jobs (default: the number of processors).
EOF
}

sanitize=1
list=0
while [ $# -gt 0 ]; do
  case $1 in
    --help | -h) usage; exit 0 ;;
    --no-sanitizers) sanitize=0; shift ;;
    --list) list=1; shift ;;
    *) break ;;
  esac
done
pattern=
if [ $# -gt 0 ]; then
  pattern=$1
  shift
  if [ -z "$pattern" ] || [ "${pattern#-}" != "$pattern" ] || { [ "$list" = 1 ] && [ $# -gt 0 ]; }; then
    usage >&2
    exit 2
  fi
fi
full_run=$((sanitize && ${#pattern} == 0 && !list))

if [ "$full_run" = 1 ]; then
  bash ./setup.sh --fuzz
else
  bash ./setup.sh
fi
jobs=${TEST_JOBS:-$(nproc 2>/dev/null || echo 2)}

# ctest reads the pattern with CMake's own regular expressions, which refuse some that grep
# takes (more than nine parenthesised groups: "Too many parentheses"); it would say so only
# after the build, and then run no test. Its listing compiles the pattern at once, in any
# directory: one of no tests, so that nothing is configured or built first.
if [ -n "$pattern" ] && [ "$list" = 0 ]; then
  no_tests=$(mktemp -d)
  pattern_error=$(ctest --test-dir "$no_tests" -N -R "$pattern" 2>&1 | grep -m1 '^RegularExpression::compile()' || true)
  rm -rf "$no_tests"
  if [ -n "$pattern_error" ]; then
    echo "test.sh: ctest cannot read the pattern '$pattern': $pattern_error" >&2
    if [[ $pattern_error == *"Too many parentheses"* ]]; then
      echo "test.sh: it takes at most nine parenthesised groups; join alternatives in one, as '^(movers|sequence)\.'" >&2
    fi
    echo "test.sh: nothing is built" >&2
    exit 2
  fi
fi

# The configure writes the test index (build-test/test_index.txt), which names the test programs
# and where their tests are named: a line "<program> <source>" for each test source, whose TEST,
# TEST_F and TEST_P lines name its tests as Suite.Name, and "<program> =<test name>" for a test
# registered by name. A listing needs no more than that, and no word of the configure's.
build=build-test
if [ "$sanitize" = 0 ]; then
  build=build-nosan
fi
configure()
{
  if [ "$sanitize" = 1 ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DENGINE_SANITIZE=ON -DENGINE_WERROR=ON
  else
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DENGINE_SANITIZE=OFF
  fi
}
if [ "$list" = 1 ]; then
  # The index changes only with the CMakeLists.txt files (which name the test programs and their
  # sources); the tests' names are read from the sources at each listing. So a listing configures
  # only where the index is missing or older than one of them (the first configure of a fresh
  # checkout takes from seconds to a minute, silent, and one on a busy machine minutes).
  index=$build/test_index.txt
  if [ ! -f "$index" ]; then
    echo "test.sh: configuring $build once to index the tests' sources (no test is built)" >&2
    configure >/dev/null
  else
    newer=$(find . -path './build*' -prune -o -path ./.git -prune -o -name CMakeLists.txt -newer "$index" -print -quit)
    if [ -n "$newer" ]; then
      echo "test.sh: configuring $build again, as ${newer#./} is newer than its test index (no test is built)" >&2
      configure >/dev/null
    fi
  fi
else
  # Into the script's own standard output as it stands: a file it was sent to keeps every line.
  configure
fi

# The index's tests, "<program> <test name>" a line, read in one pass over every source. With
# "placeholders" the name each program has in ctest until it is built (<program>_NOT_BUILT) is
# one of them, so that a pattern naming it builds that program.
index_tests()
{
  awk -v placeholders="$1" '
    {
      target = $1
      what = substr($0, length(target) + 2)
      if (substr(what, 1, 1) == "=") {
        name = substr(what, 2)
        if (placeholders || name != target "_NOT_BUILT")
          print target, name
        next
      }
      while ((getline line < what) > 0)
        if (match(line, /^[[:space:]]*TEST(_F|_P)?\([A-Za-z0-9_]+, *[A-Za-z0-9_]+\)/)) {
          name = substr(line, RSTART, RLENGTH)
          sub(/^[^(]*\(/, "", name)
          sub(/\)$/, "", name)
          sub(/, */, ".", name)
          print target, name
        }
      close(what)
    }' "$build/test_index.txt"
}

if [ "$list" = 1 ]; then
  mapfile -t tests < <(index_tests 0)
  names=$(printf '%s\n' "${tests[@]#* }")
  if [ -n "$pattern" ]; then
    grep -E -- "$pattern" <<<"$names" || true
  else
    echo "$names"
  fi
  exit 0
fi

if [ -z "$pattern" ]; then
  cmake --build "$build" -j "$jobs"
  if [ "$full_run" = 1 ]; then
    cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_FUZZ=ON -DENGINE_TESTS=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    cmake --build build-fuzz -j "$jobs" --target fuzz_harnesses
  fi
else
  # The programs whose tests the pattern names.
  mapfile -t tests < <(index_tests 1)
  targets=()
  while IFS=: read -r line _; do
    entry=${tests[line - 1]}
    targets+=("${entry%% *}")
  done < <(printf '%s\n' "${tests[@]#* }" | grep -nE -- "$pattern" || true)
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
