#!/usr/bin/python3
"""Whole-process benchmark: every road timed as a user runs it, beside its floor and its peers.

Each program is a process of its own, pinned to one core, converting one file (already in the
page cache). A road's programs run in rounds, one run of each per round, the order reversed
every other round, after a warm-up of our programs and the floors; a ratio is taken within a
round (neighbouring runs) and the median over the rounds is given with its min and max.
CPU time is user + system from wait4, in microseconds; peak memory the process's maximum
resident set (wait4's ru_maxrss), both taken by bench_RunPinned, which starts the program. The load average is read before every run and printed with
each figure: a figure taken while the load was above 2 is marked with "*". npm xlsx slows
most under load, so its ratio counts only from rounds at load below 2. Beside each road
stands the fixed cost of a process, measured on a 20-row file of its kind. Each speed target
is printed met or missed. On the bank files a road's program also converts the file four
times in one process, in three processes: the first pass against the median of the later
ones (the median of the three processes' ratios), each pass's system time and minor page
faults beside it (the later passes reuse memory the heap kept from the first, which a process
converting one file never can).

Files (kept in --work between runs; bench/make_workbooks.py writes the workbooks):
  bank-*       descriptions as banks write them (bench_GenerateInputs bank ...): 1,000,000
               statement rows in the US and the European layout, and the European rows
               again under a German bank's titles (bank-de: "Buchungstag", "Verwendungszweck",
               "Schecknummer", "Betrag", "Saldo", where the date and description titles are
               in no title list the converter holds); bank-de-dates: a German bank's
               four-column export (no check number) whose mixed-case descriptions carry
               days, times, pay periods and IBANs, balances in the millions, and
               bank-eu-dates, its rows under English titles; the first 200,000 rows as .xlsx by
               LibreOffice and by openpyxl, the first 65,000 as .xls by LibreOffice
  templates-*  the earlier benchmark's files (16 description templates; the workbooks 8
               payees), the second row of every table
For each file the generator's realism figures are printed: the share of distinct
descriptions, the share still distinct once every digit is removed, and the number of
distinct payees the converter derives.

Roads (--road, repeatable; all by default; each on both kinds of file):
  csv-us, csv-eu  statement CSV to QFX: bench_StatementToQfx with the window's defaults (FITIDs
                  made from the clock), bench_CsvFloor, ofxstatement; and bench_StatementToQfx
                  with deterministic references, in the same rounds, as a second row
                  ("deterministic references"). The clock-made file differs from run to run:
                  before timing, the harness checks that it is the deterministic one but for
                  what the clock writes (FITIDs, server time, zone of the dates), its FITIDs
                  distinct; the byte-for-byte comparisons are made on deterministic references
  csv-de          the same on the German-titled file (bank only), whose QFX must be the
                  European file's byte for byte
  csv-de-dates    the same on the German export (bank only), whose QFX must be its
                  English-titled twin's byte for byte
  xlsx-lo, xlsx-openpyxl, xls-lo
                  the workbook reader alone (open, the active sheet as text into memory):
                  bench_WorkbookToText, bench_XlsxFloor / bench_XlsFloor, openpyxl
                  read-only and npm xlsx 0.18.5 (.xlsx), xlrd 1.2 (.xls)
  qfx-xlsx-lo, qfx-xls-lo
                  the user's road, a workbook statement to its QFX as the window takes it:
                  bench_WorkbookToQfx beside the reader alone and the CSV road on the
                  reader's own text saved as .csv, both with deterministic references;
                  9 rounds, as each round's ratio holds the noise of three runs, not two
  xls-biff5, xls-biff2
                  older formats (bench_GenerateInputs), bench_WorkbookToText and xlrd

Options: --quick (a tenth of the rows, 3 rounds), --rounds N, --cores LIST (default 2;
with several, e.g. 1,3,5,7, several roads run at once, each wholly on one of the cores),
--kind bank|templates (repeatable; both by default), --no-passes,
--build DIR (a release build with -DMORAVEX_BUILD_BENCH=ON; default build-rel),
--work DIR (default $TMPDIR/moravex-whole-process), --no-peers, --markdown FILE (the summary
tables, for the README). npm xlsx is looked for in $MORAVEX_NPM_XLSX/node_modules, by default
in the build's own folder npm-xlsx (npm install --prefix build-rel/npm-xlsx xlsx@0.18.5);
ofxstatement is Debian's package; a peer that is missing is skipped with a note.

Run:  /usr/bin/python3 bench/whole_process.py --road csv-us --quick
"""
import argparse
import concurrent.futures
import datetime
import filecmp
import os
import platform
import queue
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import make_workbooks  # noqa: E402

LOADED = 2.0  # a figure taken above this load average is marked
MiB = 1024 * 1024


# ---- running one process -------------------------------------------------------------------

def load_average():
    with open('/proc/loadavg') as f:
        return float(f.read().split()[0])


LAUNCHER = []  # bench_RunPinned of the build in use


