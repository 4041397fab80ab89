#!/usr/bin/env bash
# ./run.sh [PROGRAM [ARGS...]]: build, stage and run a deliverable from the
# staged installation. Without a program it runs the main job.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
STAGE="$ROOT/build/stage"
EXAMPLE="$STAGE/Examples/Quillbay/find_objects/find_objects.py"

# The main job: the script lab on the bundled example workspace.
asked="./run.sh${*:+ $*}"
if (($# == 0)); then
  set -- Quillbay "$EXAMPLE"
fi
# The script lab needs a display; say so before a long build.
if [[ "$1" == Quillbay ]] && [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]]; then
  echo "run.sh: $1 needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
  echo "run.sh: to run it headless under a virtual X server: xvfb-run -a $asked" >&2
  exit 1
fi
"$ROOT/scripts/build.sh"

export ZRB="${ZRB:-$STAGE}"
export ZRBDATA="${ZRBDATA:-$STAGE/data}"
export TMP="${TMP:-${TMPDIR:-/tmp}}"

program="$1"
shift
exe="$STAGE/Applications/$program"
if [[ ! -x "$exe" ]]; then
  echo "run.sh: no program '$program' in $STAGE/Applications; there are:" >&2
  find "$STAGE/Applications" -maxdepth 1 -type f -executable ! -name '*.so*' -printf '  %f\n' >&2
  exit 2
fi
exec "$exe" "$@"
