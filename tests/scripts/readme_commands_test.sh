#!/usr/bin/env bash
# The README's command blocks, read from the README itself, run as far as is cheap and
# changes nothing: apt-get simulated (-s), dpkg-buildpackage up to its rules (run as
# "true"), autopkgtest's debian/tests/control validated, mk-build-deps and the scripts asked
# for --help and mk-build-deps' tool simulated, cmake's presets looked up, and every package
# file a command names found, once. autopkgtest and mk-build-deps, which the package's
# Build-Depends do not bring, are not run where they are missing, and the line says so. A wrong option, a preset
# or script that is not there, or a path to a package that matches none or more than one
# fails. What would change the system (dpkg --add-architecture, rm, an install's copy) or
# needs what the user has (the game's folder, the installed programs) is listed, not run.
#
# The Install section's commands run in a copy of debian/ as the source folder, with the
# packages of every architecture that scripts/test makes in its parent, as after the cross
# builds; on the Raspberry Pi the packages are in the current folder.
#
# A second argument, an extended regular expression, checks only the lines that match it.
set -uo pipefail
source_dir=$1
only=${2:-}

if ! command -v apt-get >/dev/null || ! command -v dpkg-deb >/dev/null; then
    echo "apt-get or dpkg-deb not found (not Debian): README command check skipped"
    exit 0
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
src=$scratch/vornakil-tools
mkdir -p "$src"
cp -r "$source_dir/debian" "$src/"
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
native=$(dpkg --print-architecture)
# Stand-ins for the packages: their names and control fields, no files.
for arch in "$native" arm64 armhf; do
    stub=$scratch/stub-$arch
    mkdir -p "$stub/DEBIAN"
    printf '%s\n' "Package: vornakil-tools" "Version: $version" "Architecture: $arch" \
        "Maintainer: nobody <nobody@example.org>" "Description: stand-in" >"$stub/DEBIAN/control"
    dpkg-deb --root-owner-group -b "$stub" "$scratch/vornakil-tools_${version}_$arch.deb" \
        >/dev/null || { echo "dpkg-deb could not make a stand-in package"; exit 1; }
    rm -rf "$stub"
done

# apt's cache of the package lists, kept for the run: where the system keeps none (a
# container's apt.conf.d may turn it off), every simulation reads all the lists again,
# seconds each.
aptCache=(-o "Dir::Cache::pkgcache=$scratch/pkgcache.bin"
          -o "Dir::Cache::srcpkgcache=$scratch/srcpkgcache.bin")

failures=0
checked=0
say() { printf '%s\n' "$*"; }
fail() {
    say "FAILED: $*"
    failures=$((failures + 1))
}