def run(argv, core, env=None):
    """One run pinned to core, through bench_RunPinned: CPU (us) and peak from wait4.
    Raises on a failure."""
    out, err = tempfile.TemporaryFile(), tempfile.TemporaryFile()
    fd, report = tempfile.mkstemp(prefix='moravex-run-')
    os.close(fd)
    load = load_average()
    try:
        subprocess.run(LAUNCHER + [str(core), report] + argv, stdout=out, stderr=err, env=env, check=True)
        with open(report) as f:
            cpu, wall, peak, status = (int(x) for x in f.read().split())
    finally:
        os.remove(report)
    out.seek(0)
    err.seek(0)
    stdout, stderr = out.read().decode('utf-8', 'replace'), err.read().decode('utf-8', 'replace')
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        raise RuntimeError('%s failed (%s): %s' % (os.path.basename(argv[0]), status, stderr[-1500:]))
    return {'cpu': cpu, 'wall': wall / 1e6, 'peak': peak * 1024, 'load': load, 'out': stdout, 'err': stderr}


def program(name, argv, env=None, check=None, peer=False):
    return {'name': name, 'argv': argv, 'env': env, 'check': check or (lambda r: None), 'peer': peer}


# ---- figures -------------------------------------------------------------------------------

def secs(us):
    return '%.3f s' % (us / 1e6) if us >= 100000 else '%.1f ms' % (us / 1e3)


def spread(values, fmt):
    return '%s (%s-%s)' % (fmt(statistics.median(values)), fmt(min(values)), fmt(max(values)))


def loads_text(loads):
    text = '%.1f' % min(loads) if min(loads) == max(loads) else '%.1f-%.1f' % (min(loads), max(loads))
    return text + (' *' if max(loads) > LOADED else '')


def times(x):
    return '%.2fx' % x


PLUGIN = '''
from decimal import Decimal
from ofxstatement.parser import CsvStatementParser
from ofxstatement.plugin import Plugin
import csv


class _Parser(CsvStatementParser):
    # Date, Description, Check Number, Amount, Balance
    mappings = {"date": 0, "memo": 1, "payee": 1, "check_no": 2, "amount": 3}

    def __init__(self, fin, european):
        super().__init__(fin)
        self.european = european
        self.date_format = "%d.%m.%Y" if european else "%m/%d/%Y"

    def split_records(self):
        reader = csv.reader(self.fin, delimiter=";" if self.european else ",")
        next(reader)  # the titles
        return reader

    def parse_decimal(self, value):
        if self.european:
            value = value.replace(".", "").replace(",", ".")
        return Decimal(value)

    def parse_record(self, line):
        sl = super().parse_record(line)
        sl.check_no = sl.check_no or None
        sl.id = str(self.cur_record)
        sl.trntype = "DEBIT" if sl.amount < 0 else "CREDIT"
        return sl


class _Plugin(Plugin):
    european = False
    four = False  # Date, Description, Amount, Balance

    def get_parser(self, filename):
        parser = _Parser(open(filename, encoding="utf-8", newline=""), self.european)
        if self.four:
            parser.mappings = {"date": 0, "memo": 1, "payee": 1, "amount": 2}
        parser.statement.currency = "USD"
        parser.statement.account_id = "1"
        return parser


class UsPlugin(_Plugin):
    european = False


class EuPlugin(_Plugin):
    european = True


class EuFourPlugin(_Plugin):
    european = True
    four = True
'''


def ofxstatement_env(work):
    """The CSV plugin, made findable through a distribution folder on PYTHONPATH (Debian's
    ofxstatement ships no CSV plugin)."""
    folder = os.path.join(work, 'ofxstatement-plugin')
    dist = os.path.join(folder, 'moravex_bench_csv-1.0.dist-info')
    os.makedirs(dist, exist_ok=True)
    with open(os.path.join(folder, 'moravex_bench_csv.py'), 'w') as f:
        f.write(PLUGIN)
    with open(os.path.join(dist, 'METADATA'), 'w') as f:
        f.write('Metadata-Version: 2.1\nName: moravex-bench-csv\nVersion: 1.0\n')
    with open(os.path.join(dist, 'entry_points.txt'), 'w') as f:
        f.write('[ofxstatement]\nmoravex-us = moravex_bench_csv:UsPlugin\nmoravex-eu = moravex_bench_csv:EuPlugin\n'
                'moravex-eu4 = moravex_bench_csv:EuFourPlugin\n')
    env = dict(os.environ)
    env['PYTHONPATH'] = folder
    env['HOME'] = work  # no user configuration of ofxstatement is read
    return env


