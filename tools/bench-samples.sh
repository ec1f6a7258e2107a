#!/usr/bin/env bash
# The functions a benchmark program's main thread was found in, from the
# samples bench/bench_sampler.h writes:
#   VRN_BENCH_SAMPLES=samples.txt wine build/bench/bench_phys_pile.exe ...
#   tools/bench-samples.sh build/bench/bench_phys_pile.exe samples.txt [top]
# prints the top functions (default 30) by samples, with their share. Code
# inlined into a function counts for the function it was inlined into; code
# without line information (the third-party libraries) counts for the
# symbol it lies in; addresses outside the program (the system's libraries,
# and under the emulation layer the place a stopped thread is reported at
# about a third of the time) count as "(outside the program)".
set -euo pipefail
exe="${1:?usage: tools/bench-samples.sh <program.exe> <samples file> [top]}"
samples="${2:?usage: tools/bench-samples.sh <program.exe> <samples file> [top]}"
top="${3:-30}"
[ -s "$samples" ] || { echo "no samples in $samples"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# With -a each address starts its group; -i lists the inlined calls from
# the innermost out, so a group's last function is the one that holds it.
awk '{ print "0x" $1 }' "$samples" |
    i686-w64-mingw32-addr2line -a -f -i -C -e "$exe" |
    awk '/^0x[0-9a-f]+$/ { if (started) print name; started = 1; name = ""; line = 0; next }
         { if (++line % 2 == 1) name = $0 }
         END { if (started) print name }' |
    sed 's/(.*//' >"$work/lines"
i686-w64-mingw32-nm -n -C "$exe" | awk '$2 ~ /^[tT]$/ && $3 !~ /^\./' >"$work/symbols"
start="$(i686-w64-mingw32-objdump -h "$exe" | awk '$2 == ".text" { print $4 }')"
size="$(i686-w64-mingw32-objdump -h "$exe" | awk '$2 == ".text" { print $3 }')"
python3 - "$samples" "$work/lines" "$work/symbols" "$start" "$size" "$top" <<'EOF'
import bisect, sys
samples, lines, symbols, start, size, top = sys.argv[1:]
start, end = int(start, 16), int(start, 16) + int(size, 16)
syms = []
for line in open(symbols):
    parts = line.rstrip('\n').split(' ', 2)
    if len(parts) == 3:
        syms.append((int(parts[0], 16), parts[2].split('(')[0]))
keys = [s[0] for s in syms]
names = [l.rstrip('\n') for l in open(lines)]
totals, total = {}, 0
for (line, name) in zip(open(samples), names):
    address, count = line.split()
    address, count = int(address, 16), int(count)
    total += count
    if not (start <= address < end):
        name = '(outside the program)'
    elif name == '??':
        i = bisect.bisect_right(keys, address) - 1
        name = syms[i][1] if i >= 0 else '??'
    totals[name] = totals.get(name, 0) + count
for name, count in sorted(totals.items(), key=lambda e: -e[1])[:int(top)]:
    print('%6.2f%% %7d  %s' % (100.0 * count / total, count, name))
print('(%d samples)' % total)
EOF
