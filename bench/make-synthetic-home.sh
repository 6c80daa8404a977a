#!/bin/sh
# Builds a synthetic developer home folder for the scan benchmarks.
#
#   make-synthetic-home.sh DIR [FILES]
#
# DIR must not exist or be empty. FILES (default 330000) is the approximate
# number of small files; the tree is the same for the same FILES on every run
# (names, sizes and contents come from a seeded generator; only modification
# times follow the clock, so that "old" downloads stay old). A few large files
# of real data (about 300 MB in all) are added whatever FILES is.
set -eu

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 DIR [FILES]" >&2
    exit 2
fi

exec python3 - "$1" "${2:-330000}" <<'PYTHON'
import os
import random
import sys
import time

root = os.path.abspath(sys.argv[1])
budget = int(sys.argv[2])
if budget < 1000:
    sys.exit("FILES must be at least 1000")
if os.path.exists(root) and os.listdir(root):
    sys.exit(f"{root} is not empty")
os.makedirs(root, exist_ok=True)

rng = random.Random(20261216)
# One buffer of pseudo-random bytes; files are slices of it (real data, never sparse).
noise = bytes(rng.getrandbits(8) for _ in range(1 << 16))
now = time.time()
DAY = 86400
made = 0
made_dirs = set()


def mkdirs(path):
    if path not in made_dirs:
        os.makedirs(path, exist_ok=True)
        made_dirs.add(path)


def small_size():
    # Mostly small files, a few of tens of kilobytes.
    r = rng.random()
    if r < 0.65:
        return rng.randint(0, 2048)
    if r < 0.95:
        return rng.randint(2048, 8192)
    return rng.randint(8192, 32768)


def write(path, size=None, mtime=None):
    global made
    if size is None:
        size = small_size()
    mkdirs(os.path.dirname(path))
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        offset = rng.randrange(len(noise))
        left = size
        while left > 0:
            chunk = noise[offset:offset + left] or noise[:left]
            os.write(fd, chunk)
            left -= len(chunk)
            offset = 0
    finally:
        os.close(fd)
    if mtime is not None:
        os.utime(path, (mtime, mtime))
    made += 1


def write_large(path, size, mtime=None):
    mkdirs(os.path.dirname(path))
    block = noise * 16  # 1 MiB
    with open(path, "wb") as f:
        left = size
        while left > 0:
            n = min(left, len(block))
            f.write(block[:n])
            left -= n
    if mtime is not None:
        os.utime(path, (mtime, mtime))


def hexname(n=38):
    return "".join(rng.choice("0123456789abcdef") for _ in range(n))


def word():
    return rng.choice(["core", "utils", "react", "lodash", "axios", "chalk", "debug", "types", "babel", "eslint",
                       "webpack", "jest", "rollup", "vite", "zod", "yaml", "semver", "glob", "minimatch", "tslib",
                       "express", "kotlin", "okhttp", "serde", "tokio", "rand", "regex", "clap", "numpy", "torch"])