def measure(road, core):
    say = road['log'].append
    """Warm-up, then the rounds; returns {program name: [run or None per round]}."""
    progs = road['programs']
    for p in progs:
        if not p['peer']:
            p['check'](run(p['argv'], core, p['env']))
    results = {p['name']: [] for p in progs}
    for k in range(road['rounds']):
        order = progs if k % 2 == 0 else progs[::-1]
        for p in order:
            try:
                r = run(p['argv'], core, p['env'])
                p['check'](r)
            except RuntimeError as e:
                say('    %s: %s' % (p['name'], str(e).strip()[:300]))
                r = None
            results[p['name']].append(r)
        say('    round %d  %s' % (k + 1, '  '.join(
            '%s %s (load %.1f)' % (p['name'], secs(results[p['name']][-1]['cpu']), results[p['name']][-1]['load'])
            for p in progs if results[p['name']][-1] is not None)))
    return results


def runs_of(results, name):
    return [r for r in results.get(name, []) if r is not None]


def per_round(results, a, b, below=None):
    """a's CPU over b's within each round (both ran), optionally only where both ran below load `below`."""
    out = []
    for ra, rb in zip(results.get(a, []), results.get(b, [])):
        if ra and rb and rb['cpu'] and (below is None or max(ra['load'], rb['load']) < below):
            out.append((ra['cpu'] / rb['cpu'], max(ra['load'], rb['load'])))
    return out


def target(label, value, limit, at_most=True, loads=None, note=''):
    if value is None:
        return {'label': label, 'text': '%s: n/a%s' % (label, note), 'met': None}
    met = value <= limit if at_most else value >= limit
    mark = ' *' if loads and max(loads) > LOADED else ''
    return {'label': label, 'met': met,
            'text': '%s %s %s: %.2fx%s %s' % (label, '<=' if at_most else '>=', times(limit), value, mark,
                                             'met' if met else 'MISSED')}


def ratio_figure(pairs):
    if not pairs:
        return None, None
    values = [p[0] for p in pairs]
    return statistics.median(values), '%s (%s-%s), load %s' % (times(statistics.median(values)), times(min(values)),
                                                            times(max(values)), loads_text([p[1] for p in pairs]))


def report(road, results, fixed, second=None):
    """Logs the road's figures and targets; returns its summary row. With second (the road's
    'second' entry: a program of the road's rounds that is a row of its own, with its name
    and targets), that program's row, its ratios to the road's programs but the first."""
    say = road['log'].append
    ours = second['ours'] if second else road['programs'][0]['name']
    mine = runs_of(results, ours)
    basis, basis_name = road['basis']
    row = {'road': second['road'] if second else road['name'], 'file': road['label'], 'fixed': fixed,
           'targets': [], 'others': []}
    for p in [] if second else road['programs']:
        rs = runs_of(results, p['name'])
        if not rs:
            continue
        cpu = [r['cpu'] for r in rs]
        peak = statistics.median(r['peak'] for r in rs)
        line = '    %-14s cpu %s | wall %s | peak %.1f MiB (%.2fx %s) | load %s' % (
            p['name'], spread(cpu, secs), spread([r['wall'] for r in rs], lambda w: '%.3f s' % w), peak / MiB,
            peak / basis, basis_name, loads_text([r['load'] for r in rs]))
        if p['name'] == 'floor':
            rate = road['throughput'][0] / MiB / (statistics.median(cpu) / 1e6)
            line += ' | %.0f MiB/s of %s' % (rate, road['throughput'][1])
            row['floor_rate'] = '%.0f MiB/s' % rate
        say(line)
    if not mine:
        return row
    if second:
        say('    %s:' % second['road'])
    loads = [r['load'] for r in mine]
    row['cpu'] = spread([r['cpu'] for r in mine], secs)
    row['load'] = loads_text(loads)
    peak = statistics.median(r['peak'] for r in mine)
    row['peak'] = '%.1f MiB, %.2fx %s' % (peak / MiB, peak / basis, basis_name)
    for p in [p for p in road['programs'][1:] if p['name'] != ours]:
        below = LOADED if p['name'] == 'npm xlsx' else None
        pairs = per_round(results, p['name'], ours, below) if p['peer'] else per_round(results, ours, p['name'])
        value, text = ratio_figure(pairs)
        if text is None and below:
            text = 'n/a (no round at load below %g)' % below
        if text is None:
            continue
        if p['peer']:
            text = '%s / ours %s' % (p['name'], text)
        else:
            text = 'ours / %s %s' % (p['name'], text)
        say('    ' + text)
        row['others'].append(text)
        row.setdefault('ratios', {})[p['name']] = (value, [q[1] for q in pairs])
    for t in (second or road)['targets'](results, row, say):
        say('    target: ' + t['text'])
        row['targets'].append(t)
    return row


PASS_PROCESSES = 3


