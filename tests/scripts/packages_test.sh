#!/usr/bin/env bash
# The package helper of the scripts. For a user who is not root: with packages missing it
# installs nothing, ends the script with status 1 and gives the command to run as root,
# folded within 80 columns; with nothing missing it returns quietly (as root, the helper runs
# as nobody). As root, against a stand-in apt-get: it waits for another package manager's
# lock and gives up after five minutes, and installs no recommended packages. The README's
# package lines are the ones the scripts print, and scripts/test --help runs nothing.
set -euo pipefail
source_dir=$1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
fail() {
    echo "$*"
    exit 1
}

# -- A user who is not root ------------------------------------------------------------------
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    if [ ! -x /usr/bin/setpriv ]; then
        echo "setpriv not found: package helper check skipped"
        exit 0
    fi
    as_user=(/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
# A copy that nobody can read, wherever the source tree is.
install -m 644 "$source_dir/scripts/lib/packages.sh" "$scratch/packages.sh"
helper() { # package...
    # shellcheck disable=SC2016  # the inner shell expands them
    "${as_user[@]}" bash -c 'set -e; source "$1"; shift; needPackages "$@"; echo "returned"' \
        helper "$scratch/packages.sh" "$@"
}

out=$(helper coreutils 2>&1) || fail "nothing missing, yet it failed: $out"
[ "$out" = returned ] || fail "nothing missing, yet it said: $out"

missing=(vornakil-no-such-package-one vornakil-no-such-package-two
         vornakil-no-such-package-three)
status=0
out=$(helper coreutils "${missing[@]}" 2>&1) || status=$?
[ "$status" = 1 ] || fail "status $status, expected 1; said:"$'\n'"$out"
expected="Some Debian packages are missing. Install them, then run this again;
as root: apt-get update && apt-get install -y --no-install-recommends \\
    vornakil-no-such-package-one vornakil-no-such-package-two \\
    vornakil-no-such-package-three"
[ "$out" = "$expected" ] || fail "said:"$'\n'"$out"$'\n'"expected:"$'\n'"$expected"

# -- Root, with apt-get busy -------------------------------------------------------------------
# Stand-ins: id says root, dpkg-query finds nothing installed, sleep returns at once, and
# apt-get logs its arguments; its "update" fails for the first $LOCKED runs as it does while
# another holds the package lists' lock, or once with another error when $BROKEN is set.
stubs=$scratch/stubs
mkdir "$stubs"
printf '#!/bin/sh\necho 0\n' >"$stubs/id"
printf '#!/bin/sh\nexit 1\n' >"$stubs/dpkg-query"
# shellcheck disable=SC2016  # the stand-in expands them
printf '#!/bin/sh\necho "sleep $*" >>"$LOG"\n' >"$stubs/sleep"
cat >"$stubs/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get $*" >>"$LOG"
if [[ " $* " == *" update "* ]]; then
    echo "Reading package lists..."
    if [ -n "${BROKEN:-}" ]; then
        echo "E: The repository 'file:/nowhere bookworm Release' does not have a Release file." >&2
        exit 100
    fi
    runs=$(grep -c ' update ' "$LOG")
    if [ "$runs" -le "${LOCKED:-0}" ]; then
        echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
        echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
        exit 100
    fi
fi
EOF
chmod 755 "$stubs"/*
busy() { # locked broken: the helper's status; its log in $scratch/log, its output in .../out
    : >"$scratch/log"
    local status=0
    PATH="$stubs:$PATH" LOG="$scratch/log" LOCKED=$1 BROKEN=$2 bash -c \
        'set -e; source "$1"; needPackages vornakil-package; echo returned' helper \
        "$scratch/packages.sh" >"$scratch/out" 2>&1 || status=$?
    echo "$status"
}
wait="-o DPkg::Lock::Timeout=300"
install="apt-get $wait install -y -q --no-install-recommends vornakil-package"
updates() { grep -c "^apt-get $wait update " "$scratch/log" || true; }
sleeps() { grep -c '^sleep 5$' "$scratch/log" || true; }
installs() { grep -cxF "$install" "$scratch/log" || true; }
# locked runs, broken, then the status, the updates, the 5-second sleeps and the installs
# expected. Held for 300 s, the lock is given up on after the 60th sleep.
while read -r locked broken want_status want_updates want_sleeps want_installs; do
    [ "$broken" = - ] && broken=""
    status=$(busy "$locked" "$broken")
    got="$status $(updates) $(sleeps) $(installs)"
    want="$want_status $want_updates $want_sleeps $want_installs"
    [ "$got" = "$want" ] || fail "locked $locked, broken '$broken': status, updates, sleeps," \
        "installs $got, expected $want; log:"$'\n'"$(cat "$scratch/log")"$'\n'"$(cat "$scratch/out")"
    if [ "$status" != 0 ]; then
        grep -q '^E: ' "$scratch/out" || fail "apt-get's error is not passed on:"$'\n'"$(cat "$scratch/out")"
    fi
done <<'EOF'
0 - 0 1 0 1
2 - 0 3 2 1
60 - 0 61 60 1
61 - 100 61 60 0
0 yes 100 1 0 0
EOF

# -- The README ----------------------------------------------------------------------------------
# Its package commands are the scripts' own: each printed command is a block of the README's
# lines, indented by four, and every command there that installs one of the scripts'
# packages beside others (its lines joined) is one of them.
printed=$(bash -c 'source "$1"; printPackageCommands' helper "$scratch/packages.sh")
packages=" $(bash -c 'source "$1"; echo "${buildPackages[*]} ${testPackages[*]}"' helper \
    "$scratch/packages.sh") "
commands() { # file: its commands, continued lines joined, one a line
    sed -e ':more' -e '/\\$/{N;b more' -e '}' -e 's/\\\n//g' -e 's/  */ /g' -e 's/^ //' "$1"
}
readme=$source_dir/README.md
block=""
while IFS= read -r line; do
    block+="${block:+$'\n'}    $line"
    [[ $line != *\\ ]] || continue
    lines=$(wc -l <<<"$block")
    found=false
    while IFS=: read -r at _; do
        [ "$(tail -n +"$at" "$readme" | head -n "$lines")" != "$block" ] || found=true
    done < <(grep -nxF "$(head -n1 <<<"$block")" "$readme")
    $found || fail "README.md lacks the lines the scripts print:"$'\n'"$block"
    block=""
