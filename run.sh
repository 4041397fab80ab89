#!/usr/bin/env bash
# ./run.sh [--system-python] [PROGRAM [ARGS...]]: build, stage and run a
# deliverable from the staged installation. Without a program it runs the
# main job. --system-python runs it on Debian's Python (pyenv out of
# effect); "./run.sh opencv" runs the script lab on the OpenCV example so.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
STAGE="$ROOT/build/stage"
EXAMPLE="$STAGE/Examples/Quillbay/find_objects/find_objects.py"
OPENCV_EXAMPLE="$STAGE/Examples/Quillbay/measure_objects/measure_objects.py"

asked="./run.sh${*:+ $*}"
launcher=()
if [[ "${1:-}" == --system-python ]]; then
  launcher=("$ROOT/scripts/system-python.sh")
  shift
fi
if (($# == 0)); then
  # The main job: the script lab on the bundled example workspace.
  set -- Quillbay "$EXAMPLE"
elif (($# == 1)) && [[ "$1" == opencv ]]; then
  launcher=("$ROOT/scripts/system-python.sh")
  set -- Quillbay "$OPENCV_EXAMPLE"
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
exec "${launcher[@]}" "$exe" "$@"
