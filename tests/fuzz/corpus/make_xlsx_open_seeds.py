#!/usr/bin/python3
"""Seeds of the XlsxOpen fuzz target, in tests/fuzz/corpus/XlsxOpen/.

The real workbooks of tests/fixtures/xlsx are copied as their writers made them, together
with two statement twins, the workbooks of tests/fixtures/display (formatted blanks at
the sheet's last cell, General numbers, bare built-in date ids, era codes, 1904 ISO dates)
and those of tests/fixtures/elements (hyperlinks, panes, selections, filters, protected
ranges, a background picture, hashed passwords, the file version) and the sheet-view workbook
of tests/fixtures/sheetview (grid colours and a sheet whose page setup names printer
settings). Deflated entries leave a
mutating fuzzer little more than the ZIP structure to change, so the smaller workbooks are
also rewritten with every entry stored (uncompressed, same names and order): their XML then
lies in the file as text, where single-byte changes reach the XML, package and cell readers.

Run from anywhere: /usr/bin/python3 tests/fuzz/corpus/make_xlsx_open_seeds.py
"""
import pathlib
import shutil
import zipfile

HERE = pathlib.Path(__file__).resolve().parent
FIXTURES = HERE.parent.parent / "fixtures" / "xlsx"
OUT = HERE / "XlsxOpen"

AS_WRITTEN = ["openpyxl", "libreoffice", "npm_xlsx", "gnumeric", "strict"]
TWINS = ["quoted_fields.lo", "quoted_fields.openpyxl"]
DISPLAY = ["styled_edge", "general", "builtin_ids", "eras", "dates1904"]
STORED = ["openpyxl", "gnumeric", "strict"]
ELEMENTS = ["elements.openpyxl", "elements.lo"]
SHEETVIEW = ["view.openpyxl"]


def main():
    OUT.mkdir(exist_ok=True)
    for name in AS_WRITTEN:
        shutil.copyfile(FIXTURES / f"{name}.xlsx", OUT / f"{name}.xlsx")
    for name in TWINS:
        shutil.copyfile(FIXTURES / "statements" / f"{name}.xlsx", OUT / f"{name}.xlsx")
    for name in DISPLAY:
        shutil.copyfile(FIXTURES.parent / "display" / f"{name}.xlsx", OUT / f"display_{name}.xlsx")
    for name in ELEMENTS:
        shutil.copyfile(FIXTURES.parent / "elements" / f"{name}.xlsx", OUT / f"{name}.xlsx")
    for name in SHEETVIEW:
        shutil.copyfile(FIXTURES.parent / "sheetview" / f"{name}.xlsx", OUT / f"{name}.xlsx")
    stored = [FIXTURES / f"{name}.xlsx" for name in STORED]
    stored.append(FIXTURES.parent / "elements" / "elements.openpyxl.xlsx")
    stored += [FIXTURES.parent / "sheetview" / f"{name}.xlsx" for name in SHEETVIEW]
    for path in stored:
        with zipfile.ZipFile(path) as source, \
                zipfile.ZipFile(OUT / f"{path.stem}.stored.xlsx", "w", zipfile.ZIP_STORED) as target:
            for info in source.infolist():
                entry = zipfile.ZipInfo(info.filename, date_time=(2024, 1, 1, 0, 0, 0))
                target.writestr(entry, source.read(info))


if __name__ == "__main__":
    main()
