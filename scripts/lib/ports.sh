# shellcheck shell=bash
# The Linux ports that scripts/test builds with Debian's cross compilers and tests under
# user-mode qemu. Sourced after packages.sh.
#
#   portReady NAME ARCH... -- PACKAGE...
#                   returns 0 when the packages are installed, installing them first as
#                   root (the foreign ARCHs added to dpkg for the PACKAGE:ARCH ones); for
#                   another user it says what is missing and returns 1, and the port is
#                   skipped
#   portPackage ARCH DIR
#                   the Debian package for ARCH, made by dpkg-buildpackage -a ARCH from a
#                   copy of the tree in DIR/src, its tests left out (the port's suite ran
#                   them); DIR/vornakil-tools_VERSION_ARCH.deb
#   s390xSysroot DIR
#                   the s390x packages the core's tests link (s390xUnpacked), downloaded by
#                   apt-get into DIR/debs and unpacked into DIR/sysroot, not installed:
#                   Debian's s390x lists need not carry this machine's C library version

portReady() {
    local name=$1 archs=() missing=() p
    shift
    while [ "$1" != -- ]; do
        archs+=("$1")
        shift
    done
    shift
    mapfile -t missing < <(missingPackages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "== $name: skipped, not installed: ${missing[*]}" | fold -s -w 80
        [ ${#archs[@]} -eq 0 ] || echo "   (as root: dpkg --add-architecture for ${archs[*]} first)"
        return 1
    fi
    for p in "${archs[@]}"; do
        dpkg --print-foreign-architectures | grep -qx "$p" || dpkg --add-architecture "$p"
    done
    needPackages "${missing[@]}"
}

s390xSysroot() {
    local dir=$1 p
    mkdir -p "$dir/debs" "$dir/sysroot"
    if [ ! -f "$dir/debs/complete" ]; then
        # As root the lists are fetched again also where s390x was added without them (by
        # hand, or by a run cut short before its update).
        if [ "$(id -u)" -eq 0 ] &&
            ! { dpkg --print-foreign-architectures | grep -qx s390x &&
                apt-cache show "${s390xUnpacked[@]}" >/dev/null 2>&1; }; then
            dpkg --print-foreign-architectures | grep -qx s390x || dpkg --add-architecture s390x
            aptUpdate
        fi
        # shellcheck disable=SC2154  # s390xUnpacked is packages.sh's
        (cd "$dir/debs" && apt-get download -q "${s390xUnpacked[@]}") || {
            echo "== s390x-core: skipped, the s390x packages could not be downloaded"
            return 1
        }
        touch "$dir/debs/complete"
    fi
    for p in "$dir"/debs/*.deb; do
        dpkg-deb -x "$p" "$dir/sysroot"
    done
}

portPackage() {
    local arch=$1 dir=$2
    rm -rf "$dir"
    mkdir -p "$dir/src"
    tar -c --exclude=./.git --exclude='./build' --exclude='./build-*' . | tar -x -C "$dir/src"
    if ! (cd "$dir/src" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -a "$arch" -Pnocheck \
        -b -us -uc) >"$dir/build.log" 2>&1; then
        tail -n 30 "$dir/build.log"
        return 1
    fi
    ls "$dir"/vornakil-tools_*_"$arch".deb
}