def passes(road, core):
    """The first conversion of a process against the later ones (four in one process), the
    median over PASS_PROCESSES processes: one process is one sample, and a machine whose speed
    drifts within seconds moves a single first pass as much as the effect measured."""
    argv = road['programs'][0]['argv']
    ratios = []
    for _ in range(PASS_PROCESSES):
        r = run([argv[0], '--passes', '4'] + argv[1:], core)
        found = re.findall(r'^pass \d+ cpu ([0-9.]+) wall [0-9.]+ system ([0-9.]+) faults (\d+)', r['err'], re.M)
        t = [float(cpu) for cpu, _, _ in found]
        ratio = t[0] / statistics.median(t[1:]) if len(t) > 1 and statistics.median(t[1:]) else float('nan')
        ratios.append(ratio)
        road['log'].append('    four passes in one process, cpu: %s; first / median of later %.2f (load %.1f); '
                           'system: %s; minor page faults: %s'
                           % (' '.join('%.3f' % x for x in t), ratio, r['load'],
                              ' '.join('%.3f' % float(system) for _, system, _ in found),
                              ' '.join(faults for _, _, faults in found)))
    ratio = statistics.median(ratios)
    road['log'].append('    first pass / later, median of %d processes: %.2f' % (PASS_PROCESSES, ratio))
    return ratio


# ---- the files -----------------------------------------------------------------------------

def generate(build, args_list, path):
    if not os.path.exists(path):
        subprocess.run([os.path.join(build, 'bench_GenerateInputs')] + args_list + [path], check=True)
    return path


def figures(build, layout, csv_path, label):
    """The generator's realism figures of a statement CSV (kept beside it)."""
    cached = csv_path + '.figures'
    if not os.path.exists(cached):
        p = subprocess.run([os.path.join(build, 'bench_GenerateInputs'), 'figures', layout, csv_path],
                           capture_output=True, text=True, check=True)
        with open(cached, 'w') as f:
            f.write(p.stdout)
    with open(cached) as f:
        words = f.read().split()
    got = dict(zip(words[::2], words[1::2]))
    return {'file': label, 'rows': int(got['rows']), 'distinct': float(got['distinct']),
            'letters': float(got['distinct-without-digits']), 'payees': int(got['payees'])}


def sheet_xml(path):
    """Bytes of the unpacked worksheet XML, and of the worksheets with the shared strings."""
    with zipfile.ZipFile(path) as z:
        sheets = sum(i.file_size for i in z.infolist() if i.filename.startswith('xl/worksheets/'))
        strings = sum(i.file_size for i in z.infolist() if i.filename == 'xl/sharedStrings.xml')
    return sheets, sheets + strings


def qfx_count(path):
    with open(path, 'rb') as f:
        return f.read().count(b'<STMTTRN>')


def expect_qfx(path, rows):
    def check(r):
        found = qfx_count(path)
        if found != rows:
            raise RuntimeError('wrote %d transactions of %d' % (found, rows))
    return check


def expect_cells(least):
    def check(r):
        cells = int(r['out'].split()[1])
        if cells < least:
            raise RuntimeError('read %d cells, expected at least %d' % (cells, least))
    return check


def expect_text(size):
    def check(r):
        if int(r['out'].split()[0]) != size:
            raise RuntimeError('text of %s bytes, the first run gave %d' % (r['out'].strip(), size))
    return check


# ---- the roads -----------------------------------------------------------------------------

def bin_(args, name):
    return os.path.join(args.build, name)


def same_qfx_as_english(args, path, rows, layout, twin):
    """Raises unless the file writes the QFX its rows write under the English titles (the
    generator's file `twin`), so that the road times a conversion that found every column."""
    english = generate(args.build, ['bank', twin, str(rows)], os.path.join(args.work, 'bank-%s-%d.csv' % (twin, rows)))
    written = []
    for source in (english, path):
        written.append(os.path.join(args.work, 'out-titles-%s.QFX' % os.path.basename(source)[:-4]))
        run([bin_(args, 'bench_StatementToQfx'), '--layout', layout, '--references', 'deterministic', source,
             written[-1]], args.cores[0])
    if not filecmp.cmp(written[0], written[1], shallow=False):
        raise RuntimeError('%s writes another QFX than %s: compare %s with %s' % (path, english, *written))


ZONE = re.compile(rb'\[[^\]]*\](\r?\n)$')


def clock_made_as_deterministic(clock, deterministic, rows):
    """Raises unless the QFX file written with clock-made identifiers (clock) is the one written
    with deterministic references (deterministic) but for what the clock writes: every FITID
    (each of rows distinct and none the deterministic one), the server time, the zone of every
    date. So the road with the window's default takes every decision the compared road takes.
    A bank's reference is the FITID in both; the clock makes the others."""
    ids = set()
    made = 0
    with open(clock, 'rb') as a, open(deterministic, 'rb') as b:
        for n, (x, y) in enumerate(zip(a, b), 1):
            if x.startswith(b'<FITID>') and y.startswith(b'<FITID>'):
                ids.add(x)
                made += x != y
            elif x != y and not (x.startswith(b'<DTSERVER>') and y.startswith(b'<DTSERVER>')) and \
                    ZONE.sub(rb'\1', x) != ZONE.sub(rb'\1', y):
                raise RuntimeError('%s differs from %s beyond the clock at line %d: %r against %r'
                                   % (clock, deterministic, n, x[:200], y[:200]))
        if a.read(1) or b.read(1):
            raise RuntimeError('%s and %s differ in length' % (clock, deterministic))
    if len(ids) != rows or not made:
        raise RuntimeError('%s has %d distinct FITIDs for %d transactions, %d made by the clock'
                           % (clock, len(ids), rows, made))


