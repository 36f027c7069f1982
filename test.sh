#!/usr/bin/env bash
# Builds everything and runs every test: the sanitizer build of the core,
# command-line and desktop tests, a short smoke run of each fuzz target, the
# checks of the Debian package made from the Release build, then the full
# suite (which prints CTest's summary last).
TESSAL_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$TESSAL_ROOT/scripts/setup.sh"

tessal_install_packages
jobs=$(tessal_jobs)
status=0

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
tessal_configure "$TESSAL_ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTESSAL_SANITIZE=ON \
  -DTESSAL_BUILD_GUI=ON -DTESSAL_BUILD_BENCH=OFF
tessal_build "$TESSAL_ROOT/build-asan"
(cd "$TESSAL_ROOT/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs" -LE locale) || status=1

echo "== Fuzz smoke runs"
tessal_configure "$TESSAL_ROOT/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSAL_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DTESSAL_BUILD_GUI=OFF
tessal_build "$TESSAL_ROOT/build-fuzz"
(cd "$TESSAL_ROOT/build-fuzz" && ctest --output-on-failure -j "$jobs") || status=1

echo "== Linux Release build"
tessal_configure "$TESSAL_ROOT/build" -DCMAKE_BUILD_TYPE=Release
tessal_build "$TESSAL_ROOT/build"

echo "== Package checks"
"$TESSAL_ROOT/scripts/check-package.sh" "$TESSAL_ROOT/build" || status=1

echo "== Full suite"
(cd "$TESSAL_ROOT/build" && ctest --output-on-failure -j "$jobs") || status=1

exit $status
