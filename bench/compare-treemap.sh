#!/bin/sh
# Compares the disk map's treemap layout (pulvo-bench squarify) with
# d3-hierarchy's treemapSquarify at ratio 1, run by Node.js, over random value
# lists of 1 to 121 values in random rectangles.
#
# usage: bench/compare-treemap.sh [CASES] [SEED]     (default 5000 cases, seed 1)
# environment: BUILD_DIR (default <repo>/build)
#
# d3-hierarchy is installed with npm into bench/out/treemap (not in the
# repository) at the version pinned by bench/treemap/package-lock.json.
# Exits non-zero when any case differs; each difference is printed with its
# input, and the row differences are also written to bench/out/treemap/row-differences.jsonl.
set -eu

cases=${1:-5000}
seed=${2:-1}
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${BUILD_DIR:-$repo/build}
work=$here/out/treemap

command -v node >/dev/null 2>&1 || { echo "missing node (Debian package nodejs)" >&2; exit 2; }
command -v npm >/dev/null 2>&1 || { echo "missing npm (Debian package npm)" >&2; exit 2; }

mkdir -p "$work"
cp "$here/treemap/package.json" "$here/treemap/package-lock.json" "$here/treemap/compare.mjs" "$work/"
if [ ! -d "$work/node_modules/d3-hierarchy" ]; then
    (cd "$work" && npm ci --no-audit --no-fund --silent)
fi

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$repo" -B "$build" -G Ninja >/dev/null
fi
ninja -C "$build" pulvo-bench >/dev/null

echo "d3-hierarchy $(cd "$work" && node -p 'require("./node_modules/d3-hierarchy/package.json").version'), $cases cases, seed $seed"
"$build/bench/pulvo-bench" squarify --cases "$cases" --seed "$seed" | (cd "$work" && node compare.mjs "$work/row-differences.jsonl")
