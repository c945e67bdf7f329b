#!/usr/bin/python3
"""The peer of bench_XlsRoadBench: xlrd 1.2 reads a binary workbook as a program would.

Opens the file with formatting information (cell formats, number formats, fonts) and reads
the value of every cell of every sheet. Prints one line: the seconds taken by the open and
the reads (the interpreter's start left out) and the number of cells read.

Needs Debian's python3-xlrd, seen by /usr/bin/python3.
Run:  /usr/bin/python3 xlrd_peer.py FILE.xls
"""
import os
import sys
import time

import xlrd


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: xlrd_peer.py FILE.xls')
    start = time.perf_counter()
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True, logfile=open(os.devnull, 'w'))
    cells = 0
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for value in sheet.row_values(r):
                cells += value is not None
    seconds = time.perf_counter() - start
    print('%.6f %d' % (seconds, cells))


if __name__ == '__main__':
    main()
