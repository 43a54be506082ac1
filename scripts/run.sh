#!/usr/bin/env bash
# Sets up, builds the default preset and runs the program on the sample world.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build build/default -j"$(nproc)"

program=(build/default/shell/wayfind --locations data/Locations.csv)
exec "${program[@]}" "$@"
