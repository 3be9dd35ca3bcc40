#!/usr/bin/env bash
# run-fuzzer.sh BINARY RUNS [SEED_DIR...]: bounded libFuzzer run; seed folders
# that do not exist (shared test material absent) are skipped.
set -euo pipefail
bin="$1"; runs="$2"; shift 2
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
seeds=()
for d in "$@"; do
  [ -d "$d" ] && seeds+=("$d")
done
cd "$scratch"
exec "$bin" -runs="$runs" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$scratch" "${seeds[@]}"
