#!/bin/sh
# Times the disk map's measuring of one folder (pulvo-bench map) against
# `gdu -n -p -x`, which also walks the whole tree, with a warm cache, and checks
# that the map's entries add up to what `du -s -x --block-size=1` counts.
#
# usage: bench/compare-map.sh [FOLDER]     (default: $HOME)
# environment: RUNS (default 10), BUILD_DIR (default <repo>/build-bench)
#
# The map shows the folder's entries, not the folder itself: the folder's own
# allocation is taken from du's figure before comparing. Each entry is measured
# on its own, so a file hard-linked from two entries would count twice (there
# are none in the synthetic home of make-synthetic-home.sh).
set -eu

target=${1:-$HOME}
runs=${RUNS:-10}
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${BUILD_DIR:-$repo/build-bench}
bench=$build/bench/pulvo-bench

need() {
    command -v "$1" >/dev/null 2>&1 && return 0
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "installing $2" >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y "$2" >/dev/null
    fi
    command -v "$1" >/dev/null 2>&1 || { echo "missing $1 (Debian package $2)" >&2; exit 2; }
}
need hyperfine hyperfine
need gdu gdu
need jq jq
need du coreutils

[ -d "$target" ] || { echo "not a folder: $target" >&2; exit 2; }

log=$(mktemp)
json=$(mktemp)
trap 'rm -f "$log" "$json"' EXIT
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$log" 2>&1 || { cat "$log" >&2; exit 2; }
fi
ninja -C "$build" pulvo-bench >"$log" 2>&1 || { cat "$log" >&2; exit 2; }

real=$(realpath "$target")
quoted=$(printf "'%s'" "$(printf '%s' "$real" | sed "s/'/'\\\\''/g")")

du -s -x "$real" >/dev/null 2>&1 || true
summary=$("$bench" map "$real" | tail -n 1)
ours=$(printf '%s' "$summary" | jq -r '.summary.bytes | floor')
entries=$(printf '%s' "$summary" | jq -r '.summary.entries')
theirs=$(du -s -x --block-size=1 "$real" 2>/dev/null | cut -f1)
own=$(( $(stat -c %b "$real") * 512 ))
expected=$((theirs - own))

echo "processors: $(nproc)"
echo "entries: $entries; bytes: pulvo-bench map $ours, du -s -x --block-size=1 $theirs (minus the folder's own $own)"

hyperfine --warmup 2 --runs "$runs" -N --style basic --export-json "$json" \
    "$bench map $quoted" "gdu -n -p -x $quoted" >&2

jq -r '.results[] | "\(.command): median \(.median * 1000 | . * 10 | round / 10) ms (min \(.min * 1000 | . * 10 | round / 10), max \(.max * 1000 | . * 10 | round / 10))"' "$json"
jq -r '(.results[0].median / .results[1].median) as $r | "pulvo-bench map / gdu (medians): \($r * 1000 | round / 1000)"' "$json"

if [ "$ours" != "$expected" ]; then
    echo "MISMATCH: the map counts $ours bytes, du -x $expected" >&2
    exit 1
fi
echo "byte counts agree"