def csv_road(args, name, kind):
    titles = name[4:]  # us, eu, de (the European rows under German titles), or de-dates
    layout = 'eu' if titles in ENGLISH_TWIN else titles
    rows = 100000 if args.quick else 1000000
    mode = 'bank' if kind == 'bank' else 'statement'
    path = generate(args.build, [mode, titles, str(rows)], os.path.join(args.work, '%s-%s-%d.csv' % (kind, titles, rows)))
    small = generate(args.build, [mode, titles, '20'], os.path.join(args.work, '%s-%s-20.csv' % (kind, titles)))
    if titles in ENGLISH_TWIN:
        same_qfx_as_english(args, path, rows, layout, ENGLISH_TWIN[titles])
    out = os.path.join(args.work, 'out-%s-%s' % (name, kind))
    # The window's default (clock-made identifiers) is the road; deterministic references, whose
    # file is the same at every run, its second row.
    ours = [bin_(args, 'bench_StatementToQfx'), '--layout', layout]
    deterministic = ours + ['--references', 'deterministic', path, out + '-deterministic.QFX']
    progs = [program('Moravex', ours + [path, out + '-ours.QFX'], check=expect_qfx(out + '-ours.QFX', rows)),
             program('floor', [bin_(args, 'bench_CsvFloor'), '--layout', layout, path, out + '-floor.QFX'],
                     check=expect_qfx(out + '-floor.QFX', rows)),
             program('deterministic', deterministic, check=expect_qfx(out + '-deterministic.QFX', rows))]
    for p in progs[0], progs[2]:
        run(p['argv'], args.cores[0])
    clock_made_as_deterministic(out + '-ours.QFX', out + '-deterministic.QFX', rows)
    if not args.no_peers:
        if shutil.which('ofxstatement'):
            plugin = 'moravex-' + layout + ('4' if titles == 'de-dates' else '')  # four columns: no check number
            progs.append(program('ofxstatement', ['/usr/bin/python3', shutil.which('ofxstatement'), 'convert', '-t',
                                                  plugin, path, out + '-peer.ofx'],
                                 env=ofxstatement_env(args.work), check=expect_qfx(out + '-peer.ofx', rows), peer=True))
        else:
            print('  ofxstatement missing (apt-get install ofxstatement): peer skipped')
    size = os.path.getsize(path)

    def targets(ours, cpu, peak):
        def judge(results, row, say):
            value, loads = row.get('ratios', {}).get('floor', (None, None))
            peaks = [r['peak'] for r in runs_of(results, ours)]
            return [target('CPU / floor', value, cpu, loads=loads),
                    target('peak / file', statistics.median(peaks) / size if peaks else None, peak)]
        return judge
    default = (6.5, 2.7) if layout == 'us' else (10, 3)
    return {'name': name, 'label': '%s, %s layout%s, %s rows, %.1f MiB' % (
                KIND_LABEL[kind], layout.upper() if layout == 'us' else 'European', TITLES_LABEL.get(titles, ''),
                format(rows, ','), size / MiB),
            'rows': rows, 'programs': progs, 'basis': (size, 'the file'), 'throughput': (size, 'file'),
            'targets': targets('Moravex', *default),
            'second': {'ours': 'deterministic', 'road': name + ', deterministic references',
                       'targets': targets('deterministic', 8 if layout == 'us' else 10, 3)},
            'fixed': [bin_(args, 'bench_StatementToQfx'), '--layout', layout, small, out + '-small.QFX'],
            'figures': figures(args.build, titles, path, '%s-%s-%d.csv' % (kind, titles, rows)),
            'rounds': args.rounds or (3 if args.quick or rows >= 1000000 else 5)}


# The files under German titles, and the generator's name of their rows under English ones.
ENGLISH_TWIN = {'de': 'eu', 'de-dates': 'eu-dates'}
TITLES_LABEL = {'de': ', German titles', 'de-dates': ', German export with dates in its descriptions'}


WRITER = {'xlsx-lo': 'lo-xlsx', 'xlsx-openpyxl': 'openpyxl-xlsx', 'xls-lo': 'lo-xls',
          'qfx-xlsx-lo': 'lo-xlsx', 'qfx-xls-lo': 'lo-xls'}
KIND_LABEL = {'bank': 'bank', 'templates': '16 templates'}


