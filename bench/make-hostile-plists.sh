#!/bin/sh
# Builds property lists made to take a reader's time or memory, for
# `pulvo-bench plist`:
#
#   make-hostile-plists.sh DIR
#
# gt.plist          8,000,000 raw ">" in one string (legal XML)
# amp.plist         8,000,000 bytes of "&amp;" in one string
# cdata.plist       8,000,000 "&" in one character-data section
# attributes.plist  a 7 MB <plist> element made of 650,000 attributes
# honest.plist      an honest 7 MB array of 130,000 strings, for comparison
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
ls -l "$PWD"
