#!/usr/bin/env bash
# Builds Pulvo and starts it (run), runs the whole test suite (test; further
# arguments go to ctest), or only installs what the build needs (deps).
# Installs the Debian packages the build needs when they are missing.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${PULVO_BUILD_DIR:-$here/build}"

packages=(
  cmake ninja-build pkg-config g++ ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6
  qt6-translations-l10n
  libgtest-dev libgmock-dev
  breeze-icon-theme dbus xvfb xauth
  trash-cli libglib2.0-bin gvfs exfatprogs exfat-fuse
  btrfs-progs
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

configure_and_build() {
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$build"
}

case "${1:-}" in
  deps)
    install_missing
    ;;
  run)
    install_missing
    configure_and_build
    exec "$build/src/pulvo"
    ;;
  test)
    install_missing
    configure_and_build
    cd "$build"
    exec ctest --output-on-failure -j "$(nproc)" "${@:2}"
    ;;
  *)
    echo "usage: $0 run | test [CTEST OPTION]... | deps" >&2
    exit 2
    ;;
esac
