#!/usr/bin/env bash
# Studies on a real scheduler: starts a single-node Slurm cluster on this host
# (munged, slurmctld and slurmd from Debian's munge and slurm-wlm, as root, on
# loopback, with a generated slurm.conf and all state under WORK), submits the
# job-array script of docs/study.md for a 2 x 2 grid in 4 array tasks and the
# dependent merge job, and compares the merged file byte for byte with one
# single-process study run; then resubmits one task alone (--array=2, where
# Slurm sets SLURM_ARRAY_TASK_COUNT=1) and merges again. Every daemon it
# started is stopped on exit, whatever the outcome.
#
#   study_array.sh STUDY_PROGRAM MODEL DOC WORK
#
# Exit status 0 passed, 1 failed, 77 skipped (no root, no Slurm, or the
# daemons did not come up: the reason is printed).
set -uo pipefail
study=$1 model=$2 doc=$3 work=$(realpath -m "$4")
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "the daemons need root (uid $(id -u))"
for p in munged mungekey slurmctld slurmd sbatch squeue scontrol sinfo; do
  command -v "$p" > /dev/null || PATH=$PATH:/usr/sbin command -v "$p" > /dev/null ||
    skip "$p not installed (Debian packages munge and slurm-wlm)"
done
PATH=$PATH:/usr/sbin

# The job steps of this cluster (slurmstepd, which outlives a slurmd that is
# killed) are known by the slurm.conf in their environment.
stop_steps() {
  for pid in $(pgrep -x slurmstepd); do
    { tr '\0' '\n' < "/proc/$pid/environ"; } 2> /dev/null | grep -qxF "SLURM_CONF=$work/slurm.conf" &&
      kill -9 "$pid" 2> /dev/null
  done
}
# Daemons that an earlier run of this test left behind (one killed from outside,
# whose trap never ran) are known by their pid files under WORK.
stop_steps
for f in "$work/slurmctld.pid" "$work/slurmd.pid" "$work/munge/munged.pid"; do
  pid=$(cat "$f" 2> /dev/null) || continue
  { tr '\0' ' ' < "/proc/$pid/cmdline"; } 2> /dev/null | grep -qF -- "$work" || continue
  kill "$pid" 2> /dev/null
  for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2> /dev/null
