#!/usr/bin/python3
"""Scale sweep: what a file costs must follow what it holds, not how its bytes are arranged.

For each thing a reader repeats (bench/sweep_xlsx.py, bench/sweep_xls.py, bench/sweep_csv.py list
them), the sweep writes a file holding it n, 4n and 16n times, and the plain file of its kind
(n = 0). Each file is exported as a user's would be, as a process of its own: a workbook to its
delimited text (bench_WorkbookToText), a statement-shaped workbook also to QFX
(bench_WorkbookToQfx), a CSV or TXT statement to QFX (bench_StatementToQfx). CPU time (user +
system) and peak resident memory come from wait4; each figure is the least of --runs runs.

Two rules, printed met or missed:
  growth   CPU beyond the plain file's, from n to 4n and from 4n to 16n: at most 5x each
  memory   peak beyond the plain file's at 16n, over the content at 16n: at most 20x
The content is the uncompressed XML of a package's parts, the bytes of a workbook's records, or
the bytes of a text file. n starts at the thing's base and doubles until the export of n takes a
tenth of a second beyond the plain file's (--target), so that a fixed cost does not hide a growth.
A run past --timeout seconds is killed and counts as missed.

  /usr/bin/python3 bench/scale_sweep.py --build build-rel [--only TEXT] [--markdown FILE] [--json FILE]
"""
import argparse
import importlib
import json
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from sweep_common import Thing  # noqa: E402

MODULES = ["sweep_xlsx", "sweep_xls", "sweep_csv"]
GROWTH_RULE = 5.0
MEMORY_RULE = 20.0
# CPU seconds beyond the plain file's that one process's timing cannot tell from nothing on a
# shared machine: a thing that its bound keeps small (a string's 32,767 characters, a sheet's
# 16,384 columns) costs a few ms at 16n, and a ratio of two such figures says nothing of growth.
NOISE_FLOOR = 0.02


def things():
    found = []
    for name in MODULES:
        try:
            module = importlib.import_module(name)
        except ModuleNotFoundError as e:
            if e.name != name:
                raise
            continue
        found.extend(module.THINGS)
    return found


def run_once(argv, timeout):
    """CPU seconds and peak KiB of one process; None for the CPU when it failed or ran too long."""
    start = time.monotonic()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    while True:
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() - start > timeout:
            child.send_signal(signal.SIGKILL)
            pid, status, usage = os.wait4(child.pid, 0)
            child.returncode = -9
            return None, usage.ru_maxrss, "timeout"
        time.sleep(0.002)
    err = child.stderr.read().decode("utf-8", "replace").strip()
    child.stderr.close()
    cpu = usage.ru_utime + usage.ru_stime
    if os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0:
        return cpu, usage.ru_maxrss, ""
    return None, usage.ru_maxrss, err.splitlines()[-1] if err else f"status {status}"


class Launcher:
    """Starts the exports from a small process of its own. A child started from this process,
    which holds the files it writes, would report this process's peak as its own floor: Linux
    carries the parent's peak resident set into the child's through the vfork or fork before
    the exec. The launcher stays small, so the floor it leaves stays under a plain file's."""

    def __init__(self):
        self.process = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--launcher"],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def run(self, argv, timeout):
        self.process.stdin.write(json.dumps([argv, timeout]) + "\n")
        self.process.stdin.flush()
        return tuple(json.loads(self.process.stdout.readline()))

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def serve_launches():
    for line in sys.stdin:
        argv, timeout = json.loads(line)
        print(json.dumps(run_once(argv, timeout)), flush=True)
    return 0


LAUNCHER = None


