#!/usr/bin/env bash
# Runs the zone fuzz program (bench/fuzz_fastfile) in parallel processes over
# disjoint seed ranges and sums their outcomes.
#   tools/fuzz-fastfile.sh [-m layout|load] [-z level.ff] [-j jobs] [-n cases] [-s first-seed] [-t hang-seconds] [build-dir]
# Defaults: the layout mode, one job per core (at most 8), 1000000 cases from
# seed 1, 60 s. The load mode runs each case through the Database thread's
# real load path (see bench/fuzz/fuzz_fastfile.cpp) and adds the refusals by
# message, the depth the refused zones were read to and the damage kinds.
# With -z (load mode) the cases damage that level zone (e.g. the build's
# game/zone/english/proving_ground.ff) and the renderer builds the world and
# its view from each one that loads.
# Every job has a Wine prefix of its own (hard links to the build's prefix),
# so each has its own Wine server and the jobs do not queue on one. A job
# that hits a fault (crash, hang, a refusal without the loader's message)
# records the case's seed and goes on from the next seed. Exits non-zero when
# any fault was found; rerun one case with `fuzz_fastfile [-m mode] <seed> 1`.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
cases=1000000
first=1
hang=60
mode=layout
level=
while getopts "m:z:j:n:s:t:" opt; do
  case $opt in
    m) mode=$OPTARG ;;
    z) level=$(cd "$(dirname "$OPTARG")" && pwd)/$(basename "$OPTARG") ;;
    j) jobs=$OPTARG ;;
    n) cases=$OPTARG ;;
    s) first=$OPTARG ;;
    t) hang=$OPTARG ;;
    *) sed -n '2,17p' "$0"; exit 2 ;;
  esac
done
case $mode in layout|load) ;; *) echo "unknown mode '$mode' (layout or load)" >&2; exit 2 ;; esac
if [ -n "$level" ]; then
  [ "$mode" = load ] || { echo "-z needs the load mode (-m load)" >&2; exit 2; }
  [ -f "$level" ] || { echo "no level zone $level" >&2; exit 2; }
fi
shift $((OPTIND - 1))
build="${1:-$root/build}"
build="$(cd "$build" && pwd)"
program="$build/bench/fuzz_fastfile.exe"
[ -f "$program" ] || { echo "no $program: build first (tools/build.sh)" >&2; exit 2; }

. "$root/tools/fuzz-jobs.sh"
fuzz_jobs_init job
# Zone files are written and read once per case: a memory file system when
# there is one.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch=$(mktemp -d /dev/shm/vrn-fuzz.XXXXXX)
else scratch=$(mktemp -d "$build/fuzz-scratch.XXXXXX"); fi

# One job: seeds [start, start + count). Prints its totals and faults.
run_job() {
  local k=$1 start=$2 count=$3
  local dir="$scratch/job$k" err="$scratch/job$k.err"
  local done_total=0 loaded=0 refused=0 crashed=0 hung=0 wrong=0 answered=0 faults=""
  local tallies="$scratch/job$k.tallies"
  : >"$tallies"
  export WINEPREFIX; WINEPREFIX="$(prefix_of $k)"
  mkdir -p "$dir"
  wineserver -p 60 </dev/null >/dev/null 2>&1 || true
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
  while [ "$count" -gt 0 ]; do
    (cd "$dir" && wine "$program" ${level:+-z "Z:$level"} -m "$mode" "$start" "$count" "$hang" </dev/null >/dev/null 2>"$err") || true
    local line; line=$(grep '^fuzz first=' "$err" | tail -n 1 | tr -d '\r' || true)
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
    # The load mode's tallies, one "<label> <key> <n>" line per count.
    for label in outcomes depth mutations; do
      grep -o " $label=[^ ]*" <<<"$line" | sed "s/^ $label=//" | tr ',' '\n' | grep ':' |
        sed "s/^\(.*\):\([0-9]*\)$/$label \1 \2/" >>"$tallies" || true
    done
    start=$((start + d)); count=$((count - d))
    [ "$fault" = none ] && break
    seed=$(sed 's/.* seed=\([0-9]*\).*/\1/' <<<"$line")
    case $fault in
      crash) crashed=$((crashed + 1)) ;;
      hang) hung=$((hung + 1)) ;;
      answer) answered=$((answered + 1)) ;;
      *) wrong=$((wrong + 1)) ;;
    esac
    faults="$faults $fault:$seed"
    grep -v '^fuzz first=' "$err" | sed "s/^/job $k seed $seed: /" >&2 || true
    done_total=$((done_total + 1)); start=$((start + 1)); count=$((count - 1))
  done
  echo "$done_total $loaded $refused $crashed $hung $wrong $answered$faults"
}

fuzz_run_jobs

total=0 loaded=0 refused=0 crashed=0 hung=0 wrong=0 answered=0 faults=""
for ((k = 0; k < jobs; k++)); do
  read -r d l r c h w a f <"$scratch/job$k.sum" || true
  total=$((total + d)); loaded=$((loaded + l)); refused=$((refused + r))
  crashed=$((crashed + c)); hung=$((hung + h)); wrong=$((wrong + w)); answered=$((answered + ${a:-0}))
  faults="$faults ${f:-}"
done
echo "seeds $first..$((first + cases - 1)) in $jobs jobs, ${took}s: $total cases, $loaded loaded," \
     "$refused refused with the loader's message, $crashed crashed, $hung hung, $wrong refused otherwise"
if [ "$mode" = load ]; then
  echo "$answered answered wrong afterwards (a good zone's asset looked up from the main thread)"
  # Sums of the jobs' tallies, one line per label, keys in the program's order.
  cat "$scratch"/job*.tallies 2>/dev/null | awk '
    { if (!(($1, $2) in n)) order[$1] = order[$1] (order[$1] == "" ? "" : " ") $2; n[$1, $2] += $3 }
    END {
      split("outcomes depth mutations", labels, " ")
      title["outcomes"] = "refused by message"; title["depth"] = "refused zones read to"; title["mutations"] = "damage kinds"
      for (i = 1; i <= 3; i++) {
        l = labels[i]; line = ""; c = split(order[l], keys, " ")
        for (j = 1; j <= c; j++) line = line (j > 1 ? ", " : "") keys[j] ":" n[l, keys[j]]
        print title[l] ": " (line == "" ? "-" : line)
      }
    }'
fi
faults=$(echo $faults)
[ -n "$faults" ] && echo "faults (kind:seed): $faults"
[ $((crashed + hung + wrong + answered)) -eq 0 ]
