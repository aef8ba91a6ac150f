#!/usr/bin/env bash
# Sets up, builds and runs the editor on a documentation folder (the bundled sample
# folder when none is given).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/install-deps"
"$root/scripts/install-engines"
"$root/scripts/build"
build="${TARVEL_BUILD_DIR:-$root/build}"
folder="${1:-$root/sample}"
if [ -x "$build/src/Tarvel/tarvel" ]; then
  exec "$build/src/Tarvel/tarvel" "$folder"
fi
echo "The tarvel program was not built; see the build output above." >&2
exit 1
