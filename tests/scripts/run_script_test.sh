#!/usr/bin/env bash
# scripts/run from a folder outside the checkout: the program runs there, so
# the unit's storage and the relative paths given to it land in that folder,
# and the checkout is left as it was.
#   run_script_test.sh REPO BUILD_DIR
set -euo pipefail
repo="$1"
export PCSIM_BUILD_DIR="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "run_script_test: $*" >&2; exit 1; }

before="$(git -C "$repo" status --porcelain --ignored=no 2>/dev/null || true)"
cd "$work"
"$repo/scripts/run" --headless --run-ms 100 --screenshot shot.png >run.log 2>&1 \
  || { cat run.log >&2; fail "scripts/run failed"; }

[ -s shot.png ] || fail "the screenshot is not in the caller's folder"
[ -f rootfs/app/data/config/eeprom.dat ] || fail "the unit's storage is not in the caller's folder"
[ ! -e "$repo/shot.png" ] || fail "the screenshot went into the checkout"
after="$(git -C "$repo" status --porcelain --ignored=no 2>/dev/null || true)"
[ "$before" = "$after" ] || fail "the run changed the checkout: $after"
echo "run_script_test: ok"
