# shellcheck shell=bash
# Debian packages the scripts need, and the one place that installs them. Sourced by the
# scripts in scripts/.
#
#   buildPackages   building the two programs (and the sample tool) and nothing else
#   testPackages    the tests, the benchmarks, the fuzz target and the package checks
#   needPackages PACKAGE...
#                   returns when all are installed; installs the missing ones through
#                   apt-get when run as root; otherwise says what to run as root and
#                   ends the calling script with status 1

# shellcheck disable=SC2034  # the scripts that source this file use them
buildPackages=(cmake g++ make pkg-config libasound2-dev libncurses-dev)
# shellcheck disable=SC2034
testPackages=(libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev clang-14
              libclang-rt-14-dev strace groff-base man-db dpkg-dev file lintian devscripts
              ncurses-base ncurses-term)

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

needPackages() {
    if ! command -v dpkg-query >/dev/null; then
        echo "Not a Debian system; these packages or their like are needed: $*" >&2
        return 0
    fi
    local missing=() p
    for p; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    if [ "$(id -u)" -ne 0 ]; then
        echo "Some Debian packages are missing. Install them, then run this again;" >&2
        foldCommand as root: apt-get update '&&' apt-get install -y "${missing[@]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}" | fold -s -w 80
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
}
