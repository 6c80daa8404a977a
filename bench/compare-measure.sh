#!/bin/sh
# Times FS::measure (pulvo-bench measure) against GNU du and gdu over one folder
# with a warm cache, and checks that it counts the same bytes as
# `du -s -x --block-size=1`.
#
# usage: bench/compare-measure.sh [PATH]        (default /usr)
# environment: RUNS (default 5), BUILD_DIR (default <repo>/build-bench)
#
# Exits non-zero when the byte counts differ.
#
# One known difference is accounted for: a folder of another device met in the
# walk (a mount point) is counted as an entry (the status of what is mounted
# there), as the file-tree walk with FTS_XDEV reports it, while du -x leaves it
# out. Its allocation (0 for tmpfs, proc, sysfs and devtmpfs) is added to du's
# figure before comparing, and shown.
set -eu

target=${1:-/usr}
runs=${RUNS:-5}
. "$(dirname "$0")/bench-env.sh"
need hyperfine hyperfine
need gdu gdu
need jq jq
need du coreutils

if [ ! -d "$target" ]; then
    echo "not a folder: $target" >&2
    exit 2
fi

# Build if needed (a no-op when up to date).
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$log" 2>&1 || { cat "$log" >&2; exit 2; }
fi
if ! ninja -C "$build" pulvo-bench >"$log" 2>&1; then
    cat "$log" >&2
    exit 2
fi

real=$(realpath "$target")
quoted=$(printf "'%s'" "$(printf '%s' "$real" | sed "s/'/'\\\\''/g")")

# Warm the cache, then count.
du -s -x "$real" >/dev/null 2>&1 || true
ours=$("$bench" measure "$real" | jq -r '.bytes | floor')
theirs=$(du -s -x --block-size=1 "$real" 2>/dev/null | cut -f1)

# Mount points directly inside the walked device: counted by the walk, not by du -x.
device=$(stat -c %d "$real")
mounts=0
for point in $(awk -v root="$real" '
        function unescape(s) { gsub(/\\040/, " ", s); gsub(/\\011/, "\t", s); gsub(/\\012/, "\n", s); gsub(/\\134/, "\\", s); return s }
        { p = unescape($5); if (p != root && index(p, (root == "/" ? "/" : root "/")) == 1) print p }' /proc/self/mountinfo | sort -u | tr ' ' '\001'); do
    point=$(printf '%s' "$point" | tr '\001' ' ')
    [ -d "$point" ] || continue
    [ "$(stat -c %d "$(dirname "$point")")" = "$device" ] || continue
    [ "$(stat -c %d "$point")" != "$device" ] || continue
    blocks=$(stat -c %b "$point")
    if [ "$blocks" -ne 0 ]; then
        echo "mount point $point: $((blocks * 512)) bytes counted by the walk, not by du -x"
    fi
    mounts=$((mounts + blocks * 512))
done
expected=$((theirs + mounts))

echo "processors: $(nproc)"
echo "bytes: pulvo-bench $ours, du -s -x --block-size=1 $theirs (+ mount points $mounts)"

json=$(mktemp)
trap 'rm -f "$log" "$json"' EXIT
hyperfine --warmup 2 --runs "$runs" -N --style basic --export-json "$json" \
    "$bench measure $quoted" "du -s -x $quoted" "gdu -n -p -x $quoted" >&2

jq -r '.results[] | "\(.command): median \(.median * 1000 | . * 10 | round / 10) ms (min \(.min * 1000 | . * 10 | round / 10), max \(.max * 1000 | . * 10 | round / 10))"' "$json"
jq -r '(.results[0].median / .results[1].median) as $r | "pulvo-bench / du (medians): \($r * 1000 | round / 1000)"' "$json"

if [ "$ours" != "$expected" ]; then
    echo "MISMATCH: pulvo-bench counts $ours bytes, du -x counts $expected" >&2
    exit 1
fi
echo "byte counts agree"
