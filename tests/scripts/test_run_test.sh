#!/usr/bin/env bash
# scripts/test over stand-ins for the build tools, the package tools and the fuzzer, each
# made to fail where told: whatever fails (a configure, a build, tests, the fuzzing run, a
# port's package), every part still gets its summary line, saying why it stopped, and the
# exit status is 1; with nothing failing it is 0. The run's times read as "T".
# shellcheck disable=SC2016  # the stand-ins' bodies expand their variables when they run
set -euo pipefail
source_dir=$1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "$*"
    exit 1
}

# A copy of the script and its helpers in a tree of its own, which the run may write in.
tree=$scratch/tree
mkdir -p "$tree/scripts/lib" "$tree/build-s390x/debs" "$scratch/bin"
cp "$source_dir/scripts/test" "$tree/scripts/"
cp "$source_dir"/scripts/lib/*.sh "$tree/scripts/lib/"
# The s390x packages as if downloaded already.
touch "$tree/build-s390x/debs/complete" "$tree/build-s390x/debs/stand-in.deb"

# Stand-ins, on the PATH before the real tools. FAIL_CONFIGURE, FAIL_BUILD, FAIL_TESTS and
# FAIL_PACKAGE name the presets (or architectures) whose step fails; FAIL_FUZZ=1 fails the
# fuzzing run.
standIn() { # name body
    printf '#!/usr/bin/env bash\nset -euo pipefail\nfails() { [[ " $1 " == *" $2 "* ]]; }\n%s\n' \
        "$2" >"$scratch/bin/$1"
    chmod +x "$scratch/bin/$1"
}
standIn cmake '
case $1 in
--preset)
    ! fails "${FAIL_CONFIGURE:-}" "$2" || { echo "CMake Error: stand-in" >&2; exit 1; }
    echo "-- Build files have been written to: $PWD/build-$2" ;;
--build) ! fails "${FAIL_BUILD:-}" "$3" || exit 2 ;;
esac'
standIn ctest '
echo "1/2 Test #1: Stand.Passes ..........   Passed    0.01 sec"
if fails "${FAIL_TESTS:-}" "$2"; then
    echo "2/2 Test #2: Stand.Fails ...........***Failed    0.01 sec"
    exit 8
fi
echo "2/2 Test #2: Stand.Skips ...........***Skipped   0.01 sec"'
standIn dpkg-query 'echo "install ok installed"'
standIn dpkg 'echo arm64; echo armhf; echo s390x; echo i386'
standIn dpkg-deb 'true'
standIn dpkg-buildpackage '
! fails "${FAIL_PACKAGE:-}" "$2" || { echo "dpkg-buildpackage: stand-in" >&2; exit 2; }
touch "../vornakil-tools_1.0.0_$2.deb"'
cat >"$tree/scripts/fuzz" <<'FUZZ'
#!/usr/bin/env bash
echo "stat::number_of_executed_units: 4321"
[ "${FAIL_FUZZ:-}" != 1 ]
FUZZ
chmod +x "$tree/scripts/fuzz"

# The lines after the run's last blank line, the times as T; then the exit status.
summaryOf() { # VAR=value...
    local out status=0
    out=$(env "$@" PATH="$scratch/bin:$PATH" "$tree/scripts/test" </dev/null 2>&1) || status=$?
    printf '%s\n' "$out" | awk 'NF == 0 { block = ""; next } { block = block $0 "\n" }
        END { printf "%s", block }' | sed -E 's/[0-9]+ min [0-9]{2} s/T/'
    echo "exit $status"
}

expectSummary() { # description expected VAR=value...
    local description=$1 expected=$2 got
    shift 2
    got=$(summaryOf "$@")
    [ "$got" = "$expected" ] ||
        fail "$description: the summary was"$'\n'"$got"$'\n'"expected:"$'\n'"$expected"
}

expectSummary "nothing failing" "\
default: 1 passed, 0 failed, 1 skipped; T
sanitize: 1 passed, 0 failed, 1 skipped; T
fuzz: passed, 4321 inputs run; T
windows: 2 passed, 0 failed, 2 skipped; T
windows-x86: 2 passed, 0 failed, 2 skipped; T
arm64: 1 passed, 0 failed, 1 skipped; T, package made
armhf: 1 passed, 0 failed, 1 skipped; T, package made
s390x-core: 1 passed, 0 failed, 1 skipped; T
console-vm: 1 passed, 0 failed, 1 skipped; T
network-share: 1 passed, 0 failed, 1 skipped; T
total time: T
exit 0"

expectSummary "a failure in every kind of step" "\
default: 1 passed, 1 failed, 0 skipped (failed: Stand.Fails); T
sanitize: sanitize build failed; T
fuzz: failed (its output above; a failing input is kept in build-fuzz/); T
windows: windows configure failed; T
windows-x86: windows-x86-e2e build failed; T
arm64: 1 passed, 0 failed, 1 skipped; T, package failed
armhf: 1 passed, 1 failed, 0 skipped (failed: Stand.Fails); T, package made
s390x-core: s390x-core configure failed; T
console-vm: 1 passed, 1 failed, 0 skipped (failed: Stand.Fails); T
network-share: 1 passed, 1 failed, 0 skipped (failed: Stand.Fails); T
total time: T
exit 1" FAIL_CONFIGURE="windows s390x-core" FAIL_BUILD="sanitize windows-x86-e2e" \
    FAIL_TESTS="default armhf console-vm network-share" FAIL_PACKAGE=arm64 FAIL_FUZZ=1

# Any one failure alone makes the status 1, the last part's included.
for failure in FAIL_CONFIGURE=s390x-core FAIL_BUILD=default FAIL_TESTS=windows-e2e \
    FAIL_PACKAGE=armhf FAIL_FUZZ=1 FAIL_TESTS=console-vm FAIL_TESTS=network-share; do
    got=$(summaryOf "$failure" | tail -n 1)
    [ "$got" = "exit 1" ] || fail "with $failure alone: $got, expected exit 1"
done
echo "test run summary ok"
