#!/bin/sh
# Builds the Debian package from the release build, lists it, and installs it into a scratch
# root to run the program from there: the file name, the files, the dependencies (libc
# alone, the C++ runtime being linked in), the description and the licence.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "$*"
  exit 1
}
arch=$(dpkg --print-architecture)
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  fail "cpack -G DEB failed"
}
deb="$work/out/tavrin_6.1-1_$arch.deb"
[ -f "$deb" ] || { ls "$work/out"; fail "no package named tavrin_6.1-1_$arch.deb"; }

dpkg-deb -c "$deb" | awk '{print $NF}' | sort >"$work/files"
completion=./usr/share/bash-completion/completions/tavrin
for f in ./usr/bin/tavrin ./usr/share/man/man1/tavrin.1.gz ./usr/share/doc/tavrin/copyright \
    "$completion"; do
  grep -qx "$f" "$work/files" || { cat "$work/files"; fail "the package lacks $f"; }
done
if grep -v '/$' "$work/files" | grep -vqx -e ./usr/bin/tavrin -e ./usr/share/man/man1/tavrin.1.gz \
    -e ./usr/share/doc/tavrin/copyright -e "$completion"; then
  cat "$work/files"
  fail "the package holds files it should not"
fi

depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in
  "libc6 (>= "*")") ;;
  *) fail "the package depends on more than libc: $depends" ;;
esac
[ "$(dpkg-deb -f "$deb" Package)" = tavrin ] || fail "wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = 6.1-1 ] || fail "wrong version"
dpkg-deb -f "$deb" Description | grep -q 'plain-text message systems' || fail "no description"

dpkg -x "$deb" "$work/root"
cmp "$work/root/usr/share/doc/tavrin/copyright" "$src/LICENSE" || fail "copyright is not LICENSE"
grep -q 'MIT License' "$work/root/usr/share/doc/tavrin/copyright" || fail "not the MIT licence"
gzip -dc "$work/root/usr/share/man/man1/tavrin.1.gz" | cmp - "$src/docs/tavrin.1" ||
  fail "the manual page is not docs/tavrin.1"
cmp "$work/root/usr/share/bash-completion/completions/tavrin" "$src/completion/tavrin.bash" ||
  fail "the completion is not completion/tavrin.bash"
version=$("$work/root/usr/bin/tavrin" --version)
[ "$version" = "tavrin 6.1" ] || fail "the installed tavrin answers --version with: $version"
echo "tavrin_6.1-1_$arch.deb: $(wc -l <"$work/files") entries, Depends: $depends; runs"