done <<<"$printed"
mapfile -t wanted < <(commands - <<<"$printed")
while IFS= read -r command; do
    ours=false
    others=false
    for word in $command; do
        case $word in apt-get | update | install | "&&" | -*) continue ;; esac
        if [[ $packages == *" $word "* ]]; then ours=true; else others=true; fi
    done
    $ours || continue
    # A line for one command that installs a few of the scripts' packages and nothing else
    # (autopkgtest, mk-build-deps) is theirs; one that mixes them with others is a set of
    # its own.
    $others || continue
    listed=false
    for line in "${wanted[@]}"; do
        [ "$command" != "$line" ] || listed=true
    done
    $listed || fail "README.md installs the scripts' packages otherwise:"$'\n'"$command"$'\n'"they print:"$'\n'"$printed"
done < <(commands "$readme" | grep -E '^apt-get (update|install) ')

# -- scripts/test's usage ------------------------------------------------------------------------
# In a folder with nothing to build: asked for help it says how it is used and ends with 0
# having run nothing; with an argument it does not take it ends with 2. The stand-ins are on
# the PATH should it go on regardless.
mkdir -p "$scratch/tree/scripts/lib"
cp "$source_dir/scripts/test" "$scratch/tree/scripts/test"
cp "$scratch/packages.sh" "$scratch/tree/scripts/lib/packages.sh"
for option in --help -h; do
    status=0
    out=$(PATH="$stubs:$PATH" LOG="$scratch/log" "$scratch/tree/scripts/test" "$option" 2>&1) ||
        status=$?
    if [ "$status" != 0 ] || [[ $out != "usage: scripts/test "* ]]; then
        fail "scripts/test $option: status $status, said:"$'\n'"$out"
    fi
done
for arguments in --bogus "--help --help"; do
    status=0
    # shellcheck disable=SC2086  # the arguments are split on purpose
    out=$(PATH="$stubs:$PATH" LOG="$scratch/log" "$scratch/tree/scripts/test" $arguments 2>&1 \
        >/dev/null) || status=$?
    if [ "$status" != 2 ] || [[ $out != "usage: scripts/test "* ]]; then
        fail "scripts/test $arguments: status $status, said:"$'\n'"$out"
    fi
done
left=$(cd "$scratch/tree" && find . -mindepth 1 ! -path ./scripts ! -path ./scripts/test \
    ! -path ./scripts/lib ! -path ./scripts/lib/packages.sh)
[ -z "$left" ] || fail "scripts/test --help made: $left"
echo "package helper ok"
