# Sourced by the comparison scripts: where the repository and the Release
# build of pulvo-bench are, the tools they need, and building pulvo-bench.
# environment: BUILD_DIR (default <repo>/build-bench)

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${BUILD_DIR:-$repo/build-bench}
bench=$build/bench/pulvo-bench

# need COMMAND DEBIAN-PACKAGE: installs the package when running as root.
need() {
    command -v "$1" >/dev/null 2>&1 && return 0
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "installing $2" >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y "$2" >/dev/null
    fi
    command -v "$1" >/dev/null 2>&1 || { echo "missing $1 (Debian package $2)" >&2; exit 2; }
}

# Builds pulvo-bench when needed (a no-op when up to date); on failure shows
# the build's output and exits.
build_bench() {
    build_log=$(mktemp)
    if [ ! -f "$build/build.ninja" ]; then
        cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$build_log" 2>&1 \
            || { cat "$build_log" >&2; rm -f "$build_log"; exit 2; }
    fi
    ninja -C "$build" pulvo-bench >"$build_log" 2>&1 || { cat "$build_log" >&2; rm -f "$build_log"; exit 2; }
    rm -f "$build_log"
}
