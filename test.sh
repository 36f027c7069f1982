#!/usr/bin/env bash
# Builds everything and runs every test: the sanitizer build of the core,
# command-line and desktop tests, a short smoke run of each fuzz target, the
# checks of the Debian package made from the Release build, the full suite,
# then the Windows build with its tests under Wine.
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

echo "== Windows build under Wine"
# The core, tessal.exe and their tests cross-built for Windows and run under
# Wine, headless, in a Wine folder of the build's own; then one send and one
# receive against the Linux build's simulator, and the Windows zip.
windows_started=$SECONDS
tessal_configure "$TESSAL_ROOT/build-windows" -DCMAKE_TOOLCHAIN_FILE="$TESSAL_ROOT/cmake/MinGW-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DTESSAL_BUILD_GUI=OFF -DTESSAL_BUILD_BENCH=OFF \
  -DTESSAL_HOST_T48SIM="$TESSAL_ROOT/build/tools/t48sim/t48sim"
tessal_build "$TESSAL_ROOT/build-windows"
(cd "$TESSAL_ROOT/build-windows" && env -u DISPLAY -u WAYLAND_DISPLAY ctest --output-on-failure -j "$jobs") || status=1
(cd "$TESSAL_ROOT/build-windows" && cpack -G ZIP >cpack.log 2>&1 && ls tessal-tc-*-windows-x64.zip) || {
  cat "$TESSAL_ROOT/build-windows/cpack.log"
  status=1
}
echo "Windows stage: $((SECONDS - windows_started)) s"

exit $status
