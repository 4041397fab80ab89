#!/usr/bin/env bash
# ./run.sh [PROGRAM [ARGS...]]: build, stage and run a deliverable from the
# staged installation. Without a program it runs the main job.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
STAGE="$ROOT/build/stage"
"$ROOT/scripts/build.sh"

export ZRB="${ZRB:-$STAGE}"
export ZRBDATA="${ZRBDATA:-$STAGE/data}"
export TMP="${TMP:-${TMPDIR:-/tmp}}"

if (($# == 0)); then
  set -- signetactl
fi
program="$1"
shift
exe="$STAGE/Applications/$program"
if [[ ! -x "$exe" ]]; then
  echo "run.sh: no program '$program' in $STAGE/Applications; there are:" >&2
  find "$STAGE/Applications" -maxdepth 1 -type f -executable ! -name '*.so*' -printf '  %f\n' >&2
  exit 2
fi
exec "$exe" "$@"
