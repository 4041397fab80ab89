#!/usr/bin/env bash
# ./test.sh: build everything and run every test with ctest: the release
# build (GUI tests headless under a virtual X server), the non-GUI code under
# AddressSanitizer + UBSan, the threaded code under ThreadSanitizer (the
# suites that drive Qt in a build of their own), and the fuzz targets briefly.
# Every pass runs in a network namespace that holds only loopback: camera
# discovery broadcasts on every interface, and no test may reach beyond
# 127.0.0.1 (needs root, as in CI).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
JOBS="$(nproc)"
"$ROOT/scripts/build.sh"

# Runs a command in a fresh network namespace with loopback, up, alone.
loopback_only() {
  unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
}

run_ctest() { # build-dir [ctest args...]
  local dir="$1"
  shift
  (cd "$dir" && loopback_only xvfb-run -a -s "-screen 0 1600x1200x24" \
    ctest --output-on-failure --timeout 300 -j "$JOBS" "$@")
}

echo "== release build"
run_ctest "$ROOT/build/release"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S "$ROOT" -B "$ROOT/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DZR_SANITIZE=address,undefined -DZR_BUILD_GUI=OFF -DZR_BUILD_BENCH=OFF >/dev/null
cmake --build "$ROOT/build/asan"
UBSAN_OPTIONS=print_stacktrace=1 run_ctest "$ROOT/build/asan" -LE no-asan

echo "== ThreadSanitizer"
cmake -S "$ROOT" -B "$ROOT/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DZR_SANITIZE=thread -DZR_BUILD_GUI=OFF -DZR_BUILD_BENCH=OFF >/dev/null
cmake --build "$ROOT/build/tsan"
TSAN_OPTIONS=halt_on_error=1 run_ctest "$ROOT/build/tsan" -L threads

echo "== ThreadSanitizer, threaded suites that drive Qt"
# Qt is not instrumented: these suites carry suppressions for its own event
# queues, so the hand-over between our threads is still checked.
cmake -S "$ROOT" -B "$ROOT/build/tsan-gui" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DZR_SANITIZE=thread -DZR_BUILD_BENCH=OFF >/dev/null
cmake --build "$ROOT/build/tsan-gui" --target quillbay_models_test quillbay_main_window_test
TSAN_OPTIONS=halt_on_error=1 run_ctest "$ROOT/build/tsan-gui" -L threads \
  -R '^quillbay_(models|main_window)_test'

echo "== libFuzzer targets, brief runs over their seeds"
CC=clang-14 CXX=clang++-14 cmake -S "$ROOT" -B "$ROOT/build/fuzz" -G Ninja \
  -DZR_BUILD_FUZZ=ON -DZR_BUILD_GUI=OFF -DZR_BUILD_BENCH=OFF >/dev/null
cmake --build "$ROOT/build/fuzz" --target fuzzers
(cd "$ROOT/build/fuzz" && loopback_only ctest --output-on-failure --timeout 300 -j "$JOBS" -L fuzz)
