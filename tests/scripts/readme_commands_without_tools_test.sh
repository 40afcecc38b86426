#!/usr/bin/env bash
# The README check where the packaging tools that are not Build-Depends are missing, as in
# Debian's build roots: it passes, and says which lines it did not run and why. Each case
# runs it with PATH holding links to every program on this machine's PATH but those named,
# on the README's lines that run those tools alone (the rest is the whole check's to run).
set -euo pipefail
check=$1
source_dir=$2

# Cases: programs left out | a line the check must print.
cases=(
    "mk-build-deps equivs-build autopkgtest|not run (mk-build-deps is not installed, Debian package devscripts): mk-build-deps -i -r --host-arch arm64"
    "mk-build-deps equivs-build autopkgtest|not run (autopkgtest is not installed): autopkgtest ../vornakil-tools_"
    "equivs-build|not run (mk-build-deps makes its package with equivs-build, which is not installed): mk-build-deps -i -r"
)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A folder of links to every program on PATH but the given ones.
pathWithout() { # folder program...
    local bin=$1 dir file name
    shift
    mkdir -p "$bin"
    IFS=: read -ra dirs <<<"$PATH"
    for dir in "${dirs[@]}"; do
        for file in "$dir"/*; do
            name=${file##*/}
            if [ ! -x "$file" ] || [ -d "$file" ] || [ -e "$bin/$name" ]; then continue; fi
            [[ " $* " != *" $name "* ]] || continue
            ln -s "$file" "$bin/$name"
        done
    done
}

failures=0
declare -A outputs=()
for case in "${cases[@]}"; do
    without=${case%%|*}
    expected=${case#*|}
    if [[ $without != *mk-build-deps* ]] && ! command -v mk-build-deps >/dev/null; then
        echo "case without $without: not made here (mk-build-deps is not installed)"
        continue
    fi
    if [ -z "${outputs[$without]+set}" ]; then
        bin=$scratch/bin-${without// /-}
        read -ra programs <<<"$without"
        pathWithout "$bin" "${programs[@]}"
        status=0
        outputs[$without]=$(PATH=$bin "$check" "$source_dir" 'mk-build-deps|autopkgtest' 2>&1) ||
            status=$?
        if [ "$status" -ne 0 ]; then
            echo "FAILED: without $without the README check ended $status:"
            printf '%s\n' "${outputs[$without]}" | grep -v '^simulated\|^not run\|^run up\|^asked\|^preset\|^its tests' | sed 's/^/    /'
            failures=$((failures + 1))
            continue
        fi
    fi
    if grep -qF -- "$expected" <<<"${outputs[$without]}"; then
        echo "without $without: $expected"
    else
        echo "FAILED: without $without no line \"$expected\" in:"
        printf '%s\n' "${outputs[$without]}" | sed 's/^/    /'
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ]
