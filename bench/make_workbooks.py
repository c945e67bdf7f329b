#!/usr/bin/python3
"""Writes the workbook statements of the whole-process benchmark with real spreadsheet programs.

The bank rows (bench_GenerateInputs bank-workbook-csv: descriptions as banks write them,
eight columns) are saved
  - as .xlsx by LibreOffice headless and by openpyxl (write_only, the balance a formula
    with its stored result), the first 200,000 rows;
  - as .xls by LibreOffice, the first 65,000 rows (the format's row limit is 65,536).
The earlier benchmark's workbook (8 payees, a memo with the row's number) is written the
same way, as the second row of every table, and so are 20-row files of each kind, on which
a process's fixed cost is measured.

The files are large and not committed; bench/whole_process.py calls this script for any
that are missing. By hand:

  /usr/bin/python3 bench/make_workbooks.py --build build-rel --work /tmp/moravex-whole-process

Needs soffice (libreoffice-calc-nogui) and Debian's python3-openpyxl (seen by /usr/bin/python3).
"""
import argparse
import csv
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

# ---- the earlier benchmark's workbook rows ----------------------------------------------------

PAYEES = ['MAPLE STREET GROCERY', 'RIVERTON ELECTRIC CO', 'NORTHWIND LOGISTICS', 'CORNER HARDWARE',
          'HOLLOWAY GYM', 'BRIGHTWAY BOOKS, INC.', 'LAKESIDE DINER', 'CEDAR PHARMACY']
TYPES = ['DEBIT', 'CREDIT', 'CHECK', 'FEE']
TEMPLATE_TITLES = ['Date', 'Posted', 'Payee', 'Memo', 'Ref', 'Amount', 'Balance', 'Type']


def template_lines(rows):
    """rows - 1 lines of 8 cells under the titles (dates as dates, texts, a reference number,
    the amount, the running balance)."""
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


def write_template_csv(rows, path):
    with open(path, 'w', newline='') as f:
        f.write(','.join(TEMPLATE_TITLES) + '\n')
        for line in template_lines(rows):
            cells = [line[0].isoformat(), line[1].isoformat(), '"%s"' % line[2] if ',' in line[2] else line[2],
                     line[3], str(line[4]), repr(line[5]), repr(line[6]), line[7]]
            f.write(','.join(cells) + '\n')


# ---- the bank rows, read back from the generator's CSV ------------------------------------

def bank_lines(csv_path):
    """The generator's workbook CSV as cell values: dates, the description, the check number
    (a number or empty), the reference (text: twelve digits), amount, balance, type."""
    with open(csv_path, newline='', encoding='utf-8') as f:
        reader = csv.reader(f)
        next(reader)
        for date, posted, description, check, reference, amount, balance, kind in reader:
            yield [datetime.date.fromisoformat(date), datetime.date.fromisoformat(posted), description,
                   int(check) if check else None, reference, float(amount), float(balance), kind]


# ---- the writers ---------------------------------------------------------------------------

# LibreOffice's CSV import, column by column: 5 a year-month-day date, 2 text, 1 standard.
SOFFICE_COLUMNS = {'bank': '1/5/2/5/3/2/4/1/5/2/6/1/7/1/8/2', 'templates': '1/5/2/5/3/2/4/2/5/1/6/1/7/1/8/2'}


def soffice_convert(csv_path, target, filter_name, columns):
    """LibreOffice headless converts the CSV, in a profile of its own so that no office
    already running takes the job."""
    work = tempfile.mkdtemp(prefix='moravex-lo-')
    try:
        cmd = ['soffice', '-env:UserInstallation=file://' + os.path.join(work, 'profile'), '--headless',
               '--infilter=CSV:44,34,76,1,%s,1033' % columns, '--convert-to', filter_name, '--outdir', work, csv_path]
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        made = os.path.join(work, os.path.splitext(os.path.basename(csv_path))[0] + '.' + filter_name.split(':')[0])
        shutil.move(made, target + '.part')
        os.replace(target + '.part', target)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def write_openpyxl_xlsx(titles, lines, path):
    """openpyxl write_only, the balance (column G) a formula; openpyxl stores no results, so
    the sheet part is rewritten with each formula's result in its <v>, as a spreadsheet
    program saves it."""
    import openpyxl
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet('Statement')
    sheet.append(titles)
    results = []
    for r, line in enumerate(lines, start=2):
        if r > 2:
            results.append(repr(line[6]))
            line[6] = '=G%d+F%d' % (r - 1, r)
        sheet.append(line)
    book.save(path + '.tmp')
    values = iter(results)
    with zipfile.ZipFile(path + '.tmp') as src, zipfile.ZipFile(path + '.part', 'w', zipfile.ZIP_DEFLATED) as dst:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename.startswith('xl/worksheets/'):
                data = re.sub(rb'</f><v></v>', lambda m: b'</f><v>' + next(values).encode() + b'</v>', data)
            dst.writestr(item, data)
    os.remove(path + '.tmp')
    os.replace(path + '.part', path)


# ---- the files -----------------------------------------------------------------------------

def source_csv(build, work, kind, rows):
    """The CSV a workbook of `rows` rows (its title line included) is made from."""
    path = os.path.join(work, '%s-workbook-%d.csv' % (kind, rows))
    if not os.path.exists(path):
        if kind == 'bank':
            subprocess.run([os.path.join(build, 'bench_GenerateInputs'), 'bank-workbook-csv', str(rows), path],
                           check=True)
        else:
            write_template_csv(rows, path)
    return path


def workbook(build, work, kind, writer, rows):
    """The workbook of kind ('bank' or 'templates') written by writer ('lo-xlsx',
    'openpyxl-xlsx' or 'lo-xls') with `rows` rows; made when missing. Returns its path."""
    ext = writer.split('-')[1]
    path = os.path.join(work, '%s-%s-%d.%s' % (kind, writer.split('-')[0], rows, ext))
    if os.path.exists(path):
        return path
    csv_path = source_csv(build, work, kind, rows)
    if writer == 'openpyxl-xlsx':
        lines = bank_lines(csv_path) if kind == 'bank' else template_lines(rows)
        with open(csv_path, newline='', encoding='utf-8') as f:
            titles = next(csv.reader(f))
        write_openpyxl_xlsx(titles, lines, path)
    else:
        filter_name = 'xls:MS Excel 97' if ext == 'xls' else 'xlsx:Calc MS Excel 2007 XML'
        soffice_convert(csv_path, path, filter_name, SOFFICE_COLUMNS[kind])
    return path


WRITERS = {'lo-xlsx': 200000, 'openpyxl-xlsx': 200000, 'lo-xls': 65000}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--build', default=os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                                        'build-rel'))
    parser.add_argument('--work', default=os.path.join(tempfile.gettempdir(), 'moravex-whole-process'))
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    for kind in ('bank', 'templates'):
        for writer, rows in WRITERS.items():
            for n in (rows, 20):
                print(workbook(os.path.abspath(args.build), args.work, kind, writer, n))
    return 0


if __name__ == '__main__':
    sys.exit(main())