def workbook_files(args, name, kind):
    writer = WRITER[name]
    rows = make_workbooks.WRITERS[writer] // (10 if args.quick else 1)
    path = make_workbooks.workbook(args.build, args.work, kind, writer, rows)
    small = make_workbooks.workbook(args.build, args.work, kind, writer, 20)
    source = make_workbooks.source_csv(args.build, args.work, kind, rows)
    who = 'LibreOffice' if writer.startswith('lo') else 'openpyxl'
    ext = writer.split('-')[1]
    label = '.%s by %s, %s, %s rows x 8, %.1f MiB' % (ext, who, KIND_LABEL[kind] if kind == 'bank' else 'earlier (8 payees)',
                                                     format(rows, ','), os.path.getsize(path) / MiB)
    return path, small, source, rows, ext, label


def reader_road(args, name, kind):
    path, small, source, rows, ext, label = workbook_files(args, name, kind)
    out = os.path.join(args.work, 'out-%s-%s' % (name, kind))
    size = os.path.getsize(path)
    first = run([bin_(args, 'bench_WorkbookToText'), path, out + '-text.csv'], args.cores[0])
    with open(out + '-text.csv', 'rb') as f:
        lines = f.read().count(b'\n')
    if lines != rows:
        raise RuntimeError('our text of %s holds %d lines of %d' % (path, lines, rows))
    progs = [program('Moravex', [bin_(args, 'bench_WorkbookToText'), path, '-'], check=expect_text(int(first['out'])))]
    floor = 'bench_XlsFloor' if ext == 'xls' else 'bench_XlsxFloor'
    progs.append(program('floor', [bin_(args, floor), path, out + '-floor.txt']))
    cells = (rows - 1) * 7
    if not args.no_peers:
        if ext == 'xls':
            progs.append(program('xlrd', ['/usr/bin/python3', os.path.join(HERE, 'xlrd_peer.py'), path],
                                 check=expect_cells(cells), peer=True))
        else:
            progs.append(program('openpyxl', ['/usr/bin/python3', os.path.join(HERE, 'openpyxl_peer.py'), path],
                                 check=expect_cells(cells), peer=True))
            modules = os.environ.get('MORAVEX_NPM_XLSX') or os.path.join(args.build, 'npm-xlsx')
            if os.path.exists(os.path.join(modules, 'node_modules', 'xlsx', 'package.json')):
                progs.append(program('npm xlsx', ['node', os.path.join(HERE, 'npm_xlsx_peer.js'), modules, path],
                                     check=expect_cells(cells), peer=True))
            else:
                print('  npm xlsx not found in %s/node_modules: peer skipped' % modules)
    if ext == 'xlsx':
        sheets, xml = sheet_xml(path)
        basis, throughput = (xml, 'the sheet and string XML'), (sheets, 'sheet XML')
    else:
        basis, throughput = (size, 'the file'), (size, 'file')

    def targets(results, row, say):
        ratios = row.get('ratios', {})
        value, loads = ratios.get('floor', (None, None))
        peaks = [r['peak'] for r in runs_of(results, 'Moravex')]
        peak = statistics.median(peaks) / basis[0] if peaks else None
        got = [target('CPU / floor', value, 3, loads=loads),
               target('peak / ' + ('XML' if ext == 'xlsx' else 'file'), peak, 0.8 if ext == 'xlsx' else 3.5)]
        if ext == 'xlsx' and not args.no_peers:
            npm, loads = ratios.get('npm xlsx', (None, None))
            got.append(target('npm xlsx / ours', npm, 20, at_most=False, loads=loads,
                              note=' (no round at load below 2)' if npm is None else ''))
        return got
    return {'name': name, 'label': label, 'rows': rows, 'programs': progs, 'basis': basis, 'throughput': throughput,
            'targets': targets, 'fixed': [bin_(args, 'bench_WorkbookToText'), small, '-'],
            'figures': figures(args.build, 'us', source, os.path.basename(path)),
            'rounds': args.rounds or (3 if args.quick else 5)}


