#!/usr/bin/python3
"""Whole-process benchmark: each road timed as a user runs it, beside its floor and its peers.

Every run is a new process converting one file (already read once, so it sits in the page
cache) into a new output file. For each other program of a road (the floor, each peer) the
script runs one warm-up of ours and of it, then alternates ours and it, pinned to one core,
for the counted pairs, and prints min/median/max of CPU time (user + system) and wall time,
the ratios taken pair by pair, the peak resident set (/usr/bin/time -v) and the load average
at the start of each pair. It also runs our driver with four passes in one process and
prints each pass's CPU time (the first conversion of a process against the later ones).

Roads (--road, repeatable; all by default):
  csv-us         statement CSV, US layout, 1,000,000 rows: bench_StatementToQfx, bench_CsvFloor,
                 Debian's ofxstatement 0.7.1 with this script's own CSV plugin
  csv-eu         the same in the European layout (";", day first, decimal comma)
  xlsx-lo        .xlsx 200,000 x 8 written by LibreOffice headless: bench_WorkbookToText,
                 bench_XlsxFloor, openpyxl read-only, npm xlsx 0.18.5
  xlsx-openpyxl  .xlsx 200,000 x 8 written by openpyxl write_only, the balance a formula
                 with its stored result
  xls-lo         .xls 65,000 x 8 written by LibreOffice: bench_WorkbookToText, bench_XlsFloor,
                 xlrd 1.2
  xls-biff5      .xls 16,000 x 10, an Excel 5 workbook (bench_GenerateInputs biff5):
                 bench_WorkbookToText, xlrd 1.2
  xls-biff2      .xls 16,000 x 10, an Excel 2 worksheet (bench_GenerateInputs biff2):
                 bench_WorkbookToText, xlrd 1.2

Options: --quick (a tenth of the rows, 3 pairs), --pairs N, --core N (default 2),
--build DIR (a release build with -DMORAVEX_BUILD_BENCH=ON; default build-rel),
--work DIR (generated files, kept between runs; default $TMPDIR/moravex-whole-process),
--no-peers. npm xlsx is looked for in $MORAVEX_NPM_XLSX/node_modules (default
/work/tools/npm-xlsx); a peer that is missing is skipped with a note.

Run:  /usr/bin/python3 bench/whole_process.py --road csv-us --quick
"""
import argparse
import datetime
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# ---- the files -----------------------------------------------------------------------------

PAYEES = ['MAPLE STREET GROCERY', 'RIVERTON ELECTRIC CO', 'NORTHWIND LOGISTICS', 'CORNER HARDWARE',
          'HOLLOWAY GYM', 'BRIGHTWAY BOOKS, INC.', 'LAKESIDE DINER', 'CEDAR PHARMACY']
TYPES = ['DEBIT', 'CREDIT', 'CHECK', 'FEE']
WORKBOOK_TITLES = ['Date', 'Posted', 'Payee', 'Memo', 'Ref', 'Amount', 'Balance', 'Type']


