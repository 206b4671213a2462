#!/bin/sh
# Configures and builds the source tree with the test libraries hidden (pkg-config finds
# nothing, GoogleTest and nlohmann-json are not looked for): configure must say in one line
# what is missing, define no test targets, and the whole build (every target, as the README's first command
# builds it) must give a tavrin that runs: it answers --version and encodes the example.
#   build_without_test_libraries.sh SOURCE_DIR CXX_COMPILER
set -eu
src=$1
cxx=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/no-pkgconfig"
PKG_CONFIG_LIBDIR="$work/no-pkgconfig" PKG_CONFIG_PATH="" \
  cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log"
  echo "configure failed without the test libraries"
  exit 1
}
notice=$(grep -c 'tests not built' "$work/configure.log" || true)
if [ "$notice" != 1 ] || ! grep -q 'tests not built, missing GoogleTest (libgtest-dev), nlohmann-json (nlohmann-json3-dev), libvterm (libvterm-dev); scripts/test installs them' "$work/configure.log"; then
  cat "$work/configure.log"
  echo "configure did not say once which test libraries are missing"
  exit 1
fi
if cmake --build "$work/build" --target help | grep -q '_test'; then
  echo "test targets were defined although their libraries are missing"
  exit 1
fi
cmake --build "$work/build" -j4 >"$work/build.log" 2>&1 || {
  tail -n 40 "$work/build.log"
  echo "the build did not succeed without the test libraries"
  exit 1
}
version=$("$work/build/tavrin" --version)
[ "$version" = "tavrin 6.1" ] || {
  echo "the program built without the test libraries answers --version with: $version"
  exit 1
}
mkdir "$work/run"
(cd "$work/run" && "$work/build/tavrin" "$src/examples/hello.bin" </dev/null >transcript.txt) &&
  [ -s "$work/run/HELLO1.BAS" ] || {
  cat "$work/run/transcript.txt"
  echo "the program built without the test libraries did not encode examples/hello.bin"
  exit 1
}
echo "tavrin built and ran without the test libraries"
