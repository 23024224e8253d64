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
    # A name this release does not know is said as such, before anything is
    # installed (apt-get's own message comes among many lines).
    local unknown=()
    for package in "${missing[@]}"; do
        apt-cache show -q "$package" >/dev/null 2>&1 || unknown+=("$package")
    done
    if [ ${#unknown[@]} -ne 0 ]; then
        echo "no package of that name in $(. /etc/os-release && echo "$PRETTY_NAME"): ${unknown[*]}" >&2
        return 1
    fi
    # No pseudo-terminal for dpkg: its progress would fill a log with CRs.
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o Dpkg::Use-Pty=0 install -y -q --no-install-recommends \
        "${missing[@]}"
    echo "installed in $((SECONDS - start)) s: ${missing[*]}"
}

# The package of the sanitizer and libFuzzer runtimes that the installed clang
# needs: Debian names it by clang's major version (libclang-rt-14-dev on
# Debian 12, libclang-rt-19-dev on 13), so it is asked of clang itself.
clang_runtime_package() {
    local version
    version=$(clang -dumpversion) || return 1
    echo "libclang-rt-${version%%.*}-dev"
}
