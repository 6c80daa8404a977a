#!/bin/sh
# Builds property lists made to take a reader's time or memory, for
# `pulvo-bench plist`:
#
#   make-hostile-plists.sh DIR
#
# XML:
# gt.plist              8,000,000 raw ">" in one string (legal XML)
# amp.plist             8,000,000 bytes of "&amp;" in one string
# cdata.plist           8,000,000 "&" in one character-data section
# attributes.plist      a 7 MB <plist> element made of 650,000 attributes
# honest.plist          an honest 7 MB array of 130,000 strings, for comparison
# Binary (written by Python's plistlib where it can write them):
# shared-3.bplist       [[[True] * 100] * 100] * 100: 358 bytes, a million values
#                       when every reference is copied
# shared-20.bplist      the same 20 levels deep: 2 KB, 100^20 values copied
# shared-data.bplist    one 4 MB data object named 1,000,000 times
# overlapping.bplist    8 MB of 65,534 arrays that overlap, each naming true 14 times
# references.bplist     one array of 8,000,000 references to one true
# deep.bplist           1,000,000 arrays nested in each other
# keys.bplist           an honest 8 MB dictionary of 190,000 keys
# honest.bplist         the array of honest.plist, in binary
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 DIR" >&2
    exit 2
fi
mkdir -p "$1"
cd "$1"

head='<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">'

{ printf '%s<string>' "$head"; head -c 8000000 /dev/zero | tr '\0' '>'; printf '</string></plist>\n'; } >gt.plist
{ printf '%s<string>' "$head"; yes '&amp;' | tr -d '\n' | head -c 8000000; printf '</string></plist>\n'; } >amp.plist
{ printf '%s<string><![CDATA[' "$head"; head -c 8000000 /dev/zero | tr '\0' '&'; printf ']]></string></plist>\n'; } >cdata.plist
awk 'BEGIN { printf "<?xml version=\"1.0\"?>\n<plist"; for (i = 0; i < 650000; i++) printf " a%d=\"\"", i; print "><true/></plist>" }' >attributes.plist
awk 'BEGIN { printf "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><array>\n"; for (i = 0; i < 130000; i++) printf "\t<string>com.example.vendor%06d.application</string>\n", i; print "</array></plist>" }' >honest.plist

python3 - <<'PYTHON'
import plistlib


def write(name, value):
    with open(name, "wb") as f:
        f.write(value)


def binary(objects, offsets, ref_size, root=0):
    """A binary list from the bytes of its objects (after the header) and where each starts."""
    table = 8 + len(objects)
    offset_size = (max(offsets).bit_length() + 7) // 8 or 1
    return (b"bplist00" + objects + b"".join(o.to_bytes(offset_size, "big") for o in offsets)
            + bytes(6) + bytes([offset_size, ref_size]) + len(offsets).to_bytes(8, "big")
            + root.to_bytes(8, "big") + table.to_bytes(8, "big"))


def array_marker(count):
    return bytes([0xAF, 0x12]) + count.to_bytes(4, "big")


x = [True] * 100
write("shared-3.bplist", plistlib.dumps([[x] * 100] * 100, fmt=plistlib.FMT_BINARY))
y = [True] * 100
for _ in range(19):
    y = [y] * 100
write("shared-20.bplist", plistlib.dumps(y, fmt=plistlib.FMT_BINARY))
write("shared-data.bplist", plistlib.dumps([b"x" * 4_000_000] * 1_000_000, fmt=plistlib.FMT_BINARY))

# Object 0: an array naming objects 1 to 65534; they start at each byte of a
# run of 0xAE (an array of 14 references of two bytes), whose references all
# name object 0xAEAE, made true.
count = 65534
objects = array_marker(count) + b"".join(i.to_bytes(2, "big") for i in range(1, count + 1))
run = 8 + len(objects)
objects += b"\xae" * (8_000_000 - 300_000 - len(objects))
offsets = [8] + [run + i for i in range(count)]
offsets[0xAEAE] = 8 + len(objects)
objects += b"\x09"
write("overlapping.bplist", binary(objects, offsets, 2))

count = 8_000_000
write("references.bplist", binary(array_marker(count) + b"\x01" * count + b"\x09", [8, 8 + 6 + count], 1))

levels = 1_000_000
objects = b"".join(b"\xa1" + (i + 1).to_bytes(3, "big") for i in range(levels - 1)) + b"\xa0"
write("deep.bplist", binary(objects, [8 + 4 * i for i in range(levels)], 3))

write("keys.bplist", plistlib.dumps({f"com.example.k{i:07d}": i for i in range(190_000)}, fmt=plistlib.FMT_BINARY))
write("honest.bplist", plistlib.dumps([f"com.example.vendor{i:06d}.application" for i in range(130_000)],
                                      fmt=plistlib.FMT_BINARY))
PYTHON
ls -l "$PWD"
