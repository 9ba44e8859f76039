#!/usr/bin/env python3
"""Two builds of one benchmark run by turns, for a before/after on a busy machine.

    bench/by_turns.py BEFORE_BIN AFTER_BIN FILTER COUNTER[,COUNTER...] [ROUNDS] [-- BENCH ARGS]

Each round runs the before binary, then the after one, with the filter;
prints each counter's runs and medians per row, and after / before.
"""
import json
import os
import statistics
import subprocess
import sys


def main(argv):
    extra = []
    if '--' in argv:
        extra = argv[argv.index('--') + 1:]
        argv = argv[:argv.index('--')]
    if len(argv) < 4:
        print(__doc__)
        return 2
    before, after, filt, counters = argv[0], argv[1], argv[2], argv[3].split(',')
    rounds = int(argv[4]) if len(argv) > 4 else 3
    runs = {}
    for _ in range(rounds):
        for which, binary in (('before', before), ('after', after)):
            out = subprocess.run([binary, f'--benchmark_filter={filt}', '--benchmark_format=json'] + extra,
                                 capture_output=True, text=True, check=False)
            try:
                rows = json.loads(out.stdout)['benchmarks']
            except (ValueError, KeyError):
                print(f'{which}: no answer\n{out.stderr[-2000:]}')
                return 1
            for row in rows:
                for c in counters:
                    if c in row:
                        runs.setdefault((row['name'], c), {}).setdefault(which, []).append(row[c])
        print('load', os.getloadavg()[0])
    for (name, c), got in sorted(runs.items()):
        b, a = got.get('before', []), got.get('after', [])
        if not a or not b:
            continue
        mb, ma = statistics.median(b), statistics.median(a)
        ratio = ma / mb if mb else float('nan')
        print(f'{name:36s} {c:20s} before {mb:12.2f} after {ma:12.2f} after/before {ratio:.3f}'
              f'  runs {[round(x, 1) for x in b]} / {[round(x, 1) for x in a]}')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