def workbook_lines(rows):
    """The workbook statement: rows - 1 lines of 8 cells under the titles (dates as dates,
    texts, a reference number, the amount, the running balance)."""
    seed, balance = 20240101, 250000
    start = datetime.date(2015, 1, 1)
    for r in range(1, rows):
        seed = (seed * 1664525 + 1013904223) & 0xFFFFFFFF
        cents = (seed >> 4) % 25000 + 1
        if (seed >> 20) % 5:
            cents = -cents
        balance += cents
        day = start + datetime.timedelta(days=r // 40)
        yield [day, day + datetime.timedelta(days=1), PAYEES[(seed >> 8) % len(PAYEES)],
               'REF %d CARD %04d' % (r, (seed >> 12) % 10000), r, cents / 100, balance / 100,
               TYPES[(seed >> 16) % len(TYPES)]]


def write_workbook_csv(rows, path):
    with open(path, 'w', newline='') as f:
        f.write(','.join(WORKBOOK_TITLES) + '\n')
        for line in workbook_lines(rows):
            cells = [line[0].isoformat(), line[1].isoformat(), '"%s"' % line[2] if ',' in line[2] else line[2],
                     line[3], str(line[4]), repr(line[5]), repr(line[6]), line[7]]
            f.write(','.join(cells) + '\n')


def soffice_convert(csv_path, target, filter_name):
    """LibreOffice headless converts the CSV (dates as year-month-day, texts as text)."""
    work = tempfile.mkdtemp(prefix='moravex-lo-')
    try:
        columns = '1/5/2/5/3/2/4/2/5/1/6/1/7/1/8/2'
        cmd = ['soffice', '-env:UserInstallation=file://' + os.path.join(work, 'profile'), '--headless',
               '--infilter=CSV:44,34,76,1,%s,1033' % columns, '--convert-to', filter_name, '--outdir', work, csv_path]
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        made = os.path.join(work, os.path.splitext(os.path.basename(csv_path))[0] + '.' + filter_name.split(':')[0])
        shutil.move(made, target)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def write_openpyxl_xlsx(rows, path):
    """openpyxl write_only, the balance a formula; openpyxl stores no results, so the sheet
    part is rewritten with each formula's result in its <v>, as a spreadsheet program saves it."""
    import openpyxl
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet('Statement')
    sheet.append(WORKBOOK_TITLES)
    results = []
    for r, line in enumerate(workbook_lines(rows), start=2):
        if r > 2:
            results.append(repr(line[6]))
            line[6] = '=G%d+F%d' % (r - 1, r)
        sheet.append(line)
    book.save(path + '.tmp')
    values = iter(results)
    with zipfile.ZipFile(path + '.tmp') as src, zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as dst:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename.startswith('xl/worksheets/'):
                data = re.sub(rb'</f><v></v>', lambda m: b'</f><v>' + next(values).encode() + b'</v>', data)
            dst.writestr(item, data)
    os.remove(path + '.tmp')


# ---- running -------------------------------------------------------------------------------

def run_timed(argv, core, env=None, output=None):
    """One run under /usr/bin/time -v, pinned to core; returns cpu, wall, peak kB, stdout."""
    if output and os.path.exists(output):
        os.remove(output)
    cmd = ['taskset', '-c', str(core), '/usr/bin/time', '-v'] + argv
    p = subprocess.run(cmd, capture_output=True, text=True, env=env)
    if p.returncode != 0:
        raise RuntimeError('%s failed (%d): %s' % (argv[0], p.returncode, p.stderr[-2000:]))
    field = lambda name: re.search(r'^\s*' + re.escape(name) + r': (.*)$', p.stderr, re.M).group(1)
    wall = 0.0
    for part in field('Elapsed (wall clock) time (h:mm:ss or m:ss)').split(':'):
        wall = wall * 60 + float(part)
    cpu = float(field('User time (seconds)')) + float(field('System time (seconds)'))
    return cpu, wall, int(field('Maximum resident set size (kbytes)')), p.stdout, p.stderr


def load_average():
    with open('/proc/loadavg') as f:
        return f.read().split()[0]


def summary(values):
    values = [v for v in values if not math.isnan(v)]
    if not values:
        return 'n/a (each run under the clock\'s tick)'
    return 'min %.3f  median %.3f  max %.3f' % (min(values), statistics.median(values), max(values))


def ratio(a, b):
    """a / b; NaN where b is 0 (a run shorter than the clock's 10 ms tick)."""
    return a / b if b else float('nan')


def compare(road, ours, other, pairs, core, check):
    """Warm-up, then pairs of ours and other alternating; prints the figures."""
    print('\n  %s  vs  %s' % (ours['name'], other['name']))
    for prog in (ours, other):
        run_timed(prog['argv'], core, prog.get('env'), prog['output'])
    rows = []
    for k in range(pairs):
        load = load_average()
        # The order alternates too, so neither program always runs right after the other.
        order = (ours, other) if k % 2 == 0 else (other, ours)
        got = {}
        for prog in order:
            cpu, wall, peak, out, err = run_timed(prog['argv'], core, prog.get('env'), prog['output'])
            check(prog, out)
            got[prog['name']] = (cpu, wall, peak)
        a, b = got[ours['name']], got[other['name']]
        rows.append((load, a, b))
        print('    pair %d  load %s  ours cpu %.3f wall %.3f  %s cpu %.3f wall %.3f  cpu ratio %.2f  wall ratio %.2f'
              % (k + 1, load, a[0], a[1], other['name'], b[0], b[1], ratio(a[0], b[0]), ratio(a[1], b[1])))
    basis, basis_name = road.get('basis') or (os.path.getsize(road['input']), 'the input')
    for label, pick in ((ours['name'], 1), (other['name'], 2)):
        cpu = [r[pick][0] for r in rows]
        wall = [r[pick][1] for r in rows]
        peak = [r[pick][2] * 1024 for r in rows]
        print('    %-22s cpu %s | wall %s | peak %.1f MB (%.2fx %s)'
              % (label, summary(cpu), summary(wall), statistics.median(peak) / 1e6,
                 statistics.median(peak) / basis, basis_name))
    ratios = [ratio(r[1][0], r[2][0]) for r in rows]
    wall_ratios = [ratio(r[1][1], r[2][1]) for r in rows]
    print('    ours / %s, pair by pair: cpu %s | wall %s' % (other['name'], summary(ratios), summary(wall_ratios)))


def passes(road, core):
    argv = road['ours']['argv'][:-2] + ['--passes', '4'] + road['ours']['argv'][-2:]
    _, _, _, _, err = run_timed(argv, core, None, road['ours']['output'])
    times = [float(m) for m in re.findall(r'^pass \d+ cpu ([0-9.]+)', err, re.M)]
    print('\n  four passes in one process, cpu: %s  (first / median of later %.2f)'
          % (' '.join('%.3f' % t for t in times), ratio(times[0], statistics.median(times[1:]))))


# ---- the roads -----------------------------------------------------------------------------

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

    def get_parser(self, filename):
        parser = _Parser(open(filename, encoding="utf-8", newline=""), self.european)
        parser.statement.currency = "USD"
        parser.statement.account_id = "1"
        return parser


class UsPlugin(_Plugin):
    european = False


class EuPlugin(_Plugin):
    european = True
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
        f.write('[ofxstatement]\nmoravex-us = moravex_bench_csv:UsPlugin\nmoravex-eu = moravex_bench_csv:EuPlugin\n')
    env = dict(os.environ)
    env['PYTHONPATH'] = folder
    env['HOME'] = work  # no user configuration of ofxstatement is read
    return env


def count_in(path, needle):
    with open(path, 'rb') as f:
        return f.read().count(needle)


def csv_road(args, name, layout):
    rows = 100000 if args.quick else 1000000
    work, build = args.work, args.build
    path = os.path.join(work, 'statement-%s-%d.csv' % (layout, rows))
    if not os.path.exists(path):
        subprocess.run([os.path.join(build, 'bench_GenerateInputs'), 'statement', layout, str(rows), path], check=True)
    out = os.path.join(work, 'out-%s' % name)
    road = {'input': path, 'rows': rows}
    road['ours'] = {'name': 'Moravex', 'output': out + '-ours.QFX',
                    'argv': [os.path.join(build, 'bench_StatementToQfx'), '--layout', layout, path, out + '-ours.QFX']}
    others = [{'name': 'floor', 'output': out + '-floor.QFX',
               'argv': [os.path.join(build, 'bench_CsvFloor'), '--layout', layout, path, out + '-floor.QFX']}]
    if not args.no_peers:
        if shutil.which('ofxstatement'):
            others.append({'name': 'ofxstatement', 'output': out + '-peer.ofx', 'env': ofxstatement_env(work),
                           'argv': ['/usr/bin/python3', shutil.which('ofxstatement'), 'convert', '-t',
                                    'moravex-' + layout, path, out + '-peer.ofx']})
        else:
            print('  ofxstatement missing (apt-get install ofxstatement): peer skipped')

    def check(prog, stdout):
        found = count_in(prog['output'], b'<STMTTRN>')
        if found != rows:
            raise RuntimeError('%s wrote %d transactions of %d' % (prog['name'], found, rows))
    road['check'] = check
    road['others'] = others
    return road


def check_text_lines(path, rows):
    """Our delimited text of a workbook holds one line per row."""
    with open(path, 'rb') as f:
        lines = f.read().count(b'\n')
    if lines != rows:
        raise RuntimeError('our text holds %d lines of %d' % (lines, rows))


def workbook_road(args, name):
    rows = {'xls-lo': 65000}.get(name, 200000)
    if args.quick:
        rows //= 10
    work, build = args.work, args.build
    csv_path = os.path.join(work, 'workbook-%d.csv' % rows)
    if not os.path.exists(csv_path):
        write_workbook_csv(rows, csv_path)
    ext = 'xls' if name == 'xls-lo' else 'xlsx'
    path = os.path.join(work, '%s-%d.%s' % (name, rows, ext))
    if not os.path.exists(path):
        if name == 'xlsx-openpyxl':
            write_openpyxl_xlsx(rows, path)
        else:
            soffice_convert(csv_path, path,
                            'xls:MS Excel 97' if ext == 'xls' else 'xlsx:Calc MS Excel 2007 XML')
    out = os.path.join(work, 'out-%s' % name)
    road = {'input': path, 'rows': rows}
    if ext == 'xlsx':
        # Peak memory is set beside the sheet and shared-strings XML, unpacked.
        with zipfile.ZipFile(path) as z:
            xml = sum(i.file_size for i in z.infolist()
                      if i.filename.startswith('xl/worksheets/') or i.filename == 'xl/sharedStrings.xml')
        road['basis'] = (xml, 'the unpacked XML')
    road['ours'] = {'name': 'Moravex', 'output': out + '-ours.csv',
                    'argv': [os.path.join(build, 'bench_WorkbookToText'), path, out + '-ours.csv']}
    floor = 'bench_XlsFloor' if ext == 'xls' else 'bench_XlsxFloor'
    others = [{'name': 'floor', 'output': out + '-floor.txt', 'argv': [os.path.join(build, floor), path, out + '-floor.txt']}]
    if not args.no_peers:
        peer_out = out + '-peer.txt'
        if ext == 'xls':
            others.append({'name': 'xlrd', 'output': peer_out,
                           'argv': ['/usr/bin/python3', os.path.join(HERE, 'xlrd_peer.py'), path]})
        else:
            others.append({'name': 'openpyxl', 'output': peer_out,
                           'argv': ['/usr/bin/python3', os.path.join(HERE, 'openpyxl_peer.py'), path]})
            modules = os.environ.get('MORAVEX_NPM_XLSX') or '/work/tools/npm-xlsx'
            if os.path.exists(os.path.join(modules, 'node_modules', 'xlsx', 'package.json')):
                others.append({'name': 'npm xlsx', 'output': peer_out,
                               'argv': ['node', os.path.join(HERE, 'npm_xlsx_peer.js'), modules, path]})
            else:
                print('  npm xlsx not found in %s/node_modules: peer skipped' % modules)

    def check(prog, stdout):
        if prog['name'] == 'Moravex':
            check_text_lines(prog['output'], rows)
        elif prog['name'] != 'floor':
            cells = int(stdout.split()[1])
            if cells < rows * len(WORKBOOK_TITLES) * 0.9:
                raise RuntimeError('%s read %d cells' % (prog['name'], cells))
    road['check'] = check
    road['others'] = others
    return road


def older_road(args, name):
    """The older layouts, made by our own generator; no floor reads them."""
    rows = 1600 if args.quick else 16000
    kind = name[4:]
    path = os.path.join(args.work, '%s-%d.xls' % (kind, rows))
    if not os.path.exists(path):
        subprocess.run([os.path.join(args.build, 'bench_GenerateInputs'), kind, str(rows), path], check=True)
    out = os.path.join(args.work, 'out-%s' % name)
    road = {'input': path, 'rows': rows, 'others': []}
    road['ours'] = {'name': 'Moravex', 'output': out + '-ours.csv',
                    'argv': [os.path.join(args.build, 'bench_WorkbookToText'), path, out + '-ours.csv']}
    if not args.no_peers:
        road['others'].append({'name': 'xlrd', 'output': out + '-peer.txt',
                               'argv': ['/usr/bin/python3', os.path.join(HERE, 'xlrd_peer.py'), path]})

    def check(prog, stdout):
        if prog['name'] == 'Moravex':
            check_text_lines(prog['output'], rows)
        elif int(stdout.split()[1]) != rows * 10:
            raise RuntimeError('%s read %s cells' % (prog['name'], stdout.split()[1]))
    road['check'] = check
    return road


ROADS = ['csv-us', 'csv-eu', 'xlsx-lo', 'xlsx-openpyxl', 'xls-lo', 'xls-biff5', 'xls-biff2']


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--road', action='append', choices=ROADS)
    parser.add_argument('--quick', action='store_true')
    parser.add_argument('--pairs', type=int)
    parser.add_argument('--core', type=int, default=2)
    parser.add_argument('--build', default=os.path.join(ROOT, 'build-rel'))
    parser.add_argument('--work', default=os.path.join(tempfile.gettempdir(), 'moravex-whole-process'))
    parser.add_argument('--no-peers', action='store_true')
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    os.makedirs(args.work, exist_ok=True)
    for name in args.road or ROADS:
        if name.startswith('csv'):
            road = csv_road(args, name, name[4:])
        elif name.startswith('xls-biff'):
            road = older_road(args, name)
        else:
            road = workbook_road(args, name)
        pairs = args.pairs or (3 if args.quick or road['rows'] >= 1000000 else 5)
        with open(road['input'], 'rb') as f:  # into the page cache
            while f.read(1 << 24):
                pass
        print('\n== %s: %s, %d rows, %.1f MB, %d pairs on core %d'
              % (name, os.path.basename(road['input']), road['rows'], os.path.getsize(road['input']) / 1e6, pairs,
                 args.core))
        for other in road['others']:
            try:
                compare(road, road['ours'], other, pairs, args.core, road['check'])
            except RuntimeError as e:
                print('    %s: %s' % (other['name'], e))
        passes(road, args.core)


if __name__ == '__main__':
    main()
