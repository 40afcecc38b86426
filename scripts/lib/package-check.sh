#!/usr/bin/env bash
# usage: scripts/lib/package-check.sh USER
#
# The package as Debian's builders meet it, run by scripts/fresh-root --package-check as
# root inside a fresh minimal root, in USER's clone of the tree (the current folder):
#
#   1. as root: apt-get update, then the Build-Depends alone (apt-get build-dep ./, which
#      adds build-essential as sbuild and pbuilder do)
#   2. as USER: dpkg-source -b . in the clean tree, the source package kept aside
#   3. as USER: dpkg-buildpackage -us -uc -b, tests and all
#   4. as USER: dpkg-source -b . again, in the tree the build left: the same source package
#      (the same files, the same bytes) as the clean tree's
#   5. as root: lintian installed; as USER, lintian on that source package reports nothing,
#      no pedantic or informational tag either
#
# Each step's output goes to a log beside the tree; the last lines say what passed and
# what failed, and the status is 0 only when every step passed.
set -euo pipefail

user=$1
tree=$(pwd)
parent=$(dirname "$tree")
logs=$parent/package-check-logs
failures=()

say() { printf 'package check: %s\n' "$*"; }
fail() {
    say "FAILED: $*"
    failures+=("$*")
}
asUser() { runuser -u "$user" -- "$@"; }

# Runs "$@", its output in logs/NAME.log, and shows the log's end when it fails.
step() { # name command...
    local name=$1 status=0
    shift
    "$@" >"$logs/$name.log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$logs/$name.log" | sed 's/^/    /'
        fail "$name ended $status (log: $logs/$name.log)"
    fi
    return "$status"
}

buildDepends() {
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get build-dep -y --no-install-recommends ./
}

# The source package of the tree as it stands, moved to parent/NAME.
sourcePackage() { # name
    local into=$parent/$1
    asUser dpkg-source -b . || return
    rm -rf "$into"
    mkdir "$into"
    mv "$parent"/*.dsc "$parent"/*.tar.xz "$into/"
}

listing() { tar -tJf "$1" | sort; }

# ctest's summary from the build's log, and each skipped test with its reason from ctest's
# own log: a GoogleTest skip's message, or a script's line that says "skipped".
testSummary() {
    local log
    grep -E 'tests passed|tests failed' "$logs/dpkg-buildpackage.log" | tail -n 1 || true
    for log in "$tree"/obj-*/Testing/Temporary/LastTest.log; do
        [ -f "$log" ] || continue
        awk '
            /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[^:]*: /, "", name); reason = ""; next }
            grab { reason = $0; grab = 0 }
            /: Skipped$/ { grab = 1 }
            /skipped/ && reason == "" { reason = $0 }
            /^Skip regular expression found/ { print "    skipped: " name ": " reason }' "$log"
    done
}

compareSources() {
    local before after
    before=$(echo "$parent"/clean/*.tar.xz)
    after=$(echo "$parent"/built/*.tar.xz)
    say "source tarball of the clean tree: $(stat -c %s "$before") bytes"
    say "source tarball after the build:   $(stat -c %s "$after") bytes"
    if ! diff <(listing "$before") <(listing "$after") >"$logs/source-listing.diff"; then
        sed 's/^/    /' "$logs/source-listing.diff" | head -n 40
        fail "the source package after the build holds other files than the clean tree's"
    elif ! cmp -s "$before" "$after"; then
        fail "the source package after the build holds the same files, other bytes"
    else
        say "the two source packages are the same, byte for byte"
    fi
}

lintianSource() {
    local report dsc
    dsc=$(echo "$parent"/built/*.dsc)
    step lintian-install env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends lintian || return 0
    report=$(asUser lintian --pedantic --display-info "$dsc" 2>&1) ||
        fail "lintian ended $? on $dsc"
    if [ -n "$report" ]; then
        printf '%s\n' "$report" | sed 's/^/    /'
        fail "lintian reports tags on the source package"
    else
        say "lintian --pedantic --display-info on the source package: nothing"
    fi
}

main() {
    rm -rf "$logs"
    mkdir -p "$logs"
    chown "$user:" "$logs" "$parent"
    step build-depends buildDepends || { summary; return; }
    step source-clean sourcePackage clean || { summary; return; }
    if step dpkg-buildpackage asUser dpkg-buildpackage -us -uc -b; then
        say "dpkg-buildpackage -us -uc -b as $user: ended 0"
    fi
    testSummary
    step source-built sourcePackage built && compareSources
    [ ! -d "$parent/built" ] || lintianSource
    summary
}

summary() {
    if [ ${#failures[@]} -eq 0 ]; then
        say "passed"
    else
        say "failed: ${#failures[@]} step(s)"
        printf '    %s\n' "${failures[@]}"
        return 1
    fi
}

main
