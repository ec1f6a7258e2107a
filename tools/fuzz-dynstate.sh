#!/usr/bin/env bash
# Runs the dynamic-entity state fuzz program (bench/fuzz_dynstate) in
# parallel processes over disjoint seed ranges and sums their outcomes.
#   tools/fuzz-dynstate.sh [-j jobs] [-n cases] [-s first-seed] [-t hang-seconds] [build-dir]
# Defaults: one job per core (at most 8), 1000000 cases from seed 1, 60 s.
# Every job has a Wine prefix of its own (hard links to the build's prefix).
# A job that hits a fault (crash, hang, props left unusable, a refusal
# without the reader's message) records the case's seed and goes on from the
# next seed. Exits non-zero when any fault was found; rerun one case with
# `fuzz_dynstate <seed> 1`.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
cases=1000000
first=1
hang=60
while getopts "j:n:s:t:" opt; do
  case $opt in
    j) jobs=$OPTARG ;;
    n) cases=$OPTARG ;;
    s) first=$OPTARG ;;
    t) hang=$OPTARG ;;
    *) sed -n '2,10p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build="${1:-$root/build}"
build="$(cd "$build" && pwd)"
program="$build/bench/fuzz_dynstate.exe"
[ -f "$program" ] || { echo "no $program: build first (tools/build.sh)" >&2; exit 2; }

. "$root/tools/fuzz-jobs.sh"
fuzz_jobs_init dynstate
scratch=$(mktemp -d "$build/fuzz-dynstate.XXXXXX")

# One job: seeds [start, start + count). Prints "done loaded refused faults...".
run_job() {
  local k=$1 start=$2 count=$3
  local err="$scratch/job$k.err" done_total=0 loaded=0 refused=0 faults=""
  export WINEPREFIX; WINEPREFIX="$(prefix_of $k)"
  wineserver -p 60 </dev/null >/dev/null 2>&1 || true
  while [ "$count" -gt 0 ]; do
    (cd "$build/testrun" && wine "$program" "$start" "$count" "$hang" </dev/null >/dev/null 2>"$err") || true
    local line; line=$(grep '^fuzz first=' "$err" | tail -n 1 | tr -d '\r' || true)
    if [ -z "$line" ]; then
      # A crash: the case is the one after the last reported progress, which
      # is not known; stop this job.
      faults="$faults crash:$start+"
      echo "job $k: the run from seed $start ended without a report:" >&2; tail -5 "$err" >&2
      break
    fi
    local d l r fault seed
    d=$(sed 's/.* done=\([0-9]*\).*/\1/' <<<"$line")
    l=$(sed 's/.* loaded=\([0-9]*\).*/\1/' <<<"$line")
    r=$(sed -n 's/.* refused=\([0-9]*\).*/\1/p' <<<"$line"); r=${r:-0}
    fault=$(sed 's/.* fault=\([a-z]*\).*/\1/' <<<"$line")
    done_total=$((done_total + d)); loaded=$((loaded + l)); refused=$((refused + r))
    start=$((start + d)); count=$((count - d))
    [ "$fault" = none ] && break
    seed=$(sed 's/.* seed=\([0-9]*\).*/\1/' <<<"$line")
    faults="$faults $fault:$seed"
    grep -v '^fuzz first=' "$err" | grep '^seed ' | sed "s/^/job $k: /" >&2 || true
    done_total=$((done_total + 1)); start=$((start + 1)); count=$((count - 1))
  done
  echo "$done_total $loaded $refused$faults"
}

fuzz_run_jobs

total=0 loaded=0 refused=0 faults=""
for ((k = 0; k < jobs; k++)); do
  read -r d l r f <"$scratch/job$k.sum" || true
  total=$((total + d)); loaded=$((loaded + l)); refused=$((refused + r)); faults="$faults ${f:-}"
done
echo "seeds $first..$((first + cases - 1)) in $jobs jobs, ${took}s: $total cases, $loaded loaded," \
     "$refused refused with the reader's message"
faults=$(echo $faults)
[ -n "$faults" ] && echo "faults (kind:seed): $faults"
[ -z "$faults" ]
