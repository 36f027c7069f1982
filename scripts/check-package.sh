#!/usr/bin/env bash
# Checks the Debian package of a Linux Release build folder: makes it with
# cpack, runs lintian on it, validates the desktop entry, the software-centre
# metadata and the file types it installs, looks at its icons, manual pages and
# the hardening of its programs, and checks that each manual page names the
# options its program takes, and no others.
#
#   scripts/check-package.sh BUILD_DIR
set -uo pipefail

build=$(cd "${1:?usage: check-package.sh BUILD_DIR}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*"
  status=1
}

# Runs a check quietly; shows its output only when it fails.
quiet() {
  local what=$1
  shift
  if ! "$@" >"$work/out" 2>&1; then
    cat "$work/out"
    fail "$what"
  fi
}

echo "-- cpack -G DEB"
rm -f "$build"/tessal-tc_*.deb
if ! (cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack -G DEB"
  exit 1
fi
deb=$(ls "$build"/tessal-tc_*.deb)

echo "-- lintian $(basename "$deb")"
lintian --display-info --fail-on error,warning "$deb" >"$work/lintian" 2>&1
lintian_status=$?
grep -v '^running with root privileges' "$work/lintian" || true
[ $lintian_status -eq 0 ] || fail "lintian found errors or warnings"

dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr

echo "-- control fields"
version=$(dpkg-parsechangelog -l "$root/packaging/debian/changelog" -S Version)
[ "$version" = "$(dpkg-deb -f "$deb" Version)" ] ||
  fail "the package is version $(dpkg-deb -f "$deb" Version), packaging/debian/changelog's latest entry $version"
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 qt6-qpa-plugins libc6; do
  [[ ", $depends," == *", $p"[\ ,]* ]] || fail "Depends lacks $p: $depends"
done

echo "-- desktop entry, software-centre metadata, file types"
quiet "desktop-file-validate" desktop-file-validate "$usr/share/applications/tessal-tc.desktop"
quiet "appstreamcli validate-tree" appstreamcli validate-tree --no-net "$work/root"
mkdir -p "$work/mime/packages"
cp "$usr/share/mime/packages/tessal-tc.xml" "$work/mime/packages/"
quiet "update-mime-database" update-mime-database "$work/mime"
declared=$(sed -n 's/^MimeType=//p' "$usr/share/applications/tessal-tc.desktop" | tr ';' ' ')
for type in $declared; do
  grep -qx "$type text/plain" "$work/mime/subclasses" || fail "$type: no such type in tessal-tc.xml"
  grep -q "<mediatype>$type</mediatype>" "$usr"/share/metainfo/*.metainfo.xml || fail "$type: not in the metainfo"
done
for glob in '*.fld' '*.crd' '*.prj'; do
  grep -q "^50:application/x-tessal-[a-z]*:\\$glob\$" "$work/mime/globs2" || fail "no file type for $glob"
done

echo "-- icons"
for size in 16 22 24 32 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/tessal-tc.png
  file "$png" 2>&1 | grep "PNG image data, $size x $size," >/dev/null || fail "icon ${size}x${size}: $(file "$png")"
done
[ -f "$usr/share/icons/hicolor/scalable/apps/tessal-tc.svg" ] || fail "no scalable icon"

echo "-- the helper with GDAL"
# tessal is built without GDAL and hands CAD and GIS command lines to
# tessal-gis, which the package keeps with its helper programs.
gis=$usr/libexec/tessal-tc/tessal-gis
if [ -x "$gis" ]; then
  "$usr/bin/tessal" crs EPSG:26915 >"$work/crs" 2>&1 && grep '^EPSG:26915: NAD83 / UTM zone 15N$' "$work/crs" >/dev/null ||
    fail "the installed tessal does not reach tessal-gis: $(head -3 "$work/crs")"
  readelf -d "$usr/bin/tessal" | grep 'libgdal' >/dev/null && fail "tessal itself links GDAL"
  readelf -d "$gis" | grep 'libgdal' >/dev/null || fail "tessal-gis does not link GDAL"
  [[ ", $depends," == *", libgdal"* ]] || fail "Depends lacks GDAL's library, which tessal-gis needs: $depends"
else
  fail "no $gis in the package"
fi

echo "-- hardening"
for program in "$usr"/bin/* "$usr"/libexec/tessal-tc/*; do
  name=$(basename "$program")
  # (grep reads to the end: with pipefail an early exit would fail the pipe)
  readelf -h "$program" | grep 'Type: *DYN' >/dev/null || fail "$name is not position-independent"
  readelf -lW "$program" | grep GNU_RELRO >/dev/null || fail "$name has no RELRO segment"
  readelf -d "$program" | grep -E 'BIND_NOW|FLAGS_1.*NOW' >/dev/null || fail "$name is not bound at start (-z now)"
  nm -D "$program" | grep __stack_chk_fail >/dev/null || fail "$name has no stack protector"
done
# Fortified calls show in a program only where a buffer's size is unknown at
# compile time, so the flag itself is checked on every compile.
for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2; do
  if grep '"command"' "$build/compile_commands.json" | grep -v -e "$flag" >/dev/null; then
    fail "a compile without $flag"
  fi
done

echo "-- manual pages"
# The options a program's help lists ("--name" forms), one per line.
help_options() {
  grep -E '^ +-' | grep -oE -- '--[a-z][a-z-]*' | sort -u
}
# The "--name" options a manual page names, leaving out the lines that show
# another of the three programs at work.
page_options() {
  local page=$1 self=$2 others=()
  local program
  for program in tessal tessal-tc t48sim; do
    [ "$program" = "$self" ] || others+=("$program")
  done
  local pattern
  pattern="(^|[^a-z0-9-])($(IFS='|'; echo "${others[*]}")) "
  zcat "$page" | sed 's/\\-/-/g' | grep -Ev -- "$pattern" | grep -oE -- '--[a-z][a-z-]*' | sort -u
}
compare_options() {
  local page=$1 helped=$2 self
  self=$(basename "$page" .1.gz)
  page_options "$page" "$self" >"$work/page"
  comm -23 "$helped" "$work/page" | sed "s|^|$(basename "$page") lacks |" >"$work/diff"
  comm -13 "$helped" "$work/page" | sed "s|^|$(basename "$page") names an option the program lacks: |" >>"$work/diff"
  if [ -s "$work/diff" ]; then
    cat "$work/diff"
    fail "$(basename "$page") does not match the program's --help"
  fi
}
for program in "$usr"/bin/*; do
  name=$(basename "$program")
  page=$usr/share/man/man1/$name.1.gz
  if [ ! -f "$page" ]; then
    fail "no manual page for $name"
    continue
  fi
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>"$work/groff" >/dev/null
  if [ -s "$work/groff" ]; then
    cat "$work/groff"
    fail "$name.1 has roff warnings"
  fi
done
# tessal: the commands and every command's options.
"$usr/bin/tessal" --help >"$work/tessal-help"
commands=$(sed -n '/^Subcommands:/,$p' "$work/tessal-help" | sed -n 's/^  \([a-z][a-z0-9-]*\) .*/\1/p')
[ -n "$commands" ] || fail "tessal --help lists no commands"
help_options <"$work/tessal-help" >"$work/helped"
for command in $commands; do
  zcat "$usr/share/man/man1/tessal.1.gz" | sed 's/\\-/-/g' | grep "^\\.SS \"tessal $command[ \"]" >/dev/null ||
    fail "tessal.1 has no section for the command $command"
  "$usr/bin/tessal" "$command" --help | help_options >>"$work/helped"
done
sort -u -o "$work/helped" "$work/helped"
compare_options "$usr/share/man/man1/tessal.1.gz" "$work/helped"
for name in tessal-tc t48sim; do
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/$name" --help | help_options >"$work/helped"
  compare_options "$usr/share/man/man1/$name.1.gz" "$work/helped"
done

if [ $status -eq 0 ]; then
  echo "Package checks passed: $(basename "$deb")"
fi
exit $status
