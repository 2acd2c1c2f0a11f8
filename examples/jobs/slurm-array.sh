#!/usr/bin/env bash
# A Slurm array that converts one input tree in shares: each task converts the inputs that fall
# in its share, and the tasks together convert each input exactly once.
#
#   sbatch --array=0-3 slurm-array.sh INPUT-FOLDER OUTPUT-FOLDER KEY-FILE
#
# --shard auto takes the task's share from SLURM_ARRAY_TASK_ID (counted from the array's first
# index) and the number of shares from SLURM_ARRAY_TASK_COUNT. Run it again with the same
# arguments to finish a run that stopped: --skip-existing keeps what is already whole.
#SBATCH --job-name=vizizovive-batch
#SBATCH --output=vizizovive-batch-%A-%a.log
set -euo pipefail
input=$1
output=$2
key=$3
exec "${VIZIZOVIVE:-vizizovive}" batch "$input" -o "$output" --key "$key" --shard auto \
    --skip-existing --progress lines
