#!/usr/bin/env bash
# The copy of the source tree the package check builds from, made where there is no git work
# tree (a source package, a tarball): every file of the project, and nothing of version
# control, of any build folder (a Wine prefix's link to / among them), of what a package
# build leaves (the project's debian/source/options names it) or behind a link that leads
# out of the tree.
set -euo pipefail
cmake=$1
script=$2
options=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
src=$scratch/src
mkdir -p "$src/core/render" "$src/debian" "$src/.git/objects" "$src/build/bin" \
    "$src/build-windows/wine/dosdevices" "$src/build-arm64/package/src" "$src/made-here" \
    "$src/debian/source" "$src/obj-x86_64-linux-gnu/bin" "$src/debian/vornakil-tools/usr/bin" \
    "$src/debian/.debhelper/generated"
cp "$options" "$src/debian/source/options"
for f in CMakeLists.txt core/record.cpp core/render/render.h debian/control .git/HEAD \
    build/bin/viewer build-arm64/package/src/CMakeLists.txt made-here/CMakeCache.txt \
    made-here/out.o obj-x86_64-linux-gnu/bin/viewer debian/vornakil-tools/usr/bin/viewer \
    debian/.debhelper/generated/list debian/files debian/vornakil-tools.substvars \
    debian/debhelper-build-stamp; do
    echo "$f" >"$src/$f"
done
ln -s / "$src/build-windows/wine/dosdevices/z:"
ln -s / "$src/root-link"
ln -s /etc/hostname "$src/outside-file"
ln -s core "$src/core-link"
ln -s record.cpp "$src/core/record-link.cpp"

"$cmake" -DSOURCE_DIR="$src" -DBUILD_DIR="$scratch/elsewhere" -DCOPY_DIR="$scratch/copy" \
    -P "$script"
got=$(cd "$scratch/copy" && find . -mindepth 1 | sort)
expected=$(printf '%s\n' ./CMakeLists.txt ./core ./core/record-link.cpp ./core/record.cpp \
    ./core/render ./core/render/render.h ./debian ./debian/control ./debian/source \
    ./debian/source/options | sort)
if [ "$got" != "$expected" ]; then
    echo "copied:"$'\n'"$got"$'\n'"expected:"$'\n'"$expected"
    exit 1
fi
