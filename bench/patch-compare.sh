#!/usr/bin/env bash
# Times whole patch-creating processes, quillborn-cli against another patcher (Flips), on the pairs that
# patch-pairs.sh writes: the two run in turn, A B A B ..., so a machine that slows down during the call
# slows both. Each run's CPU time (user + system) is the kernel's accounting of the finished program; its
# peak memory is that of a second run through /usr/bin/time. Printed: the medians, the median of the ratios of each
# pair of runs (CPU, wall, peak), the patch sizes, and whether each patch applied with the other program
# gives the edited file.
#
# Usage: patch-compare.sh PAIRS_DIR FLIPS [RUNS] [NAME...]
#   quillborn-cli is taken from build/bin beside this script unless QB_CLI names another; FORMATS=ips (or
#   bps) times one format only; the patches are
#   written to a folder made in PAIRS_DIR and removed at the end (a RAM disk keeps the disk's flush out
#   of the wall times).
set -euo pipefail
pairs=${1:?usage: patch-compare.sh PAIRS_DIR FLIPS [RUNS] [NAME...]}
flips=${2:?usage: patch-compare.sh PAIRS_DIR FLIPS [RUNS] [NAME...]}
runs=${3:-11}
shift $(($# < 3 ? $# : 3))
cli=${QB_CLI:-$(cd "$(dirname "$0")/.." && pwd)/build/bin/quillborn-cli}
exec python3 - "$pairs" "$flips" "$cli" "$runs" "$@" <<'EOF'
import filecmp, glob, os, shutil, statistics, subprocess, sys, tempfile, time

pairs, flips, cli, runs, names = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5:]
work = tempfile.mkdtemp(dir=pairs, prefix="patches-")
formats = os.environ.get("FORMATS", "bps ips").split()
if not names:
    names = sorted(os.path.basename(p)[:-6] for p in glob.glob(os.path.join(pairs, "*.clean")))

def spawn(cmd):
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        sys.exit(f"failed ({status}): {' '.join(cmd)}")
    return usage, wall

def run(cmd):
    # The CPU and wall time of the program alone. The peak comes from a second run through /usr/bin/time: a
    # child of this interpreter keeps the interpreter's memory as its peak across exec, and time's own CPU
    # time would count with the program's.
    usage, wall = spawn(cmd)
    report = os.path.join(work, "time")
    spawn(["/usr/bin/time", "-f", "%M", "-o", report] + cmd)
    return usage.ru_utime + usage.ru_stime, wall, int(open(report).read().split()[-1])

def check(patch, clean, edited, apply):
    out = os.path.join(work, "applied")
    subprocess.run(apply(patch, clean, out), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return filecmp.cmp(out, edited, shallow=False)

print(f"{'pair':<16} fmt  {'cpu ours/flips (ms)':>22} {'ratio':>5} {'wall':>5} {'peak ours/flips (KiB)':>23} {'ratio':>5}"
      f" {'patch ours/flips (bytes)':>26}  cross-applied")
for name in names:
    clean, edited = os.path.join(pairs, name + ".clean"), os.path.join(pairs, name + ".edited")
    for fmt, flag in (("bps", "--bps-delta"), ("ips", "--ips")):
        if fmt not in formats:
            continue
        ours, theirs = os.path.join(work, f"{name}.q.{fmt}"), os.path.join(work, f"{name}.f.{fmt}")
        a = [cli, "patch", "create", clean, edited, ours]
        b = [flips, "--create", flag, clean, edited, theirs]
        run(a), run(b)  # warm-up: files in the page cache, programs loaded
        ra, rb = [], []
        for _ in range(runs):
            ra.append(run(a))
            rb.append(run(b))
        med = lambda rs, i: statistics.median(r[i] for r in rs)
        ratio = lambda i: statistics.median(x[i] / y[i] for x, y in zip(ra, rb))
        ok = check(ours, clean, edited, lambda p, i, o: [flips, "--apply", p, i, o]) and \
             check(theirs, clean, edited, lambda p, i, o: [cli, "patch", "apply", p, i, o])
        print(f"{name:<16} {fmt}  {med(ra, 0) * 1e3:>10.1f} /{med(rb, 0) * 1e3:>10.1f} {ratio(0):>5.2f} {ratio(1):>5.2f}"
              f" {med(ra, 2):>11.0f} /{med(rb, 2):>10.0f} {ratio(2):>5.2f}"
              f" {os.path.getsize(ours):>12} /{os.path.getsize(theirs):>12}  {'yes' if ok else 'NO'}", flush=True)
shutil.rmtree(work)
EOF
