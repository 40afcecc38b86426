# shellcheck shell=bash
# A small Linux machine for qemu-system-x86_64: Debian's own kernel, unpacked from its
# package (never installed), and an initramfs built from a list of files. Sourced by
# scripts/vm-image.
#
#   vmKernel CACHE  unpacks the kernel package (downloaded by apt-get into CACHE/debs the
#                   first time) into CACHE/tree and runs depmod on it; sets vmRelease to
#                   the kernel's release and vmTree to the tree
#   vmInitramfs ROOT OUT
#                   packs the folder ROOT as a gzip'd newc cpio archive, OUT
#   vmAddFile ROOT HOST [GUEST]
#                   copies HOST into ROOT at GUEST (HOST's own path when left out); for a
#                   program or library, the libraries ldd names and its loader as well
#   vmAddTerminfo ROOT NAME
#                   the terminfo entry NAME, from the first folder of this system's that has it
#   vmAddLocale ROOT
#                   the C.UTF-8 locale
#   vmAddModule ROOT NAME
#                   the kernel module NAME and those it needs, in the order to load them,
#                   appended to ROOT/etc/vm/modules (vmKernel first)
#   vmAddBase ROOT  busybox and its commands, the init and the command agent

# The package the linux-image-amd64 metapackage stands for today.
vmImagePackage() {
    apt-cache depends linux-image-amd64 2>/dev/null |
        sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -n 1
}

vmKernel() {
    local cache=$1 deb package
    mkdir -p "$cache/debs"
    deb=$(find "$cache/debs" -name 'linux-image-*.deb' | head -n 1)
    if [ -z "$deb" ]; then
        package=$(vmImagePackage)
        [ -n "$package" ] || { echo "vm: no linux-image-amd64 in apt's lists" >&2; return 1; }
        (cd "$cache/debs" && apt-get download -q "$package") >&2 || return 1
        deb=$(find "$cache/debs" -name 'linux-image-*.deb' | head -n 1)
    fi
    # Absolute, as modprobe names the modules it finds there.
    vmTree=$(cd "$cache" && pwd)/tree
    if [ ! -f "$vmTree/unpacked" ]; then
        rm -rf "$vmTree"
        dpkg-deb -x "$deb" "$vmTree" || return 1
        touch "$vmTree/unpacked"
    fi
    vmRelease=$(basename "$(find "$vmTree/lib/modules" -mindepth 1 -maxdepth 1 -type d | head -n 1)")
    [ -f "$vmTree/lib/modules/$vmRelease/modules.dep" ] || depmod -b "$vmTree" "$vmRelease"
}

vmCopy() { # root host guest
    mkdir -p "$1$(dirname "$3")"
    # Never through a link already there: busybox's applets are links to busybox itself.
    rm -f "$1$3"
    cp -L "$2" "$1$3"
}

vmAddFile() {
    local root=$1 host=$2 guest=${3:-$2} lib
    vmCopy "$root" "$host" "$guest"
    if file -L "$host" | grep -q 'ELF.*dynamic'; then
        # "libx.so => /lib/.../libx.so (0x...)" and the loader's "/lib64/ld-... (0x...)".
        for lib in $(ldd "$host" | sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p; s/^[[:space:]]*\(\/[^ ]*\) .*/\1/p'); do
            [ -e "$root$lib" ] || vmCopy "$root" "$lib" "$lib"
        done
    fi
}

vmAddTerminfo() {
    local root=$1 name=$2 dir entry
    for dir in /etc/terminfo /lib/terminfo /usr/share/terminfo; do
        entry=$dir/${name:0:1}/$name
        if [ -f "$entry" ]; then
            vmCopy "$root" "$entry" "/usr/share/terminfo/${name:0:1}/$name"
            return 0
        fi
    done
    echo "vm: no terminfo entry $name" >&2
    return 1
}

vmAddLocale() {
    local root=$1
    mkdir -p "$root/usr/lib/locale"
    cp -r /usr/lib/locale/C.utf8 "$root/usr/lib/locale/"
}

vmAddModule() {
    local root=$1 name=$2 line path rest
    modprobe -d "$vmTree" -S "$vmRelease" --show-depends "$name" >"$root/.deps" || return 1
    mkdir -p "$root/etc/vm"
    while read -r line; do
        case $line in
        insmod\ *) ;;
        *) continue ;; # built into the kernel
        esac
        line=${line#insmod }
        path=${line%% *}
        rest=${line#"$path"}
        path=${path#"$vmTree"}
        grep -qx "insmod $path.*" "$root/etc/vm/modules" 2>/dev/null && continue
        vmCopy "$root" "$vmTree$path" "$path"
        echo "insmod $path$rest" >>"$root/etc/vm/modules"
    done <"$root/.deps"
    rm -f "$root/.deps"
}

vmAddBase() {
    local root=$1 applet
    mkdir -p "$root"/{bin,sbin,dev,proc,sys,tmp,run,etc/vm}
    cp /bin/busybox "$root/bin/busybox"
    for applet in $(/bin/busybox --list); do
        [ -e "$root/bin/$applet" ] || ln -s busybox "$root/bin/$applet"
    done
    touch "$root/etc/vm/modules"
    cat >"$root/init" <<'EOF'
#!/bin/sh
# Mounts what the programs need, loads the modules, then serves commands on ttyS0.
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmp /tmp
mount -t tmpfs run /run
. /etc/vm/modules >/dev/ttyS1 2>&1
[ ! -f /etc/vm/setup ] || . /etc/vm/setup >/dev/ttyS1 2>&1
while true; do /bin/vm-agent; done
EOF
    # Each command comes as one line of base64 and runs in a shell of its own, its input
    # /dev/null; its output goes back in base64, then "=DONE status", so nothing in the
    # output can pass for the end.
    cat >"$root/bin/vm-agent" <<'EOF'
#!/bin/sh
exec </dev/ttyS0 >/dev/ttyS0 2>/dev/ttyS1
stty raw -echo
echo "=READY"
while read -r line; do
    echo "$line" | base64 -d >/tmp/.vm-command
    sh /tmp/.vm-command </dev/null >/tmp/.vm-output 2>&1
    status=$?
    base64 /tmp/.vm-output
    echo "=DONE $status"
done
EOF
    chmod +x "$root/init" "$root/bin/vm-agent"
}

vmInitramfs() {
    local root=$1 out=$2
    (cd "$root" && find . -mindepth 1 | LC_ALL=C sort | cpio -o -H newc --quiet) | gzip -1 >"$out"
}