def qfx_road(args, name, kind):
    """The user's road, beside the reader alone and the CSV road on the reader's own text."""
    path, small, source, rows, ext, label = workbook_files(args, name, kind)
    out = os.path.join(args.work, 'out-%s-%s' % (name, kind))
    size = os.path.getsize(path)
    text = out + '-text.csv'
    run([bin_(args, 'bench_WorkbookToText'), path, text], args.cores[0])
    qfx_rows = rows - 1
    progs = [program('Moravex', [bin_(args, 'bench_WorkbookToQfx'), path, out + '-ours.QFX'],
                     check=expect_qfx(out + '-ours.QFX', qfx_rows)),
             program('reader', [bin_(args, 'bench_WorkbookToText'), path, '-']),
             program('text as .csv', [bin_(args, 'bench_StatementToQfx'), '--layout', 'us', '--references',
                                      'deterministic', text, out + '-text.QFX'],
                     check=expect_qfx(out + '-text.QFX', qfx_rows))]
    if ext == 'xlsx':
        _, xml = sheet_xml(path)
        basis = (xml, 'the sheet and string XML')
    else:
        basis = (size, 'the file')

    def targets(results, row, say):
        sums = []
        freed = []
        for ours, reader, csv_ in zip(results['Moravex'], results['reader'], results['text as .csv']):
            if ours and reader and csv_:
                sums.append((ours['cpu'] / (reader['cpu'] + csv_['cpu']), max(ours['load'], reader['load'], csv_['load'])))
                at = re.search(r'workbook freed, peak (\d+) kB', ours['err'])
                freed.append((int(at.group(1)) * 1024, reader['peak']))
        value, text = ratio_figure(sums)
        if text:
            say('    ours / (reader + text as .csv), per round: ' + text)
            row['others'].append('ours / (reader + text as .csv) ' + text)
        peak_ratio = statistics.median(f / r for f, r in freed) if freed else None
        at_free = statistics.median(f for f, _ in freed) if freed else None
        if at_free:
            say('    peak up to the workbook freed %.1f MiB (%.2fx %s), %.2fx the reader alone'
                  % (at_free / MiB, at_free / basis[0], basis[1], peak_ratio))
            row['others'].append('peak until the workbook is freed %.1f MiB, %.2fx the reader\'s' % (at_free / MiB, peak_ratio))
        return [target('CPU / (reader + text as .csv)', value, 1.0, loads=[s[1] for s in sums]),
                target('peak until freed / reader\'s peak', peak_ratio, 1.2),
                target('peak until freed / ' + ('XML' if ext == 'xlsx' else 'file'),
                       at_free / basis[0] if at_free else None, 0.8 if ext == 'xlsx' else 3.5)]
    return {'name': name, 'label': label + ' to QFX', 'rows': rows, 'programs': progs, 'basis': basis,
            'throughput': (size, 'file'), 'targets': targets,
            'fixed': [bin_(args, 'bench_WorkbookToQfx'), small, out + '-small.QFX'],
            'rounds': args.rounds or (3 if args.quick else 9)}


def older_road(args, name, kind):
    """The older layouts, made by our own generator; no floor reads them."""
    rows = 1600 if args.quick else 16000
    fmt = name[4:]
    path = generate(args.build, [fmt, str(rows)], os.path.join(args.work, '%s-%d.xls' % (fmt, rows)))
    small = generate(args.build, [fmt, '20'], os.path.join(args.work, '%s-20.xls' % fmt))
    progs = [program('Moravex', [bin_(args, 'bench_WorkbookToText'), path, '-'])]
    if not args.no_peers:
        progs.append(program('xlrd', ['/usr/bin/python3', os.path.join(HERE, 'xlrd_peer.py'), path],
                             check=expect_cells(rows * 10), peer=True))
    size = os.path.getsize(path)
    return {'name': name, 'label': '.xls %s, %s rows x 10, %.1f MiB' % (fmt.upper(), format(rows, ','), size / MiB),
            'rows': rows, 'programs': progs, 'basis': (size, 'the file'), 'throughput': (size, 'file'),
            'targets': lambda results, row, say: [], 'fixed': [bin_(args, 'bench_WorkbookToText'), small, '-'],
            'rounds': args.rounds or (3 if args.quick else 5)}


ROADS = ['csv-us', 'csv-eu', 'csv-de', 'csv-de-dates', 'xlsx-lo', 'xlsx-openpyxl', 'xls-lo', 'qfx-xlsx-lo', 'qfx-xls-lo', 'xls-biff5',
         'xls-biff2']


def make_road(args, name, kind):
    if name.startswith('csv'):
        return csv_road(args, name, kind)
    if name.startswith('qfx'):
        return qfx_road(args, name, kind)
    if name.startswith('xls-biff'):
        return older_road(args, name, kind)
    return reader_road(args, name, kind)


def fixed_cost(road, core):
    """The median CPU of five runs on a 20-row file of the road's kind."""
    cpu = [run(road['fixed'], core)['cpu'] for _ in range(5)]
    return secs(statistics.median(cpu))


# ---- the summary ---------------------------------------------------------------------------

def machine():
    model = ''
    with open('/proc/cpuinfo') as f:
        for line in f:
            if line.startswith('model name'):
                model = line.split(':', 1)[1].strip()
                break
    commit = subprocess.run(['git', '-C', ROOT, 'rev-parse', '--short', 'HEAD'], capture_output=True,
                            text=True).stdout.strip()
    return '%s, %d cores, Linux %s, build of %s' % (model, os.cpu_count(), platform.release(), commit)