# The README's indented blocks, each command on one line (continuations joined, comments
# dropped), after a line "## SECTION" for each section.
commands() {
    awk '
        /^## / { print; next }
        prev == "" && /^    [^ ]/ { block = 1 }
        block && /^    / {
            line = substr($0, 5)
            prev = $0
            if (line ~ /^#/) next
            sub(/[ \t]+# .*$/, "", line)
            if (line ~ /\\$/) { sub(/[ \t]*\\$/, "", line); pending = pending line " "; next }
            print pending line
            pending = ""
            next
        }
        { block = 0; prev = $0 }' "$source_dir/README.md"
}

# Runs "$@" and shows its output only when it fails.
quiet() {
    local out status=0
    out=$("$@" 2>&1) || status=$?
    [ "$status" -eq 0 ] || printf '%s\n' "$out" | tail -n 8 | sed 's/^/    /'
    return "$status"
}

checkAptGet() { # words...
    local operation="" word out status=0
    for word in "${@:2}"; do
        [[ $word == -* ]] || { operation=$word; break; }
    done
    if [ "$operation" = update ]; then
        say "not run (fetches the package lists): $*"
        return
    fi
    out=$(LC_ALL=C apt-get "${aptCache[@]}" -s "${@:2}" 2>&1) || status=$?
    checked=$((checked + 1))
    if [ "$status" -eq 0 ]; then
        say "simulated: $*"
    elif grep -qE "Command line option|not understood|Invalid operation|Unsupported file|Unable to locate package \./|Unable to locate package \.\./" <<<"$out"; then
        fail "apt-get -s ${*:2}"$'\n'"$(tail -n 4 <<<"$out" | sed 's/^/    /')"
    else
        # Options and files as written; what this machine's package lists lack is not the
        # README's concern.
        say "simulated, the options taken ($(grep -m1 '^E:' <<<"$out")): $*"
    fi
}

checkCommand() { # cwd line
    local cwd=$1 line=$2 words=() env=() program deb debs=0
    # As the user's shell would read it, in the folder it runs in.
    if ! eval "words=($line)" 2>/dev/null; then
        fail "not a shell command: $line"
        return
    fi
    while [ ${#words[@]} -gt 0 ] && [[ ${words[0]} == [A-Z_]*=* ]]; do
        env+=("${words[0]}")
        words=("${words[@]:1}")
    done
    [ ${#words[@]} -gt 0 ] || return
    for deb in "${words[@]}"; do
        case $deb in
        *.deb | *.dsc)
            debs=$((debs + 1))
            [ -f "$deb" ] || { fail "$line"$'\n'"    names $deb, which is not there"; return; } ;;
        esac
    done
    [ "$debs" -le 1 ] || { fail "$line"$'\n'"    names $debs packages: ${words[*]}"; return; }
    program=${words[0]}
    case $program in
    apt-get) checkAptGet "${words[@]}" ;;
    dpkg-buildpackage)
        checked=$((checked + 1))
        if quiet env "${env[@]}" "${words[@]}" --rules-file=true -T clean -d; then
            say "run up to its rules: $line"
        else
            fail "$line"
        fi ;;
    mk-build-deps)
        checked=$((checked + 1))
        local i tool=""
        for ((i = 1; i < ${#words[@]}; i++)); do
            [[ ${words[i]} != -t && ${words[i]} != --tool ]] || tool=${words[i + 1]:-}
        done
        # Neither is a Build-Depends: a package build checks the rest without them.
        if ! command -v mk-build-deps >/dev/null; then
            say "not run (mk-build-deps is not installed, Debian package devscripts): $line"
        elif ! command -v equivs-build >/dev/null; then
            say "not run (mk-build-deps makes its package with equivs-build, which is not installed): $line"
        elif ! quiet mk-build-deps --help; then
            fail "mk-build-deps --help"
        elif [ -z "$tool" ]; then
            fail "$line"$'\n'"    no --tool: apt-get would stop to ask without a terminal"
        else
            local toolWords=()
            read -ra toolWords <<<"$tool"
            if quiet "${toolWords[@]}" -s install; then
                say "asked for --help, its tool simulated: $line"
            else
                fail "$line"$'\n'"    its tool does not run: $tool -s install"
            fi
        fi ;;
    autopkgtest)
        checked=$((checked + 1))
        if ! command -v autopkgtest >/dev/null; then
            say "not run (autopkgtest is not installed): $line"
        elif quiet autopkgtest --validate "${words[@]:1}"; then
            say "its tests' control file validated (--validate): $line"
        else
            fail "$line"
        fi ;;
    scripts/*)
        checked=$((checked + 1))
        if quiet "$source_dir/$program" --help; then say "asked for --help: $line"; else
            fail "$program --help"
        fi ;;
    cmake)
        local preset="" list=(--list-presets)
        checked=$((checked + 1))
        [ "${words[1]}" != --build ] || list=(--build --list-presets)
        [ "${words[1]}" != --install ] || { say "not run (installs): $line"; return; }
        for ((i = 1; i < ${#words[@]}; i++)); do
            [ "${words[i]}" != --preset ] || preset=${words[i + 1]:-}
        done
        local presets
        presets=$(cd "$source_dir" && cmake "${list[@]}" 2>&1)
        if [ -n "$preset" ] && [[ $presets == *"\"$preset\""* ]]; then
            say "preset found: $line"
        else
            fail "$line"$'\n'"    no such preset in CMakePresets.json"
        fi ;;
    dpkg)
        local help
        help=$(dpkg --help 2>&1)
        if [ "${words[1]}" = --add-architecture ] && [[ $help == *--add-architecture* ]]; then
            say "not run (changes dpkg's architectures), the option found: $line"
        else
            fail "$line"
        fi ;;
    *) say "not run (changes the system or needs the user's files): $line" ;;
    esac
}

section=""
while IFS= read -r line; do
    if [[ $line == "## "* ]]; then
        section=${line#"## "}
        continue
    fi
    if [ -n "$only" ] && ! [[ $line =~ $only ]]; then continue; fi
    cwd=$src
    [ "$section" != "On a Raspberry Pi" ] || cwd=$scratch
    # One command at a time, as "&&" runs them; a "cd" moves the rest of the line.
    rest=$line
    while [ -n "$rest" ]; do
        part=${rest%%" && "*}
        if [ "$part" = "$rest" ]; then rest=""; else rest=${rest#*" && "}; fi
        if [[ $part == "cd "* ]]; then
            target=${part#cd }
            if [ "$target" = .. ]; then cwd=$(dirname "$cwd"); else
                say "not run (in a folder of the user's): $line"
                break
            fi
            continue
        fi
        (cd "$cwd" && checkCommand "$cwd" "$part"; echo "$failures $checked" >"$scratch/counts")
        read -r failures checked <"$scratch/counts"
    done
done < <(commands)

say "$checked commands checked, $failures failed"
[ "$checked" -gt 0 ] || { echo "no command found in README.md"; exit 1; }
[ "$failures" -eq 0 ]
