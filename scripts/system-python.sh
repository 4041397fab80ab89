#!/usr/bin/env bash
# scripts/system-python.sh COMMAND [ARGS...]: runs COMMAND with Debian's own
# Python (/usr/bin/python, which sees python3-numpy and python3-opencv) as
# the Python that ZRPyScript finds: pyenv out of effect (PYENV_ROOT and
# PYENV_VERSION unset, pyenv's shims and folders off PATH), no virtual
# environment, and /usr/bin ahead of any other `python`.
set -euo pipefail

if [[ ! -x /usr/bin/python ]]; then
  echo "system-python: /usr/bin/python is missing: install python-is-python3" >&2
  exit 1
fi
if (($# == 0)); then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

# Folders whose `python` is not Debian's: pyenv's root (shims, plugins,
# versions) and an activated virtual environment.
others=()
root="${PYENV_ROOT:-}"
if [[ -z "$root" ]] && command -v pyenv >/dev/null; then
  root="$(pyenv root 2>/dev/null || true)"
fi
[[ -n "$root" ]] && others+=("${root%/}")
[[ -n "${VIRTUAL_ENV:-}" ]] && others+=("${VIRTUAL_ENV%/}")

kept=()
IFS=: read -r -a entries <<<"${PATH:-}"
for entry in "${entries[@]}"; do
  for other in "${others[@]}"; do
    if [[ "$entry" == "$other" || "$entry" == "$other"/* ]]; then
      continue 2
    fi
  done
  kept+=("$entry")
done
PATH="$(
  IFS=:
  echo "${kept[*]}"
)"
# Another `python` ahead of Debian's (one in /usr/local/bin, say) would
# still win.
case "$(command -v python || true)" in
  /usr/bin/python | /bin/python) ;;
  *) PATH="/usr/bin${PATH:+:$PATH}" ;;
esac
export PATH
unset PYENV_ROOT PYENV_VERSION VIRTUAL_ENV
exec "$@"
