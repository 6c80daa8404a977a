#!/bin/sh
# Builds a small home folder for pictures of the disk map: folders, bundles
# and files of every colour group, a long name, and enough small files for the
# "others" tile (about 150 entries, some 120 MB of real data).
#
#   make-map-fixture.sh DIR
set -eu
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
exec python3 - "$1" <<'PYTHON'
import os
import sys

root = os.path.abspath(sys.argv[1])
if os.path.exists(root) and os.listdir(root):
    sys.exit(f"{root} is not empty")
os.makedirs(root, exist_ok=True)
block = bytes(range(256)) * 4096  # 1 MiB of data


def write(relative, size):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        left = size
        while left > 0:
            f.write(block[: min(left, len(block))])
            left -= len(block)


KB, MB = 1000, 1000 * 1000
entries = [
    ("Projects/pulvo/build/objects.bin", 22 * MB), ("Projects/site/node_modules/pkg.bin", 9 * MB),
    ("Library/Caches/browser.bin", 14 * MB), ("Documents/taxes.pdf", 3 * MB), ("Documents/letters/a.txt", 40 * KB),
    ("Downloads/installer.bin", 7 * MB), ("Pictures/holiday/img1.jpg", 5 * MB), ("Music/album/track.flac", 4 * MB),
    (".cache/thumbnails/t.bin", 6 * MB), (".local/share/data.bin", 2 * MB), ("Desktop/todo.txt", 2 * KB),
    ("go/pkg/mod.bin", 3 * MB), (".npm/_cacache/index.bin", 1500 * KB), (".cargo/registry/crates.bin", 2500 * KB),
    ("Conference recording.mov", 12 * MB), ("trailer.mp4", 4 * MB), ("lecture.mkv", 2 * MB),
    ("IMG_2041.JPG", 1800 * KB), ("screenshot.png", 700 * KB), ("scan.heic", 400 * KB),
    ("backup-2024.zip", 8 * MB), ("sources.tar.gz", 1200 * KB), ("Ubuntu.iso", 10 * MB), ("Old Mac.dmg", 6 * MB),
    ("vm.qcow2", 3 * MB), ("Thing.app/Contents/MacOS/Thing", 5 * MB), ("Disk.sparsebundle/bands/0", 2 * MB),
    ("Slides.key/Data/image.bin", 1500 * KB), ("notes.pdf", 900 * KB), ("budget.xlsx", 300 * KB),
    ("song.mp3", 600 * KB), ("voice.m4a", 250 * KB), ("README", 80 * KB), (".bashrc", 4 * KB),
    ("A document whose name is far too long to fit on its tile in one line.pdf", 2 * MB),
    ("old.backup/data.bin", 1 * MB),
]
for relative, size in entries:
    write(relative, size)
for i in range(1, 121):
    write(f"note-{i:03}.txt", (i % 7 + 1) * 4 * KB)
print(f"{root}: {len(os.listdir(root))} entries")
PYTHON
