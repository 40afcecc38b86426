#!/usr/bin/env bash
# scripts/demo without a terminal: it ends by itself with status 0, its lines fit 80 columns,
# and the sample it made is untouched but for slot 1 (bytes 70 to 139). In the C locale all
# it prints is ASCII, and so are the scripts' own messages, whatever path they take.
set -euo pipefail
source_dir=$1
bin_dir=$2
launcher=${3:-}
if [ -n "$launcher" ]; then
    echo "demo check skipped: the programs run through ${launcher%%;*}, and scripts/demo" \
        "starts them itself"
    exit 0
fi

out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$source_dir/scripts/demo" --bin "$bin_dir" </dev/null >"$out" 2>&1 || {
    echo "scripts/demo failed:"; cat "$out"; exit 1; }

dir=$(sed -n 's/^The sample is in //p' "$out")
[ -d "$dir" ] || { echo "no sample folder named in:"; cat "$out"; exit 1; }
trap 'rm -f "$out"; rm -rf "$dir"' EXIT

grep -q "Current Statistics For The Invincible Vornakil Kaldo The Hunter" "$out" ||
    { echo "the creator's screen is missing"; cat "$out"; exit 1; }
grep -q "Vornakil Record No. 1 of " "$out" || { echo "the viewer's page is missing"; cat "$out"; exit 1; }

# Every line fits an 80-column terminal, the demo's own as well as the programs' screens.
LC_ALL=C.UTF-8
while IFS= read -r line; do
    [ "${#line}" -le 80 ] || { echo "wider than 80 columns: $line"; exit 1; }
done <"$out"

made="$dir/sample-as-made.dat"
used="$dir/VORNAKIL.DAT"
[ "$(stat -c %s "$made")" = "$(stat -c %s "$used")" ] || { echo "the file's length changed"; exit 1; }
cmp -s <(head -c 70 "$made") <(head -c 70 "$used") || { echo "slot 0 changed"; exit 1; }
cmp -s <(tail -c +141 "$made") <(tail -c +141 "$used") || { echo "bytes after slot 1 changed"; exit 1; }
! cmp -s <(head -c 140 "$made") <(head -c 140 "$used") || { echo "slot 1 was not rewritten"; exit 1; }
# The C locale shows nothing but ASCII: neither the programs nor the scripts send more.
LC_ALL=C "$source_dir/scripts/demo" --bin "$bin_dir" </dev/null >"$out" 2>&1 || {
    echo "scripts/demo in the C locale failed:"; cat "$out"; exit 1; }
rm -rf "$(sed -n 's/^The sample is in //p' "$out")"
if LC_ALL=C grep -n '[^[:print:][:space:]]' "$out" | head -n 3 | grep .; then
    echo "scripts/demo in the C locale printed bytes that are not ASCII (lines above)"
    exit 1
fi
if LC_ALL=C grep -n '[^[:print:][:space:]]' "$source_dir"/scripts/{demo,test,install-deps,fresh-root} \
    "$source_dir"/scripts/lib/*.sh; then
    echo "the scripts hold bytes that are not ASCII (lines above)"
    exit 1
fi
echo "demo ok: $dir"