def measure(argv, runs, timeout):
    best_cpu, peaks, error = None, [], ""
    for _ in range(runs):
        cpu, peak, error = LAUNCHER.run(argv, timeout)
        if cpu is None:
            return None, peak, error
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
        peaks.append(peak)
    return best_cpu, sorted(peaks)[len(peaks) // 2], ""


def roads(thing, build):
    """The exports the thing's files take: (label, argv maker)."""
    def program(name):
        return os.path.join(build, f"bench_{name}")
    if thing.suffix in (".csv", ".txt"):
        return [("qfx", lambda path: [program("StatementToQfx"), path, os.devnull])]
    text = ("text", lambda path: [program("WorkbookToText"), path, "-"])
    if thing.statement:
        return [text, ("qfx", lambda path: [program("WorkbookToQfx"), path, os.devnull])]
    return [text]


def sweep_thing(thing, road, make_argv, args):
    os.makedirs(args.work, exist_ok=True)
    stem = "".join(c if c.isalnum() else "_" for c in thing.name)

    def file_of(n):
        path = os.path.join(args.work, f"{stem}-{n}{thing.suffix}")
        content = thing.write(path, n)
        return path, content

    plain, _ = file_of(0)
    cpu0, peak0, error = measure(make_argv(plain), args.runs, args.timeout)
    if cpu0 is None:
        return {"thing": thing.name, "road": road, "error": f"plain file: {error}"}
    n = args.sizes.get((thing.name, road), thing.base)
    while True:
        path, content = file_of(n)
        if (thing.name, road) in args.sizes:
            cpu, peak, error = measure(make_argv(path), args.runs, args.timeout)
            break
        cpu, peak, error = measure(make_argv(path), args.runs, args.timeout)
        if cpu is None or cpu - cpu0 >= args.target or n >= thing.base * 64 or \
                (thing.limit and 32 * n > thing.limit):
            break
        os.remove(path)
        n *= 2
    rows = [(n, content, cpu, peak, error)]
    for k in (4 * n, 16 * n):
        if rows[-1][2] is None:
            rows.append((k, None, None, None, "not run"))
            continue
        path, content = file_of(k)
        cpu, peak, error = measure(make_argv(path), args.runs, args.timeout)
        rows.append((k, content, cpu, peak, error))
        os.remove(path)
    return summarise(thing, road, cpu0, peak0, rows)


def summarise(thing, road, cpu0, peak0, rows):
    result = {"thing": thing.name, "road": road, "plain_cpu": cpu0, "plain_peak_kib": peak0,
              "sizes": [{"n": n, "content": c, "cpu": t, "peak_kib": p, "error": e} for n, c, t, p, e in rows]}
    growth = []
    for (_, _, a, _, _), (_, _, b, _, _) in zip(rows, rows[1:]):
        # Below the floor, a process's CPU time is noise; the ratio counts from there.
        growth.append(None if a is None or b is None else max(b - cpu0, NOISE_FLOOR) / max(a - cpu0, NOISE_FLOOR))
    result["growth"] = growth
    last = rows[-1]
    result["memory"] = None if last[2] is None else max(last[3] - peak0, 0) * 1024 / max(last[1], 1)
    result["met"] = all(g is not None and g <= GROWTH_RULE for g in growth) and \
        result["memory"] is not None and result["memory"] <= MEMORY_RULE
    return result


def seconds(t):
    return "-" if t is None else (f"{t * 1000:.0f} ms" if t < 1 else f"{t:.2f} s")


def markdown(results):
    lines = ["| thing | road | n | content at 16n | CPU n / 4n / 16n (beyond plain) | growth per 4x | "
             "peak beyond plain at 16n | over content | rule |",
             "|---|---|---|---|---|---|---|---|---|"]
    for r in results:
        if "error" in r:
            lines.append(f"| {r['thing']} | {r['road']} | - | - | - | - | - | - | {r['error']} |")
            continue
        sizes = r["sizes"]
        cpus = " / ".join(seconds(None if s["cpu"] is None else s["cpu"] - r["plain_cpu"]) for s in sizes)
        errors = "; ".join(f"{s['n']}: {s['error']}" for s in sizes if s["error"])
        growth = " / ".join("-" if g is None else f"{g:.1f}x" for g in r["growth"])
        last = sizes[-1]
        content = "-" if last["content"] is None else f"{last['content'] / 1048576:.1f} MiB"
        beyond = "-" if last["peak_kib"] is None else f"{max(last['peak_kib'] - r['plain_peak_kib'], 0) / 1024:.1f} MiB"
        memory = "-" if r["memory"] is None else f"{r['memory']:.1f}x"
        verdict = "met" if r["met"] else "MISSED" + (f" ({errors})" if errors else "")
        lines.append(f"| {r['thing']} | {r['road']} | {sizes[0]['n']:,} | {content} | {cpus} | {growth} | "
                     f"{beyond} | {memory} | {verdict} |")
    return "\n".join(lines) + "\n"


def sizes_in(table):
    """The n of each thing and road in a table this sweep printed."""
    sizes = {}
    with open(table) as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) >= 3 and cells[2].replace(",", "").isdigit():
                sizes[(cells[0], cells[1])] = int(cells[2].replace(",", ""))
    return sizes


def main():
    global LAUNCHER
    if sys.argv[1:] == ["--launcher"]:
        return serve_launches()
    LAUNCHER = Launcher()
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build-rel", help="release build with the bench programs")
    parser.add_argument("--work", default="/tmp/moravex-sweep", help="folder for the files written")
    parser.add_argument("--only", action="append", default=[], help="things whose name holds this text")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--target", type=float, default=0.1, help="CPU seconds of n beyond the plain file's")
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--markdown", help="write the table here too")
    parser.add_argument("--json", help="write the figures here")
    parser.add_argument("--sizes-from", action="append", default=[],
                        help="take each thing's n from an earlier run's table (--markdown), so that a "
                        "run after a change weighs the same files as the one before it")
    args = parser.parse_args()
    results = []
    args.sizes = {}
    for table in args.sizes_from:
        args.sizes.update(sizes_in(table))
    for thing in things():
        if args.only and not any(t in thing.name for t in args.only):
            continue
        for road, make_argv in roads(thing, args.build):
            result = sweep_thing(thing, road, make_argv, args)
            results.append(result)
            print(markdown([result]).splitlines()[-1], flush=True)
    LAUNCHER.close()
    table = markdown(results)
    print("\n" + table)
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(table)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    return 0 if all(r.get("met") for r in results) else 1


if __name__ == "__main__":
    sys.exit(main())
