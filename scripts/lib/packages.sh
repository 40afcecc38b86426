# shellcheck shell=bash
# Debian packages the scripts need, and the one place that installs them. Sourced by the
# scripts in scripts/.
#
#   buildPackages   building the two programs (and the sample tool) and nothing else
#   testPackages    the tests, the benchmarks, the fuzz target and the package checks
#                   (dpkg-buildpackage wants build-essential, which minimal systems lack;
#                   equivs and autopkgtest run the README's packaging commands)
#   windowsPackages the Windows build (MinGW-w64) and its tests under Wine, in Wine's
#                   console window too (on a virtual X server); scripts/test skips that
#                   part without them
#   windowsX86Packages
#                   the same for 32-bit Windows: MinGW-w64 for i686 and 32-bit Wine (i386,
#                   a foreign architecture added by scripts/test as root)
#   arm64Packages, armhfPackages
#                   the arm64 and armhf builds (cross compilers, multiarch libraries) and
#                   their tests under qemu, and their Debian packages (dpkg-buildpackage
#                   -a); installed by scripts/test as root
#   s390xPackages   the s390x build of the core and its unit tests, under qemu; with
#                   s390xUnpacked, unpacked rather than installed (scripts/lib/ports.sh)
#   vmPackages      the console tests: a PC under qemu-system-x86_64 booting Debian's
#                   kernel with an initramfs of busybox, the programs and the modules
#                   (scripts/vm-image); amd64 only, installed by scripts/test as root
#   sharePackages   the network-share tests, with vmPackages: this machine's smbd and
#                   NFS-Ganesha serving the game folder to the PC's SMB and NFS clients;
#                   installed by scripts/test as root
#   needPackages PACKAGE...
#                   returns when all are installed; installs the missing ones through
#                   apt-get when run as root; otherwise says what to run as root and
#                   ends the calling script with status 1
#   printPackageCommands
#                   the commands that install both sets, as the README shows them

# shellcheck disable=SC2034  # the scripts that source this file use them
buildPackages=(cmake g++ make pkg-config libasound2-dev libncurses-dev)
# shellcheck disable=SC2034
testPackages=(libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev clang-14
              libclang-rt-14-dev strace groff-base man-db build-essential dpkg-dev file
              lintian devscripts equivs autopkgtest ncurses-base ncurses-term debhelper tmux
              screen)
# shellcheck disable=SC2034
windowsPackages=(g++-mingw-w64-x86-64 wine64 googletest xvfb xauth)
# shellcheck disable=SC2034
windowsX86Packages=(g++-mingw-w64-i686 wine32:i386 googletest xvfb xauth)
# shellcheck disable=SC2034
arm64Packages=(crossbuild-essential-arm64 qemu-user-static libc6:arm64 libstdc++6:arm64
               libasound2-dev:arm64 libncurses-dev:arm64 libvterm-dev:arm64
               libgtest-dev:arm64 libgmock-dev:arm64 pkgconf:arm64)
# shellcheck disable=SC2034
armhfPackages=(crossbuild-essential-armhf qemu-user-static libc6:armhf libstdc++6:armhf
               libasound2-dev:armhf libncurses-dev:armhf libvterm-dev:armhf
               libgtest-dev:armhf libgmock-dev:armhf pkgconf:armhf)
# shellcheck disable=SC2034
s390xPackages=(g++-s390x-linux-gnu qemu-user-static)
# shellcheck disable=SC2034
s390xUnpacked=(libvterm-dev:s390x libgtest-dev:s390x libgmock-dev:s390x)
# shellcheck disable=SC2034
vmPackages=(qemu-system-x86 busybox-static kmod cpio)
# shellcheck disable=SC2034
sharePackages=(samba nfs-ganesha nfs-ganesha-vfs)

# Words folded into lines of at most 80 columns, continued with " \" and indented by four.
foldCommand() {
    local line="" word
    for word; do
        if [ -n "$line" ] && [ $((${#line} + 1 + ${#word})) -gt 78 ]; then
            printf '%s \\\n' "$line"
            line="   "
        fi
        line+="${line:+ }$word"
    done
    printf '%s\n' "$line"
}

# The command that installs packages and no recommended ones besides them, folded; after
# "as root:" and "apt-get update &&" when asked.
installCommand() { # [--as-root] [--update] PACKAGE...
    local words=()
    if [ "$1" = --as-root ]; then
        words+=(as root:)
        shift
    fi
    if [ "$1" = --update ]; then
        words+=(apt-get update '&&')
        shift
    fi
    foldCommand "${words[@]}" apt-get install -y --no-install-recommends "$@"
}

printPackageCommands() {
    installCommand --update "${buildPackages[@]}"
    installCommand "${testPackages[@]}"
}

# apt-get waits up to five minutes for another package manager to finish. "install" has its
# own wait for dpkg's lock; "update" has none for the package lists' lock, which a desktop's
# updater holds while it downloads, so it is tried again every five seconds meanwhile.
aptLockWait=(-o DPkg::Lock::Timeout=300)
aptUpdate() {
    local waited=0 errors status
    while true; do
        status=0
        # In English, whatever the user's language, for the lock's message.
        errors=$({ LC_ALL=C apt-get "${aptLockWait[@]}" update -q 2>&1 1>&3 3>&-; } 3>&1) ||
            status=$?
        if [ "$status" -eq 0 ]; then
            [ -z "$errors" ] || printf '%s\n' "$errors" >&2
            return 0
        fi
        if [[ $errors != *"Could not get lock"* ]] || [ "$waited" -ge 300 ]; then
            printf '%s\n' "$errors" >&2
            return "$status"
        fi
        [ "$waited" -gt 0 ] || echo "Waiting for another package manager to finish..."
        sleep 5
        waited=$((waited + 5))
    done
}

# The packages named that are not installed, one a line.
missingPackages() {
    local p
    for p; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            echo "$p"
    done
}

needPackages() {
    if ! command -v dpkg-query >/dev/null; then
        echo "Not a Debian system; these packages or their like are needed: $*" >&2
        return 0
    fi
    local missing=()
    mapfile -t missing < <(missingPackages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0

    if [ "$(id -u)" -ne 0 ]; then
        echo "Some Debian packages are missing. Install them, then run this again;" >&2
        installCommand --as-root --update "${missing[@]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}" | fold -s -w 80
    export DEBIAN_FRONTEND=noninteractive
    aptUpdate
    apt-get "${aptLockWait[@]}" install -y -q --no-install-recommends "${missing[@]}"
}
