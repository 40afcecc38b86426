#!/usr/bin/env bash
# dpkg-source -b . in a tree that dpkg-buildpackage has built in packs the project's files
# alone, as in a clean tree: debian/ as committed (its source/options among them) over a
# few project files, beside what a build leaves behind (debhelper's folders and files, the
# build folder, the tests' own) and what dpkg-source leaves out by default (version control,
# objects, editor files).
set -euo pipefail
source_dir=$1

if ! command -v dpkg-source >/dev/null || ! command -v dpkg-parsechangelog >/dev/null; then
    echo "dpkg-source not found (Debian package dpkg-dev): source package check skipped"
    exit 0
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/vornakil-tools
mkdir -p "$tree/debian/source"
# The package's own files, copied one by one: a build in the source folder may have left
# more in its debian/.
packaging=(debian/changelog debian/control debian/copyright debian/rules debian/source/format
    debian/source/options)
for f in "${packaging[@]}"; do
    cp "$source_dir/$f" "$tree/$f"
done

# The project's own files: kept.
project=(
    CMakeLists.txt
    README.md
    core/record.cpp
    tests/tools/byte-matrix
    docs/files/notes.md
)
# What a package build, a test run and version control leave in the tree: left out.
left=(
    obj-x86_64-linux-gnu/CMakeCache.txt
    obj-x86_64-linux-gnu/bin/viewer
    obj-aarch64-linux-gnu/Testing/Temporary/LastTest.log
    debian/vornakil-tools/usr/bin/vornakil-viewer
    debian/vornakil-tools/DEBIAN/control
    debian/tmp/usr/bin/vornakil-creator
    debian/.debhelper/generated/vornakil-tools/installed-by-dh_installdocs
    debian/.debhelper/vornakil-tools/dbgsym-root/usr/lib/debug/x.debug
    debian/debhelper-build-stamp
    debian/files
    debian/vornakil-tools.substvars
    debian/vornakil-tools.postinst.debhelper
    debian/vornakil-tools.debhelper.log
    build/CMakeCache.txt
    build-arm64/bin/viewer
    .git/HEAD
    .gitignore
    core/record.o
    core/.record.cpp.swp
    core/record.cpp~
)
for f in "${project[@]}" "${left[@]}"; do
    mkdir -p "$tree/$(dirname "$f")"
    echo "$f" >"$tree/$f"
done

(cd "$tree" && dpkg-source -b . >"$scratch/dpkg-source.log" 2>&1) || {
    cat "$scratch/dpkg-source.log"
    exit 1
}
version=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)
got=$(tar -tJf "$scratch/vornakil-tools_$version.tar.xz" | grep -v '/$' | sed 's|^[^/]*/||' | sort)
expected=$(printf '%s\n' "${packaging[@]}" "${project[@]}" | sort)
if [ "$got" != "$expected" ]; then
    echo "packed but not expected:"
    comm -23 <(echo "$got") <(echo "$expected") | sed 's/^/    /'
    echo "expected but not packed:"
    comm -13 <(echo "$got") <(echo "$expected") | sed 's/^/    /'
    exit 1
fi
echo "the source package holds the project's and the package's files, nothing else"
