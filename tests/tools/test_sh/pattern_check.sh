#!/usr/bin/env bash
# pattern_check.sh <source directory>: test.sh refuses a pattern that ctest cannot read (more
# than nine parenthesised groups) with exit status 2 and its words, before it configures or
# builds anything. The cmake it finds first is a stand-in that only notes its call, so that the
# check runs as CI runs it while the build directories stay as they are, however test.sh behaves.
set -uo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
cat >"$scratch/bin/cmake" <<STANDIN
#!/bin/sh
echo "cmake \$*" >>"$scratch/cmake_calls"
exit 1
STANDIN
chmod +x "$scratch/bin/cmake"

failed=0
fail()
{
  echo "FAILED: $*"
  failed=1
}

pattern='^(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)$'
PATH="$scratch/bin:$PATH" bash "$source_dir/test.sh" "$pattern" >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?
[ "$status" = 2 ] || fail "test.sh '$pattern' exited $status, not 2"
grep -qF 'Too many parentheses' "$scratch/err" || fail "no \"Too many parentheses\" from test.sh"
grep -qF 'test.sh: nothing is built' "$scratch/err" || fail "no \"test.sh: nothing is built\" from test.sh"
if [ -s "$scratch/cmake_calls" ]; then
  fail "test.sh ran cmake before it refused the pattern:"
  cat "$scratch/cmake_calls"
fi
if [ "$failed" = 1 ]; then
  echo "test.sh's output:"
  cat "$scratch/out" "$scratch/err"
  exit 1
fi
echo "test.sh refused the pattern with status 2 and ran no cmake"
