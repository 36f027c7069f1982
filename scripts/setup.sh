# Sourced by run.sh and test.sh: installs what the build needs when it is
# missing (nothing at all when everything is present) and configures build/.
set -euo pipefail

TESSAL_PACKAGES=(
  cmake g++ clang make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  qt6-base-dev qt6-svg-dev
  libgdal-dev gdal-bin libproj-dev proj-bin
  # A DXF export is also read by ezdxf, as CAD users' scripts read it.
  python3-ezdxf
  lrzsz locales
  # The package checks: cpack's Debian package (dpkg-shlibdeps, file), its
  # icons rendered from the SVG, and the validators.
  dpkg-dev file librsvg2-bin
  lintian desktop-file-utils appstream shared-mime-info man-db
  # The Windows build: the cross compiler, Wine to run its tests, and the
  # GoogleTest sources it builds for Windows.
  g++-mingw-w64-x86-64-posix wine64 googletest
  # What the editor tells a screen reader, tested on a virtual display with
  # the accessibility bus.
  xvfb xauth dbus at-spi2-core
)

tessal_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

tessal_install_packages() {
  local missing=()
  local p
  for p in "${TESSAL_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    tessal_as_root apt-get update
    tessal_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  # A comma-decimal locale for the locale run of the core tests.
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    echo "Generating the de_DE.UTF-8 locale"
    tessal_as_root sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | tessal_as_root tee -a /etc/locale.gen >/dev/null
    tessal_as_root locale-gen >/dev/null
  fi
}

tessal_jobs() {
  nproc 2>/dev/null || echo 2
}

# tessal_configure DIR [cmake options...]
tessal_configure() {
  local dir=$1
  shift
  # Configured every time, so that a changed option reaches an existing
  # build folder too.
  mkdir -p "$dir"
  if ! cmake -S "$TESSAL_ROOT" -B "$dir" "$@" >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log"
    echo "Configuring $dir failed"
    return 1
  fi
}

# tessal_build DIR: builds quietly, and shows the log when the build fails.
tessal_build() {
  local dir=$1
  if ! cmake --build "$dir" -j "$(tessal_jobs)" >"$dir/build.log" 2>&1; then
    tail -n 80 "$dir/build.log"
    echo "Build failed in $dir (full log: $dir/build.log)"
    return 1
  fi
}