def fill_tree(base, count, depth=3, exts=(".js", ".json", ".md", ".ts", ".map")):
    """Spreads count files over a tree of about count / 8 folders under base, at most depth deep."""
    folders = [base]
    parents = [(base, 0)]
    for k in range(max(1, count // 8) - 1):
        parent, level = rng.choice(parents)
        folder = os.path.join(parent, f"{word()}{k}")
        folders.append(folder)
        if level + 1 < depth:
            parents.append((folder, level + 1))
    for i in range(count):
        write(os.path.join(rng.choice(folders), f"f{i}{rng.choice(exts)}"))


def node_modules(base, count):
    left = count
    while left > 0:
        pkg = f"{word()}-{rng.randrange(10000)}"
        n = min(left, rng.randint(5, 60))
        write(os.path.join(base, pkg, "package.json"))
        fill_tree(os.path.join(base, pkg, "lib"), n - 1, depth=2)
        left -= n
        # Nested dependencies now and then.
        if left > 40 and rng.random() < 0.15:
            inner = rng.randint(10, 40)
            node_modules(os.path.join(base, pkg, "node_modules"), inner)
            left -= inner


def git_objects(base, count):
    for name in ("HEAD", "config", "description", "index"):
        write(os.path.join(base, name))
    for _ in range(count):
        h = hexname(40)
        write(os.path.join(base, "objects", h[:2], h[2:]))


def project(base, kind, files):
    """One project of the given kind with about `files` files."""
    src = max(10, files // 6)
    git = max(10, files // 8)
    deps = max(0, files - src - git)
    write(os.path.join(base, "README.md"))
    fill_tree(os.path.join(base, "src"), src, depth=3, exts=(".ts", ".tsx", ".kt", ".rs", ".py", ".swift"))
    git_objects(os.path.join(base, ".git"), git)
    if kind == "node":
        write(os.path.join(base, "package.json"))
        node_modules(os.path.join(base, "node_modules"), deps)
        if rng.random() < 0.4:
            fill_tree(os.path.join(base, ".next", "cache"), max(5, deps // 10))
    elif kind == "gradle":
        write(os.path.join(base, "settings.gradle.kts"))
        write(os.path.join(base, "gradlew"))
        write(os.path.join(base, "app", "build.gradle.kts"))
        fill_tree(os.path.join(base, "app", "build", "intermediates"), deps * 2 // 3, exts=(".class", ".dex", ".bin"))
        fill_tree(os.path.join(base, ".gradle", "8.5"), deps // 3, exts=(".bin", ".lock"))
    elif kind == "rust":
        write(os.path.join(base, "Cargo.toml"))
        fill_tree(os.path.join(base, "target", "debug"), deps, exts=(".rlib", ".d", ".o", ".rmeta"))
    elif kind == "python":
        write(os.path.join(base, "requirements.txt"))
        write(os.path.join(base, ".venv", "pyvenv.cfg"))
        fill_tree(os.path.join(base, ".venv", "lib", "python3.11", "site-packages"), deps, exts=(".py", ".pyc", ".so"))
    elif kind == "mobile":
        write(os.path.join(base, "package.json"))
        write(os.path.join(base, "ios", "Podfile"))
        node_modules(os.path.join(base, "node_modules"), deps // 2)
        fill_tree(os.path.join(base, "ios", "Pods"), deps // 4, exts=(".h", ".m", ".swift"))
        fill_tree(os.path.join(base, "android", "build"), deps - deps // 2 - deps // 4, exts=(".class", ".dex"))


def spread(total, weights):
    s = sum(weights)
    return [total * w // s for w in weights]


# Shares of the small-file budget.
projects_n, tools_n, apps_n, docs_n, misc_n = spread(budget, [62, 16, 8, 10, 4])

# --- Projects under Developer/ and Projects/ ---------------------------------
kinds = ["node", "node", "node", "gradle", "rust", "python", "mobile"]
left = projects_n
i = 0
while left > 0:
    parent = "Developer" if i % 3 else "Projects"
    group = f"group{i % 5}" if i % 2 else ""
    n = min(left, rng.randint(600, 3500))
    project(os.path.join(root, parent, group, f"proj-{i:03d}"), kinds[i % len(kinds)], n)
    left -= n
    i += 1
# A Carthage checkout and an Xcode DerivedData folder.
fill_tree(os.path.join(root, "Developer", "ios-app", "Carthage", "Build"), 200)
fill_tree(os.path.join(root, "Developer", "ios-app", "DerivedData"), 200)

# --- Tool caches ---------------------------------------------------------------
tool_shares = spread(tools_n, [30, 20, 15, 10, 10, 8, 7])
for h_i in range(tool_shares[0]):
    h = hexname(40)
    write(os.path.join(root, ".npm", "_cacache", "content-v2", "sha512", h[:2], h[2:4], h[4:]))
fill_tree(os.path.join(root, ".gradle", "caches", "modules-2", "files-2.1"), tool_shares[1], exts=(".jar", ".pom"))
fill_tree(os.path.join(root, ".cargo", "registry", "src"), tool_shares[2], exts=(".rs", ".toml"))
fill_tree(os.path.join(root, ".cache", "pip", "http"), tool_shares[3], exts=("",))
fill_tree(os.path.join(root, ".cache", "uv", "archive-v0"), tool_shares[4], exts=(".py", ".dist-info"))
fill_tree(os.path.join(root, ".m2", "repository"), tool_shares[5], exts=(".jar", ".pom"))
fill_tree(os.path.join(root, "go", "pkg", "mod"), tool_shares[6], exts=(".go", ".mod"))

# --- App caches under Library/Caches ----------------------------------------------
apps = ["com.spotify.client", "Google", "com.microsoft.VSCode.ShipIt", "Firefox", "JetBrains", "com.apple.Safari",
        "CloudKit", "Homebrew", "ms-playwright", "com.tinyspeck.slackmacgap", "Yarn", "org.mozilla.thunderbird"]
for app, n in zip(apps, spread(apps_n, [10, 20, 5, 15, 12, 8, 3, 8, 6, 6, 4, 3])):
    fill_tree(os.path.join(root, "Library", "Caches", app), n, exts=(".cache", ".db", ""))
fill_tree(os.path.join(root, "Library", "Application Support", "Code"), 300)

# --- Ollama model store -------------------------------------------------------------
store = os.path.join(root, ".ollama", "models")
for model, tag, size in (("llama3", "8b", 40 << 20), ("qwen2", "1.5b", 20 << 20), ("nomic-embed-text", "latest", 10 << 20)):
    digest = hexname(64)
    write_large(os.path.join(store, "blobs", f"sha256-{digest}"), size)
    config = hexname(64)
    write(os.path.join(store, "blobs", f"sha256-{config}"), 512)
    manifest = ('{"schemaVersion":2,"config":{"digest":"sha256:%s","size":512},'
                '"layers":[{"mediaType":"application/vnd.ollama.image.model","digest":"sha256:%s","size":%d}]}'
                % (config, digest, size))
    path = os.path.join(store, "manifests", "registry.ollama.ai", "library", model, tag)
    mkdirs(os.path.dirname(path))
    with open(path, "w") as f:
        f.write(manifest)

# --- Documents, Desktop and other user folders ------------------------------------------
d_shares = spread(docs_n, [50, 20, 15, 15])
fill_tree(os.path.join(root, "Documents"), d_shares[0], depth=4, exts=(".pdf", ".docx", ".txt", ".png", ".key"))
fill_tree(os.path.join(root, "Desktop"), d_shares[1], depth=2, exts=(".png", ".txt"))
fill_tree(os.path.join(root, "Pictures", "Exports"), d_shares[2], depth=2, exts=(".jpg", ".heic"))
fill_tree(os.path.join(root, "Documents", "Notes.rtfd"), 40, depth=1, exts=(".rtf", ".png"))
fill_tree(os.path.join(root, "Music", "Library"), d_shares[3], depth=3, exts=(".m4a", ".mp3"))
fill_tree(os.path.join(root, ".config"), misc_n // 2, depth=3, exts=(".json", ".toml", ""))
fill_tree(os.path.join(root, ".local", "share"), misc_n - misc_n // 2, depth=3)

# --- Downloads: old and new entries ---------------------------------------------------
downloads = os.path.join(root, "Downloads")
for k in range(60):
    old = k % 2 == 0
    age = (120 + k) if old else (k % 30)
    ext = rng.choice([".zip", ".dmg", ".pdf", ".pkg", ".png"])
    write(os.path.join(downloads, f"download-{k:02d}{ext}"), rng.randint(1000, 300000), now - age * DAY)
for k in range(4):
    folder = os.path.join(downloads, f"unpacked-{k}")
    fill_tree(folder, 30, depth=1)
    os.utime(folder, (now - (200 if k % 2 == 0 else 3) * DAY,) * 2)

# --- A few large files of real data -----------------------------------------------------
write_large(os.path.join(root, "Movies", "holiday.mov"), 120 << 20, now - 400 * DAY)
write_large(os.path.join(root, "Documents", "Archive", "backup-2025.zip"), 60 << 20, now - 300 * DAY)
write_large(os.path.join(downloads, "installer-old.dmg"), 25 << 20, now - 150 * DAY)
write_large(os.path.join(root, "Developer", "proj-001", "assets", "dataset.bin"), 20 << 20)

print(f"{root}: {made} small files, {len(made_dirs)} folders made")
PYTHON
