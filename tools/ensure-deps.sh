#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those missing. Sourced or run by ./play and
# ./run-tests; the one list of what the game builds against.
set -euo pipefail

PLOVENDA_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    clang libclang-rt-14-dev
    libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libfontconfig-dev
    nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
    fonts-noto-core fonts-noto-cjk fonts-noto-ui-core
    xvfb  # an X server of its own for the tests' window run and the windowed benchmark
)

missing=()
for p in "${PLOVENDA_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if ! command -v apt-get >/dev/null 2>&1; then
    echo "ensure-deps: missing packages (${missing[*]}) and no apt-get here; install them by hand." >&2
    exit 1
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo=(sudo)
    else
        echo "ensure-deps: need root (or sudo) to install: ${missing[*]}" >&2
        exit 1
    fi
fi

echo "ensure-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q </dev/null
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
