#!/usr/bin/env bash
# Runs the zone fuzz program (bench/fuzz_fastfile) in parallel processes over
# disjoint seed ranges and sums their outcomes.
#   tools/fuzz-fastfile.sh [-j jobs] [-n cases] [-s first-seed] [-t hang-seconds] [build-dir]
# Defaults: one job per core (at most 8), 1000000 cases from seed 1, 60 s.
# Every job has a Wine prefix of its own (hard links to the build's prefix),
# so each has its own Wine server and the jobs do not queue on one. A job
# that hits a fault (crash, hang, a refusal without the loader's message)
# records the case's seed and goes on from the next seed. Exits non-zero when
# any fault was found; rerun one case with `fuzz_fastfile <seed> 1`.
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
program="$build/bench/fuzz_fastfile.exe"
[ -f "$program" ] || { echo "no $program: build first (tools/build.sh)" >&2; exit 2; }

# The build's prefix, booted once; the job prefixes link to its files and
# copy only the registry, which the Wine servers rewrite.
( . "$root/tools/wine-env.sh" "$build" )
base="$build/wineprefix"
# Zone files are written and read once per case: a memory file system when
# there is one.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch=$(mktemp -d /dev/shm/vrn-fuzz.XXXXXX)
else scratch=$(mktemp -d "$build/fuzz-scratch.XXXXXX"); fi
prefixes="$build/fuzz-prefixes"
mkdir -p "$prefixes"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" VARNHOLD_UNATTENDED=1

prefix_of() { echo "$prefixes/job$1"; }
stop_servers() {
  for ((k = 0; k < jobs; k++)); do
    WINEPREFIX="$(prefix_of $k)" wineserver -k </dev/null >/dev/null 2>&1 || true
  done
  rm -rf "$scratch"
}
trap stop_servers EXIT

# One job: seeds [start, start + count). Prints its totals and faults.
run_job() {
  local k=$1 start=$2 count=$3
  local dir="$scratch/job$k" err="$scratch/job$k.err"
  local done_total=0 loaded=0 refused=0 crashed=0 hung=0 wrong=0 faults=""
  export WINEPREFIX; WINEPREFIX="$(prefix_of $k)"
  mkdir -p "$dir"
  wineserver -p 60 </dev/null >/dev/null 2>&1 || true
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
  while [ "$count" -gt 0 ]; do
    (cd "$dir" && wine "$program" "$start" "$count" "$hang" </dev/null >/dev/null 2>"$err") || true
    local line; line=$(grep '^fuzz first=' "$err" | tail -n 1 || true)
    if [ -z "$line" ]; then
      # Ended without its report: nothing tells which case; stop this job.
      crashed=$((crashed + 1)); faults="$faults lost:$start+"
      echo "job $k: the run from seed $start ended without a report:" >&2; cat "$err" >&2
      break
    fi
    local d l fault seed
    d=$(sed 's/.* done=\([0-9]*\).*/\1/' <<<"$line")
    l=$(sed 's/.* loaded=\([0-9]*\).*/\1/' <<<"$line")
    fault=$(sed 's/.* fault=\([a-z]*\).*/\1/' <<<"$line")
    done_total=$((done_total + d)); loaded=$((loaded + l)); refused=$((refused + d - l))
    start=$((start + d)); count=$((count - d))
    [ "$fault" = none ] && break
    seed=$(sed 's/.* seed=\([0-9]*\).*/\1/' <<<"$line")
    case $fault in
      crash) crashed=$((crashed + 1)) ;;
      hang) hung=$((hung + 1)) ;;
      *) wrong=$((wrong + 1)) ;;
    esac
    faults="$faults $fault:$seed"
    grep -v '^fuzz first=' "$err" | sed "s/^/job $k seed $seed: /" >&2 || true
    done_total=$((done_total + 1)); start=$((start + 1)); count=$((count - 1))
  done
  echo "$done_total $loaded $refused $crashed $hung $wrong$faults"
}

rm -rf "${prefixes:?}"/job*
for ((k = 0; k < jobs; k++)); do
  p="$(prefix_of $k)"
  cp -al "$base" "$p"
  for reg in "$p"/*.reg; do cp --remove-destination "$base/$(basename "$reg")" "$reg"; done
done

began=$(date +%s)
per=$((cases / jobs))
for ((k = 0; k < jobs; k++)); do
  n=$per; [ $k -eq $((jobs - 1)) ] && n=$((cases - per * (jobs - 1)))
  run_job $k $((first + per * k)) $n >"$scratch/job$k.sum" &
done
wait
took=$(( $(date +%s) - began ))

total=0 loaded=0 refused=0 crashed=0 hung=0 wrong=0 faults=""
for ((k = 0; k < jobs; k++)); do
  read -r d l r c h w f <"$scratch/job$k.sum" || true
  total=$((total + d)); loaded=$((loaded + l)); refused=$((refused + r))
  crashed=$((crashed + c)); hung=$((hung + h)); wrong=$((wrong + w)); faults="$faults ${f:-}"
done
echo "seeds $first..$((first + cases - 1)) in $jobs jobs, ${took}s: $total cases, $loaded loaded," \
     "$refused refused with the loader's message, $crashed crashed, $hung hung, $wrong refused otherwise"
faults=$(echo $faults)
[ -n "$faults" ] && echo "faults (kind:seed): $faults"
[ $((crashed + hung + wrong)) -eq 0 ]
