#!/bin/sh
# Builds a home folder with many installed applications and many Library
# entries named by bundle identifiers, for timing the probes that look
# applications up (leftovers, app-cache names).
#
#   make-apps-home.sh DIR [APPS] [REMOVED]
#
# DIR must not exist or be empty. APPS (default 300) bundles go to
# DIR/Applications, one vendor each, with an XML Info.plist; every tenth is a
# wrapped app (Info.plist at the root of Wrapper/<name>.app). Each installed
# app has a cache folder and a preferences file; REMOVED (default 100) more
# identifiers have a cache folder, an Application Support folder and a
# preferences file but no application.
set -eu

if [ $# -lt 1 ] || [ $# -gt 3 ]; then
    echo "usage: $0 DIR [APPS] [REMOVED]" >&2
    exit 2
fi

exec python3 - "$1" "${2:-300}" "${3:-100}" <<'PYTHON'
import os
import sys

root = os.path.abspath(sys.argv[1])
apps = int(sys.argv[2])
removed = int(sys.argv[3])
if os.path.exists(root) and os.listdir(root):
    sys.exit(f"{root} is not empty")

PLIST = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>{id}</string>
	<key>CFBundleName</key>
	<string>{name}</string>
	<key>CFBundleShortVersionString</key>
	<string>1.0</string>
</dict>
</plist>
"""


def write(path, text=""):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


library = os.path.join(root, "Library")
for i in range(apps):
    identifier = f"com.vendor{i}.app{i}"
    name = f"App {i}"
    if i % 10 == 9:
        info = os.path.join(root, "Applications", f"{name}.app", "Wrapper", f"{name}.app", "Info.plist")
    else:
        info = os.path.join(root, "Applications", f"Vendor {i}", f"{name}.app", "Contents", "Info.plist")
    write(info, PLIST.format(id=identifier, name=name))
    write(os.path.join(library, "Caches", identifier, "data"), "x")
    write(os.path.join(library, "Preferences", identifier + ".plist"), "x")
for j in range(removed):
    identifier = f"org.gone{j}.tool{j}"
    write(os.path.join(library, "Caches", identifier, "data"), "x")
    write(os.path.join(library, "Application Support", identifier, "state"), "x")
    write(os.path.join(library, "Preferences", identifier + ".plist"), "x")
print(f"{apps} applications, {removed} removed identifiers in {root}")
PYTHON
