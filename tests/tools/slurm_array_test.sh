#!/usr/bin/env bash
# The Slurm array of examples/jobs on a single-node Slurm that this test starts and stops
# (munged, slurmctld and slurmd from Debian's packages, every file of theirs in the test's own
# folder): sbatch --array=0-3 converts an input tree through batch --shard auto, and the
# outputs equal those of one batch on one machine.
#
#   slurm_array_test.sh VIZIZOVIVE EXAMPLES
set -uo pipefail
vizizovive=$(realpath "$1")
examples=$(realpath "$2")
work=$(mktemp -d)

# shellcheck source=../check.sh
source "$(dirname "$0")/../check.sh"

# Each daemon is stopped and waited for (10 s at most) before its folder goes.
stop_daemons() {
    local pid_file pid
    for pid_file in "$work/slurmd.pid" "$work/slurmctld.pid" "$work/munge/munged.pid"; do
        [ -s "$pid_file" ] || continue
        pid=$(cat "$pid_file")
        kill "$pid" 2> /dev/null
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2> /dev/null || break
            sleep 0.1
        done
    done
    rm -rf "$work"
}
trap stop_daemons EXIT

for program in munged mungekey slurmctld slurmd sbatch sinfo; do
    if ! command -v "$program" > /dev/null; then
        skip "the Slurm array" "$program is not installed (Debian: slurmctld slurmd munge)"
        finish
        exit
    fi
done
if [ "$(id -u)" != 0 ]; then
    skip "the Slurm array" "the daemons of a test Slurm run as root"
    finish
    exit
fi

mkdir -p "$work/state" "$work/spool" "$work/munge" "$work/log" "$work/in" "$work/tmp"
chmod 0700 "$work/munge"
mungekey --create --keyfile="$work/munge/munge.key" --force > /dev/null 2>&1
chmod 0400 "$work/munge/munge.key"
munged --key-file="$work/munge/munge.key" --socket="$work/munge/munge.socket" \
    --pid-file="$work/munge/munged.pid" --log-file="$work/munge/munged.log" \
    --seed-file="$work/munge/munged.seed" --force
host=$(hostname -s)
port=$((20000 + RANDOM % 20000))
cat > "$work/slurm.conf" <<CONF
ClusterName=vizizovive-test
SlurmctldHost=$host
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$work/munge/munge.socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
ReturnToService=2
SchedulerType=sched/builtin
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm.conf
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF"
for _ in $(seq 1 30); do
    sinfo -h -o %t 2> /dev/null | grep -q idle && break
    sleep 1
done
check "the test Slurm's node is up" bash -c "sinfo -h -o %t | grep -q idle"

for record in $(seq -w 1 400); do
    cp "$examples/input.txt" "$work/in/$record.txt"
done
# The tasks inherit this environment: the command under test, and a temporary folder of the
# test's own.
export VIZIZOVIVE=$vizizovive TMPDIR=$work/tmp
(cd "$work" && timeout 240 sbatch --wait --array=0-3 "$examples/jobs/slurm-array.sh" \
    "$work/in" "$work/sharded" "$examples/demo.key" > "$work/sbatch.out" 2>&1)
check "sbatch --array=0-3 --wait ends with 0" test $? -eq 0
check "each of the four tasks converted its share" \
    test "$(grep -l "left to the other shards" "$work"/vizizovive-batch-*.log | wc -l)" -eq 4
"$vizizovive" batch "$work/in" -o "$work/whole" --key "$examples/demo.key" --progress none \
    > /dev/null
check "the array's outputs equal one batch's" diff -r -q "$work/whole" "$work/sharded"
finish
