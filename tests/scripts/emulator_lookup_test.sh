#!/usr/bin/env bash
# The Linux cross builds' emulator is looked for at every configure of a build folder and
# never cached: a folder configured before qemu was installed takes it up at the next
# configure, and one whose qemu has gone since stops naming it. A CMAKE_CROSSCOMPILING_EMULATOR
# given on the command line is the user's and is kept. Each toolchain file is read by a
# project without languages, so no cross compiler is needed; the system's own folders are
# left out of the search, so a qemu installed here does not count.
set -euo pipefail
cmake=$1
toolchains=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "$*"
    exit 1
}
mkdir -p "$scratch/project" "$scratch/none" "$scratch/qemu"
make=$(command -v make) || { echo "make not found: emulator lookup check skipped"; exit 0; }
cat >"$scratch/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(emulator_lookup LANGUAGES NONE)
message(STATUS "emulator: [${CMAKE_CROSSCOMPILING_EMULATOR}]")
CMAKE
for name in qemu-aarch64-static qemu-arm-static qemu-s390x-static; do
    printf '#!/bin/sh\n' >"$scratch/qemu/$name"
    chmod +x "$scratch/qemu/$name"
done

# The emulator a configure of BUILD sees, with PATH holding only DIR.
emulatorSeen() { # build toolchain dir [cmake-argument...]
    local build=$1 toolchain=$2 dir=$3
    shift 3
    PATH=$dir "$cmake" -S "$scratch/project" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF -DCMAKE_MAKE_PROGRAM="$make" "$@" | sed -n 's/^-- emulator: //p'
}

q=$scratch/qemu
while read -r toolchain qemu args; do
    build=$scratch/build-$toolchain
    file=$toolchains/$toolchain.cmake
    expected="[$q/$qemu;$args]"
    # Configured without qemu, then with it, then without it again.
    got=$(emulatorSeen "$build" "$file" "$scratch/none")
    [ "$got" = "[]" ] || fail "$toolchain without qemu: $got"
    got=$(emulatorSeen "$build" "$file" "$q")
    [ "$got" = "$expected" ] || fail "$toolchain, qemu installed since: $got, expected $expected"
    ! grep -q "$q" "$build/CMakeCache.txt" || fail "$toolchain: the cache holds the emulator"
    got=$(emulatorSeen "$build" "$file" "$scratch/none")
    [ "$got" = "[]" ] || fail "$toolchain, qemu gone since: $got"
    # The user's own emulator, whatever is installed.
    got=$(emulatorSeen "$build" "$file" "$q" -DCMAKE_CROSSCOMPILING_EMULATOR=/opt/mine)
    [ "$got" = "[/opt/mine]" ] || fail "$toolchain with the user's emulator: $got"
done <<TABLE
aarch64-linux-gnu qemu-aarch64-static -L;/
arm-linux-gnueabihf qemu-arm-static -L;/
s390x-linux-gnu qemu-s390x-static -L;/usr/s390x-linux-gnu
TABLE
echo "emulator lookup ok"