done
rm -rf "$work"
mkdir -p "$work"/{munge,state,spool,log,jobs}
chmod 711 "$work/munge"
pids=()
cleanup() {
  [ "${SLURM_CONF:-}" = "$work/slurm.conf" ] && scancel --quiet --full --user=root 2> /dev/null
  stop_steps
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2> /dev/null
  done
}
trap cleanup EXIT
trap 'exit 1' INT TERM
show_logs() { for f in "$work"/log/*; do echo "--- $f"; tail -n 20 "$f"; done; }

# Two loopback ports that nothing listens on now.
read -r ctld_port slurmd_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
[ -n "$slurmd_port" ] || skip "no free loopback port"

# munge: its own key and socket, so that no munged of the host is used.
mungekey --create --keyfile="$work/munge/munge.key" > /dev/null 2>&1 ||
  dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge/munge.key"
socket=$work/munge/munge.socket
munged --foreground --force --key-file="$work/munge/munge.key" --socket="$socket" \
  --pid-file="$work/munge/munged.pid" --log-file="$work/log/munged.log" \
  --seed-file="$work/munge/munged.seed" > "$work/log/munged.out" 2>&1 &
pids+=($!)

node=$(hostname -s)
cpus=$(nproc)
cat > "$work/slurm.conf" <<CONF
ClusterName=pramutik-test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
SwitchType=switch/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
SchedulerParameters=kill_invalid_depend
SlurmdParameters=config_overrides
ReturnToService=2
MinJobAge=300
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm.conf

for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || { show_logs; skip "munged did not start"; }
slurmctld -D -i -f "$SLURM_CONF" > "$work/log/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" -N "$node" > "$work/log/slurmd.out" 2>&1 &
pids+=($!)
up=
for _ in $(seq 100); do
  state=$(sinfo -h -n "$node" -o %t 2> /dev/null)
  case $state in idle*|mix*|alloc*) up=1; break ;; esac
  for pid in "${pids[@]}"; do kill -0 "$pid" 2> /dev/null || break 2; done
  sleep 0.2
done
[ -n "$up" ] || { show_logs; skip "the node did not come up (state '${state:-none}')"; }
echo "cluster up: node $node, $cpus CPUs, ports $ctld_port and $slurmd_port"

# The job-array script as the documentation gives it, for a 2 x 2 grid of one
# day in 4 shards on one CPU each: each replacement must take place, so that a
# changed script is noticed here rather than submitted unchanged.
jobs=$work/jobs
awk '/^```/ { if (inside) exit; inside = 1; next } inside { print }' \
  < <(awk '/^<!-- not run: the job-array script/ { found = 1 } found' "$doc") > "$jobs/study-array.sh"
grep -q 'study-array.sh' "$jobs/study-array.sh" || fail "no job-array script in $doc"
replace() {
  grep -qF -- "$1" "$jobs/study-array.sh" || fail "the job-array script in $doc has no '$1'"
  sed -i "s|$1|$2|" "$jobs/study-array.sh"
}
replace '--cpus-per-task=16' '--cpus-per-task=1'
replace '--time=02:00:00' '--time=00:05:00'
replace '--hp 300:2000:100 --i 10:170:100' '--hp 300:2000:2 --i 10:170:2'
replace 'shards=50' 'shards=4'
cp "$model" "$jobs/jgm3.dat"
mkdir -p "$work/bin"
ln -s "$(cd "$(dirname "$study")" && pwd)/$(basename "$study")" "$work/bin/pramutik-study"
export PATH=$work/bin:$PATH
cd "$jobs"

pramutik-study --model jgm3.dat --hp 300:2000:2 --i 10:170:2 --threads 1 --no-progress --out single.csv > single.log 2>&1 ||
  { cat single.log; fail "the single-process study run"; }

merge='pramutik-study merge --out study.csv --map study.png shard-*.csv'
# Waits for every task of the job JOB to end (at most LIMIT s, polled every 0.2 s,
# where sbatch --wait polls every 2 s and more); status 0 when all completed.
wait_job() {
  local job=$1 limit=$2 states
  local deadline=$((SECONDS + limit))
  while :; do
    states=$(scontrol -o show job "$job" 2> /dev/null | grep -o 'JobState=[A-Z_]*' | cut -d= -f2)
    [ -n "$states" ] && ! grep -qE '^(PENDING|CONFIGURING|RUNNING|COMPLETING|SUSPENDED|REQUEUED|RESIZING)$' <<< "$states" &&
      break
    [ "$SECONDS" -lt "$deadline" ] || { echo "job $job: no end after $limit s: $(echo $states)"; return 1; }
    sleep 0.2
  done
  grep -qvx COMPLETED <<< "$states" && { echo "job $job: $(echo $states)"; return 1; }
  return 0
}
job_logs() { for f in study-*.log slurm-*.out; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done; show_logs; }
# 4 array tasks, then the merge once all of them have ended well; bounded.
job=$(sbatch --parsable --array=0-3 study-array.sh) || { show_logs; fail "sbatch of the array"; }
merge_job=$(sbatch --parsable --dependency=afterok:"$job" --wrap "$merge") || fail "sbatch of the merge"
wait_job "$job" 120 && wait_job "$merge_job" 60 ||
  { job_logs; squeue; fail "the array $job or its merge $merge_job did not end well"; }
cmp single.csv study.csv || { job_logs; fail "the merged file differs from the single run"; }
[ -s study.png ] || fail "the merge job drew no map"
echo "array of 4 tasks and the merge: study.csv equals the single run's file"

# A task resubmitted alone: its shard file rewritten, the merge the same again.
rm -f shard-2.csv study.csv study-*.log
job=$(sbatch --parsable --array=2 study-array.sh) && wait_job "$job" 60 || { job_logs; fail "the resubmitted task 2"; }
job=$(sbatch --parsable --wrap "$merge") && wait_job "$job" 60 || { job_logs; fail "the merge after the resubmitted task"; }
cmp single.csv study.csv || { job_logs; fail "after resubmitting task 2 the merged file differs from the single run"; }
echo "task 2 resubmitted alone (--array=2): study.csv equals the single run's file"
exit 0
