#!/usr/bin/env bash
# run_fuzzer.sh FUZZER SEEDS RUN-FOLDER SECONDS: fuzzes for SECONDS from a copy of SEEDS, first
# replaying every committed regression input, and prints the executions made.
set -euo pipefail
fuzzer=$1
seeds=$2
run=$3
seconds=$4
rm -rf "$run"
mkdir -p "$run/corpus" "$run/artifacts"
cp "$seeds"/* "$run/corpus/"
"$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$run/artifacts/" \
    -timeout=10 -rss_limit_mb=2048 "$run/corpus" 2> "$run/log" || {
    tail -n 40 "$run/log"
    exit 1
}
grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$run/log"
echo "fuzz: $(basename "$fuzzer") ran ${seconds}s without a finding"
