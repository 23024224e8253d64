# Sourced by the build scripts: installs the Debian packages named that are
# not installed yet, with sudo when not run as root.

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

need_packages() {
    # The test of the install steps learns from this what each script asks for.
    [ -z "${MZINSPECT_NEEDED_LOG:-}" ] || echo "$*" >>"$MZINSPECT_NEEDED_LOG"
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local start=$SECONDS
    if [[ " ${missing[*]}" == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        as_root dpkg --add-architecture i386
    fi
    as_root apt-get update -q
    # No pseudo-terminal for dpkg: its progress would fill a log with CRs.
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o Dpkg::Use-Pty=0 install -y -q --no-install-recommends \
        "${missing[@]}"
    echo "installed in $((SECONDS - start)) s: ${missing[*]}"
}
