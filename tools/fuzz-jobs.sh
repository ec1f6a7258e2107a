# Sourced by the fuzz runners (tools/fuzz-*.sh): parallel jobs of a fuzz
# program under Wine, each with a prefix of its own (hard links to the
# build's prefix, the registry copied, since the Wine servers rewrite it), so
# each job has its own Wine server and the jobs do not queue on one.
# The runner sets root, build and jobs, calls fuzz_jobs_init with a name for
# its prefixes, makes $scratch, defines run_job (k start count) printing one
# line of totals, and calls fuzz_run_jobs; each job's line is in
# $scratch/job<k>.sum and the wall time in $took.

fuzz_jobs_init() {
  fuzz_name=$1
  # The build's prefix, booted once.
  ( . "$root/tools/wine-env.sh" "$build" )
  fuzz_base="$build/wineprefix"
  prefixes="$build/fuzz-prefixes"
  mkdir -p "$prefixes"
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" VARNHOLD_UNATTENDED=1
  trap fuzz_stop_servers EXIT
}

prefix_of() { echo "$prefixes/$fuzz_name$1"; }

fuzz_stop_servers() {
  for ((k = 0; k < jobs; k++)); do
    WINEPREFIX="$(prefix_of $k)" wineserver -k </dev/null >/dev/null 2>&1 || true
  done
  [ -n "${scratch:-}" ] && rm -rf "$scratch"
}

# Seeds [first, first + cases) spread over the jobs, run side by side.
fuzz_run_jobs() {
  rm -rf "${prefixes:?}/$fuzz_name"*
  local k p reg n per
  for ((k = 0; k < jobs; k++)); do
    p="$(prefix_of $k)"
    cp -al "$fuzz_base" "$p"
    for reg in "$p"/*.reg; do cp --remove-destination "$fuzz_base/$(basename "$reg")" "$reg"; done
  done
  local began
  began=$(date +%s)
  per=$((cases / jobs))
  for ((k = 0; k < jobs; k++)); do
    n=$per; [ $k -eq $((jobs - 1)) ] && n=$((cases - per * (jobs - 1)))
    run_job $k $((first + per * k)) $n >"$scratch/job$k.sum" &
  done
  wait
  took=$(( $(date +%s) - began ))
}
