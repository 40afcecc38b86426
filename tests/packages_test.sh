#!/usr/bin/env bash
# The package helper for a user who is not root: with packages missing it installs nothing,
# ends the script with status 1 and gives the command to run as root, folded within 80
# columns; with nothing missing it returns quietly. As root, the helper runs as nobody.
set -euo pipefail
source_dir=$1

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    if [ ! -x /usr/bin/setpriv ]; then
        echo "setpriv not found: package helper check skipped"
        exit 0
    fi
    as_user=(/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
# A copy that nobody can read, wherever the source tree is.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
install -m 644 "$source_dir/scripts/lib/packages.sh" "$scratch/packages.sh"
helper() { # package...
    # shellcheck disable=SC2016  # the inner shell expands them
    "${as_user[@]}" bash -c 'set -e; source "$1"; shift; needPackages "$@"; echo "returned"' \
        helper "$scratch/packages.sh" "$@"
}

out=$(helper coreutils 2>&1) || { echo "nothing missing, yet it failed: $out"; exit 1; }
[ "$out" = returned ] || { echo "nothing missing, yet it said: $out"; exit 1; }

missing=(vornakil-no-such-package-one vornakil-no-such-package-two
         vornakil-no-such-package-three)
status=0
out=$(helper coreutils "${missing[@]}" 2>&1) || status=$?
[ "$status" = 1 ] || { echo "status $status, expected 1; said:"; echo "$out"; exit 1; }
expected="Some Debian packages are missing. Install them, then run this again;
as root: apt-get update && apt-get install -y vornakil-no-such-package-one \\
    vornakil-no-such-package-two vornakil-no-such-package-three"
[ "$out" = "$expected" ] || { echo "said:"; echo "$out"; echo "expected:"; echo "$expected"; exit 1; }
echo "package helper ok"