def summary(rows, files, started, args):
    pinned = ('core %d' % args.cores[0] if len(args.cores) == 1
              else 'one of cores %s' % ', '.join(map(str, args.cores)))
    lines = ['Taken %s UTC on %s%s; each program a process of its own, pinned to %s; load average %s over the run '
             '(a figure marked * was taken above %g).' % (started, machine(), ', a tenth of the rows (--quick)' if args.quick else '',
                                                          pinned, loads_text(LOADS) if LOADS else '?', LOADED), '']
    lines += ['| file | rows | distinct descriptions | distinct without digits | payees derived |',
              '|---|---|---|---|---|']
    for f in files:
        lines.append('| %s | %s | %.1f%% | %.1f%% | %s |' % (f['file'], format(f['rows'], ','), 100 * f['distinct'],
                                                          100 * f['letters'], format(f['payees'], ',')))
    lines += ['', '| floor | file | throughput (CPU) |', '|---|---|---|']
    for r in rows:
        if r.get('floor_rate'):
            lines.append('| %s | %s | %s |' % (FLOOR_NAME.get(r['road'], ''), r['file'], r['floor_rate']))
    lines += ['', '| road | file | Moravex CPU, median (min-max) | fixed cost (20 rows) | beside it | peak | load | targets |',
              '|---|---|---|---|---|---|---|---|']
    for r in rows:
        lines.append('| %s | %s | %s | %s | %s | %s | %s | %s |' % (
            r['road'], r['file'], r.get('cpu', '-'), r['fixed'], '; '.join(r['others']) or '-', r.get('peak', '-'),
            r.get('load', '-'), '; '.join(t['text'] for t in r['targets']) or '-'))
    return '\n'.join(lines) + '\n'


FLOOR_NAME = {'csv-us': 'bench_CsvFloor', 'csv-eu': 'bench_CsvFloor', 'csv-de': 'bench_CsvFloor',
              'csv-de-dates': 'bench_CsvFloor', 'xlsx-lo': 'bench_XlsxFloor',
              'xlsx-openpyxl': 'bench_XlsxFloor', 'xls-lo': 'bench_XlsFloor'}
LOADS = []


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--road', action='append', choices=ROADS)
    parser.add_argument('--kind', action='append', choices=['bank', 'templates'])
    parser.add_argument('--quick', action='store_true')
    parser.add_argument('--rounds', type=int)
    parser.add_argument('--cores', default='2',
                        help='cores to run on, e.g. 1,3,5: each road runs wholly on one of them, several roads at once')
    parser.add_argument('--build', default=os.path.join(ROOT, 'build-rel'))
    parser.add_argument('--work', default=os.path.join(tempfile.gettempdir(), 'moravex-whole-process'))
    parser.add_argument('--no-peers', action='store_true')
    parser.add_argument('--no-passes', action='store_true')
    parser.add_argument('--markdown')
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    args.cores = [int(c) for c in args.cores.split(',')]
    LAUNCHER.append(os.path.join(args.build, 'bench_RunPinned'))
    os.makedirs(args.work, exist_ok=True)
    started = datetime.datetime.now(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M')
    print('%s UTC, %s' % (started, machine()))
    roads = []
    for name in args.road or ROADS:
        for kind in args.kind or ['bank', 'templates']:
            # The older formats and the German titles are bank files only.
            if not ((name.startswith('xls-biff') or name.startswith('csv-de')) and kind != 'bank'):
                road = make_road(args, name, kind)
                road.update(kind=kind, log=[])
                roads.append(road)
    files = []
    for road in roads:
        if road.get('figures') and road['figures']['file'] not in [f['file'] for f in files]:
            files.append(road['figures'])
    lock = threading.Lock()

    def measure_road(road, core):
        fixed = fixed_cost(road, core)
        road['log'].insert(0, '\n== %s: %s; %d rounds on core %d; a process\'s fixed cost %s (20 rows)'
                           % (road['name'], road['label'], road['rounds'], core, fixed))
        if road.get('figures'):
            f = road['figures']
            road['log'].insert(1, '   descriptions: %.1f%% distinct, %.1f%% distinct without digits; %s payees derived'
                               % (100 * f['distinct'], 100 * f['letters'], format(f['payees'], ',')))
        results = measure(road, core)
        with lock:
            LOADS.extend(r['load'] for rs in results.values() for r in rs if r)
        row = report(road, results, fixed)
        rows = [row] + ([report(road, results, fixed, road['second'])] if road.get('second') else [])
        if road['kind'] == 'bank' and not args.no_passes and not road['name'].startswith('xls-biff'):
            row['targets'].append(target('first pass / later', passes(road, core), 1.2))
        with lock:
            print('\n'.join(road['log']), flush=True)
        return rows

    cores = queue.Queue()
    for core in args.cores:
        cores.put(core)

    def on_a_free_core(road):
        core = cores.get()
        try:
            return measure_road(road, core)
        finally:
            cores.put(core)
    # The longest roads first, so the cores finish together.
    order = sorted(roads, key=lambda r: -r['rows'] * (10 if r['name'].startswith('csv') else 1))
    with concurrent.futures.ThreadPoolExecutor(len(args.cores)) as pool:
        done = dict(zip((id(r) for r in order), pool.map(on_a_free_core, order)))
    rows = [row for r in roads for row in done[id(r)]]
    text = summary(rows, files, started, args)
    print('\n' + text)
    if args.markdown:
        with open(args.markdown, 'w') as f:
            f.write(text)


if __name__ == '__main__':
    main()
