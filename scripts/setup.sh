# Sourced by run.sh and test.sh: makes sure the Debian packages the build needs are
# installed, and configures a build folder with the options a script asks for.
#   nbx_ensure_packages PKG...   install what is missing (as root), or name it and fail
#   nbx_configure DIR [CMAKE-ARGS...]

NBX_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
              qt6-base-dev libgl-dev qt6-svg-dev libgraphviz-dev clang libclang-rt-14-dev valgrind ccache)
# Needed by the tests only: Graphviz draws nbxgram's DOT output; Xvfb is the real X
# server the workbench's screenshot and monkey tests run under; Neovim is the real
# editor whose built-in client drives the language server nbx lsp; man renders the
# man pages, bash-completion runs the completions, and shared-mime-info, GLib's gio,
# xdg-utils and File::MimeInfo resolve the MIME type of program files as desktops do;
# lintian checks the .deb.
NBX_TEST_PACKAGES=(graphviz xvfb xauth neovim man-db groff-base bash-completion
                   shared-mime-info libglib2.0-bin xdg-utils libfile-mimeinfo-perl lintian)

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

# CMake is run on every call, not only when DIR is new: a cached option (say the
# default NBX_WERROR=OFF stored by an earlier ./run.sh) would otherwise silently win
# over the one asked for now. With nothing changed this takes a second, and Ninja
# rebuilds only what the new options touch. The generator is named only for a new folder, so a folder
# made with another generator is reused instead of refused. CMake cannot switch the
# compiler of a configured folder, so asking for another one starts the folder afresh.
nbx_configure() {
    local dir=$1; shift
    local arg wanted="" cached
    for arg in "$@"; do
        case $arg in -DCMAKE_CXX_COMPILER=*) wanted=$(command -v "${arg#*=}" || echo "${arg#*=}") ;; esac
    done
    if [ -n "$wanted" ] && [ -f "$dir/CMakeCache.txt" ]; then
        cached=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$dir/CMakeCache.txt")
        [ "$cached" = "$wanted" ] || rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    fi
    local generator=()
    [ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
    # ccache keeps what a build compiled, so that a fresh clone or a second build
    # folder recompiles only what changed; paths count from the checkout, so clones
    # in other folders share it.
    local launcher=()
    if command -v ccache >/dev/null && [ -n "${HOME:-}" ]; then
        export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    local log
    log=$(cmake -S . -B "$dir" "${generator[@]}" "${launcher[@]}" "$@" 2>&1) || {
        echo "$log" >&2
        echo "error: configuring $dir failed" >&2
        return 1
    }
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
