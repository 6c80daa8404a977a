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
# are none in the synthetic home of make-synthetic-home.sh). An entry that is a
# mount point counts the volume mounted there, as du -s -x on it does, while du
# -x on the folder leaves it out: its du figure is added before comparing. The
# kernel's own file systems (proc, sysfs, devtmpfs, ...) count in neither.
set -eu

target=${1:-$HOME}
runs=${RUNS:-10}
. "$(dirname "$0")/bench-env.sh"
need hyperfine hyperfine
need gdu gdu
need jq jq
need du coreutils

[ -d "$target" ] || { echo "not a folder: $target" >&2; exit 2; }

build_bench
json=$(mktemp)
trap 'rm -f "$json"' EXIT

real=$(realpath "$target")
quoted=$(printf "'%s'" "$(printf '%s' "$real" | sed "s/'/'\\\\''/g")")

du -s -x "$real" >/dev/null 2>&1 || true
summary=$("$bench" map "$real" | tail -n 1)
ours=$(printf '%s' "$summary" | jq -r '.summary.bytes | floor')
entries=$(printf '%s' "$summary" | jq -r '.summary.entries')
theirs=$(du -s -x --block-size=1 "$real" 2>/dev/null | cut -f1)
own=$(( $(stat -c %b "$real") * 512 ))
device=$(stat -c %d "$real")
volumes=0
for entry in "$real"/* "$real"/.[!.]* "$real"/..?*; do
    [ -d "$entry" ] && [ ! -L "$entry" ] || continue
    [ "$(stat -c %d "$entry")" != "$device" ] || continue
    case "$(findmnt -n -o FSTYPE -M "$entry" 2>/dev/null)" in
        proc|sysfs|devtmpfs|devpts|cgroup|cgroup2|debugfs|tracefs|securityfs|pstore|bpf|configfs|fusectl|mqueue|\
        hugetlbfs|autofs|binfmt_misc|efivarfs|selinuxfs|smackfs|nsfs|rpc_pipefs|resctrl|nfsd|binder) continue ;;
    esac
    size=$(du -s -x --block-size=1 "$entry" 2>/dev/null | cut -f1)
    echo "mounted volume $entry: $size bytes, counted by the map, not by du -x on the folder"
    volumes=$((volumes + size))
done
expected=$((theirs - own + volumes))

echo "processors: $(nproc)"
echo "entries: $entries; bytes: pulvo-bench map $ours, du -s -x --block-size=1 $theirs (minus the folder's own $own)"
[ "$volumes" -eq 0 ] || echo "plus mounted volumes: $volumes"

hyperfine --warmup 2 --runs "$runs" -N --style basic --export-json "$json" \
    "$bench map $quoted" "gdu -n -p -x $quoted" >&2

jq -r '.results[] | "\(.command): median \(.median * 1000 | . * 10 | round / 10) ms (min \(.min * 1000 | . * 10 | round / 10), max \(.max * 1000 | . * 10 | round / 10))"' "$json"
jq -r '(.results[0].median / .results[1].median) as $r | "pulvo-bench map / gdu (medians): \($r * 1000 | round / 1000)"' "$json"

if [ "$ours" != "$expected" ]; then
    echo "MISMATCH: the map counts $ours bytes, du -x $expected" >&2
    exit 1
fi
echo "byte counts agree"
