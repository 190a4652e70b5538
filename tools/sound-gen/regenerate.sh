#!/usr/bin/env bash
# Rebuilds the sound generator and remakes every file in assets/sounds. Run from anywhere.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
if ! command -v lame >/dev/null 2>&1; then
    echo "regenerate: lame is needed (Debian: apt-get install -y lame)" >&2
    exit 1
fi
bin="$(mktemp -d)/sound-gen"
g++ -std=c++20 -O2 tools/sound-gen/main.cpp -o "$bin"
"$bin" --out assets/sounds "$@"
rm -rf "$(dirname "$bin")"
