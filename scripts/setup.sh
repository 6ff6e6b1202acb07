# Sourced by run.sh and test.sh: makes sure the Debian packages the build needs are
# installed, then configures a build folder on first use.
#   nbx_ensure_packages PKG...   install what is missing (as root), or name it and fail
#   nbx_configure DIR [CMAKE-ARGS...]

NBX_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
              qt6-base-dev libgl-dev clang libclang-rt-14-dev valgrind)

nbx_missing_packages() {
    local p missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    echo "${missing[@]:-}"
}

nbx_ensure_packages() {
    local missing
    missing=$(nbx_missing_packages "$@")
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing missing packages: $missing"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq $missing >/dev/null || {
            echo "error: could not install: $missing" >&2; return 1; }
    else
        echo "error: missing Debian packages; install them with:" >&2
        echo "  sudo apt-get install $missing" >&2
        return 1
    fi
}

nbx_configure() {
    local dir=$1; shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S . -B "$dir" -G Ninja "$@" >/dev/null || return 1
    fi
}

# The browser workbench needs more than the desktop: Emscripten for the WebAssembly
# build and Node.js with npm for the page (nodejs from Debian or any other source
# that puts node and npm on the PATH); its tests also need Debian's chromium.
NBX_WEB_PACKAGES=(emscripten)
NBX_WEB_TEST_PACKAGES=(chromium)

nbx_ensure_web() {
    local extra=()
    command -v node >/dev/null && command -v npm >/dev/null || extra=(nodejs npm)
    nbx_ensure_packages "${NBX_WEB_PACKAGES[@]}" "${extra[@]}" "$@"
}
