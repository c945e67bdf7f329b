"""The .xlsx things of the scale sweep (bench/scale_sweep.py): each structure the package, styles,
workbook, shared-string and worksheet readers repeat, written n times into an otherwise plain
package. n = 0 is the plain package: one sheet holding a small statement (date, payee, amount)
under the usual parts, which every thing starts from, so that what a file costs beyond the
plain one is what the thing adds.
"""
import zipfile

from sweep_common import Thing

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
CT = "http://schemas.openxmlformats.org/package/2006/content-types"
EXTERNAL = ' TargetMode="External"'
HIDDEN = ' hidden="1"'
SHEET_CT = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"

PAYEES = ["Maple Street Grocery", "Riverton Electric", "Northwind Logistics", "Corner Hardware",
          "Holloway Gym", "Brightway Books", "Lakeside Diner", "City Water Dept", "Cedar Pharmacy",
          "Zelle from Marisol Vega", "Transfer to savings", "Monthly service fee", "Interest"]
WORDS = ["alpha", "bravo", "cedar", "delta", "ember", "fjord", "grove", "harbor", "iris", "juniper",
         "kestrel", "linden", "meadow", "nectar", "orchid", "prairie", "quartz", "ridge", "sable", "tundra"]


def word(i):
    """A varied text for item i: no two neighbours alike, and lengths that differ."""
    return f"{WORDS[i % 20]} {WORDS[(i * 7 + 3) % 20]}{'s' * (i % 5)} {i}"


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def col_name(index):
    """Column letters of a 0-based column."""
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(65 + rest) + name
    return name


def amount(i):
    cents = ((i * 7919) % 200000) - 100000
    return f"{cents / 100:.2f}".rstrip("0").rstrip(".")


def statement_rows(count, first=2):
    """Rows of date (a serial day under the date style), payee (inline text) and amount."""
    out = []
    for k in range(count):
        r = first + k
        out.append(f'<row r="{r}" spans="1:3"><c r="A{r}" s="1"><v>{45292 + k % 700}</v></c>'
                   f'<c r="B{r}" t="inlineStr"><is><t>{esc(PAYEES[k % len(PAYEES)])} {k}</t></is></c>'
                   f'<c r="C{r}"><v>{amount(k)}</v></c></row>')
    return "".join(out)


HEADER_ROW = ('<row r="1" spans="1:3"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>'
              '<c r="C1" t="s"><v>2</v></c></row>')


class Sheet:
    """One worksheet part: the pieces around sheetData in the order the schema gives them."""

    def __init__(self, rows=None):
        self.root_attrs = ""
        self.sheet_pr = ""
        self.views = '<sheetViews><sheetView workbookViewId="0"/></sheetViews>'
        self.format_pr = '<sheetFormatPr defaultRowHeight="15"/>'
        self.cols = ""
        self.rows = HEADER_ROW + statement_rows(3) if rows is None else rows
        self.after_data = []  # (order, xml) placed after sheetData by their schema order
        self.rels = []  # (id, type, target, external)
        self.extra_parts = {}  # name -> xml, reached from this sheet
        self.extra_types = []  # Override lines for the extra parts

    def xml(self):
        ordered = sorted(self.after_data, key=lambda p: p[0])
        before = "".join(x for k, x in ordered if k < ORDER["pageMargins"])
        after = "".join(x for k, x in ordered if k > ORDER["pageMargins"])
        return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                f'<worksheet xmlns="{MAIN}" xmlns:r="{REL}"{self.root_attrs}>{self.sheet_pr}'
                f'<dimension ref="A1:C4"/>{self.views}{self.format_pr}{self.cols}'
                f'<sheetData>{self.rows}</sheetData>{before}'
                f'<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>'
                f'{after}</worksheet>')

    def rels_xml(self):
        if not self.rels:
            return None
        items = "".join(f'<Relationship Id="{i}" Type="{t}" Target="{esc(g)}"'
                        f'{EXTERNAL if ext else ""}/>' for i, t, g, ext in self.rels)
        return f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="{PKG_REL}">{items}</Relationships>'


# Order of the elements after sheetData, as the worksheet schema lists them.
ORDER = {"mergeCells": 1, "conditionalFormatting": 2, "dataValidations": 3, "hyperlinks": 4,
         "pageMargins": 5, "rowBreaks": 6, "colBreaks": 7, "legacyDrawing": 8, "extLst": 9}
# pageMargins is written by Sheet.xml itself, between the pieces ordered before it and after it.


class Styles:
    def __init__(self):
        self.num_fmts = ""
        self.fonts = ['<font><sz val="11"/><name val="Calibri"/><family val="2"/></font>']
        self.fills = ['<fill><patternFill patternType="none"/></fill>', '<fill><patternFill patternType="gray125"/></fill>']
        self.borders = ["<border><left/><right/><top/><bottom/><diagonal/></border>"]
        self.style_xfs = ['<xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>']
        self.xfs = ['<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>',
                    '<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>']
        self.cell_styles = ['<cellStyle name="Normal" xfId="0" builtinId="0"/>']
        self.dxfs = []

    def xml(self):
        def group(tag, items):
            return f'<{tag} count="{len(items)}">{"".join(items)}</{tag}>'
        dxfs = group("dxfs", self.dxfs) if self.dxfs else '<dxfs count="0"/>'
        return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<styleSheet xmlns="{MAIN}">'
                f'{self.num_fmts}{group("fonts", self.fonts)}{group("fills", self.fills)}'
                f'{group("borders", self.borders)}{group("cellStyleXfs", self.style_xfs)}'
                f'{group("cellXfs", self.xfs)}{group("cellStyles", self.cell_styles)}{dxfs}'
                f'<tableStyles count="0" defaultTableStyle="TableStyleMedium2" defaultPivotStyle="PivotStyleLight16"/>'
                f'</styleSheet>')


class Package:
    """A whole package: the workbook, its sheets, styles and shared strings, and the parts around."""

    def __init__(self):
        self.sheets = [("Statement", Sheet())]
        self.styles = Styles()
        self.strings = ["<si><t>Date</t></si>", "<si><t>Payee</t></si>", "<si><t>Amount</t></si>"]
        self.defined_names = []
        self.workbook_ext = ""
        self.extra_types = []
        self.root_rels = []
        self.extra_parts = {}

    def parts(self):
        parts = {}
        sheet_entries, wb_rels, overrides = [], [], []
        for k, (name, sheet) in enumerate(self.sheets, start=1):
            sheet_entries.append(f'<sheet name="{esc(name)}" sheetId="{k}" r:id="rId{k + 2}"/>')
            wb_rels.append(f'<Relationship Id="rId{k + 2}" Type="{REL}/worksheet" Target="worksheets/sheet{k}.xml"/>')
            overrides.append(f'<Override PartName="/xl/worksheets/sheet{k}.xml" ContentType="{SHEET_CT}"/>')
            parts[f"xl/worksheets/sheet{k}.xml"] = sheet.xml()
            rels = sheet.rels_xml()
            if rels:
                parts[f"xl/worksheets/_rels/sheet{k}.xml.rels"] = rels
            parts.update(sheet.extra_parts)
            overrides.extend(sheet.extra_types)
        names = f'<definedNames>{"".join(self.defined_names)}</definedNames>' if self.defined_names else ""
        parts["xl/workbook.xml"] = (
            f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook xmlns="{MAIN}" xmlns:r="{REL}">'
            f'<workbookPr/><bookViews><workbookView activeTab="0"/></bookViews>'
            f'<sheets>{"".join(sheet_entries)}</sheets>{names}<calcPr calcId="191029"/>{self.workbook_ext}</workbook>')
        parts["xl/_rels/workbook.xml.rels"] = (
            f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="{PKG_REL}">'
            f'<Relationship Id="rId1" Type="{REL}/styles" Target="styles.xml"/>'
            f'<Relationship Id="rId2" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/>'
            f'{"".join(wb_rels)}</Relationships>')
        parts["xl/styles.xml"] = self.styles.xml()
        parts["xl/sharedStrings.xml"] = (
            f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst xmlns="{MAIN}" '
            f'count="{len(self.strings)}" uniqueCount="{len(self.strings)}">{"".join(self.strings)}</sst>')
        parts["_rels/.rels"] = (
            f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="{PKG_REL}">'
            f'<Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/>'
            f'{"".join(self.root_rels)}</Relationships>')
        parts.update(self.extra_parts)
        parts["[Content_Types].xml"] = (
            f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Types xmlns="{CT}">'
            f'<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            f'<Default Extension="xml" ContentType="application/xml"/>'
            f'<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            f'<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
            f'<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
            f'{"".join(overrides)}{"".join(self.extra_types)}</Types>')
        return parts

    def write(self, path):
        parts = self.parts()
        content = 0
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
            # The content types first, as writers put them.
            for name in ["[Content_Types].xml"] + [p for p in parts if p != "[Content_Types].xml"]:
                data = parts[name].encode("utf-8")
                content += len(data)
                z.writestr(name, data)
        return content


def thing(name, base, shape, statement=False, limit=0):
    """A Thing whose file is the plain package shaped by shape(package, n)."""
    def write(path, n):
        package = Package()
        if n:
            shape(package, n)
        return package.write(path)
    return Thing(f"xlsx: {name}", ".xlsx", write, base, statement, limit)


def sheet(p):
    return p.sheets[0][1]


# --- cells and strings ------------------------------------------------------------------------

def rows(p, n):
    sheet(p).rows = HEADER_ROW + statement_rows(n)


def cells(p, n):
    """n cells of every kind (number, shared text, boolean, error, formula text, date) in rows of 40."""
    width = 40
    p.strings.extend(f"<si><t>{esc(word(i))}</t></si>" for i in range(max(n // 10, 1)))
    out = [HEADER_ROW]
    for r in range((n + width - 1) // width):
        row = []
        for c in range(min(width, n - r * width)):
            i = r * width + c
            ref = f"{col_name(c)}{r + 2}"
            kind = i % 6
            if kind == 0:
                row.append(f'<c r="{ref}"><v>{i * 1.25}</v></c>')
            elif kind == 1:
                row.append(f'<c r="{ref}" t="s"><v>{3 + i % max(n // 10, 1)}</v></c>')
            elif kind == 2:
                row.append(f'<c r="{ref}" t="b"><v>{i % 2}</v></c>')
            elif kind == 3:
                row.append(f'<c r="{ref}" t="e"><v>#N/A</v></c>')
            elif kind == 4:
                row.append(f'<c r="{ref}" t="str"><v>{esc(word(i))}</v></c>')
            else:
                row.append(f'<c r="{ref}" s="1"><v>{45000 + i % 900}</v></c>')
        out.append(f'<row r="{r + 2}">{"".join(row)}</row>')
    sheet(p).rows = "".join(out)


def formulas(p, n):
    """n cells with a formula of their own and its cached value, then n in a shared formula."""
    out = [HEADER_ROW]
    for r in range(n):
        out.append(f'<row r="{r + 2}"><c r="A{r + 2}"><v>{r}</v></c>'
                   f'<c r="B{r + 2}"><f>A{r + 2}*2+{r % 9}</f><v>{2 * r + r % 9}</v></c>'
                   + (f'<c r="C{r + 2}"><f t="shared" ref="C2:C{n + 1}" si="0">A2+B2</f><v>0</v></c>' if r == 0
                      else f'<c r="C{r + 2}"><f t="shared" si="0"/><v>0</v></c>') + '</row>')
    sheet(p).rows = "".join(out)


def shared_strings(p, n):
    p.strings.extend(f"<si><t>{esc(word(i))}</t></si>" for i in range(n))
    rows_xml = "".join(f'<row r="{r + 2}"><c r="B{r + 2}" t="s"><v>{3 + (r * 997) % n}</v></c></row>' for r in range(50))
    sheet(p).rows = HEADER_ROW + rows_xml


def run(i):
    bold = "<b/>" if i % 2 else ""
    return (f'<r><rPr>{bold}<sz val="{9 + i % 6}"/><color rgb="FF{(i * 2654435761) % 0xFFFFFF:06X}"/>'
            f'<rFont val="{"Arial" if i % 3 else "Calibri"}"/><family val="2"/></rPr><t xml:space="preserve">{WORDS[i % 20][:1 + i % 3]}</t></r>')


def rich_runs(p, n):
    """One shared string of n runs (each a few characters in a font of its own)."""
    p.strings.append(f"<si>{''.join(run(i) for i in range(n))}</si>")
    sheet(p).rows = HEADER_ROW + '<row r="2"><c r="B2" t="s"><v>3</v></c></row>'


def rich_strings(p, n):
    """n shared strings of four runs each."""
    p.strings.extend(f"<si>{''.join(run(i * 4 + k) for k in range(4))}</si>" for i in range(n))
    sheet(p).rows = HEADER_ROW + '<row r="2"><c r="B2" t="s"><v>3</v></c></row>'


def inline_runs(p, n):
    """One inline string of n runs."""
    sheet(p).rows = HEADER_ROW + f'<row r="2"><c r="B2" t="inlineStr"><is>{"".join(run(i) for i in range(n))}</is></c></row>'


def phonetic_runs(p, n):
    """One shared string with n phonetic runs after its text."""
    text = "".join(WORDS[i % 20][:2] for i in range(n))
    rph = "".join(f'<rPh sb="{2 * i}" eb="{2 * i + 2}"><t>{WORDS[(i + 5) % 20][:2]}</t></rPh>' for i in range(n))
    p.strings.append(f'<si><t>{text}</t>{rph}<phoneticPr fontId="0" type="noConversion"/></si>')
    sheet(p).rows = HEADER_ROW + '<row r="2"><c r="B2" t="s"><v>3</v></c></row>'


# --- styles -----------------------------------------------------------------------------------

def fonts(p, n):
    p.styles.fonts.extend(f'<font>{"<b/>" if i % 2 else ""}{"<i/>" if i % 3 == 0 else ""}<sz val="{8 + i % 20}"/>'
                          f'<color rgb="FF{(i * 40503) % 0xFFFFFF:06X}"/><name val="{WORDS[i % 20].title()} Sans"/>'
                          f'<family val="2"/></font>' for i in range(n))


def fills(p, n):
    p.styles.fills.extend(f'<fill><patternFill patternType="{"solid" if i % 2 else "lightGrid"}">'
                          f'<fgColor rgb="FF{(i * 40503) % 0xFFFFFF:06X}"/><bgColor indexed="{i % 64}"/></patternFill></fill>'
                          for i in range(n))


def borders(p, n):
    styles = ["thin", "medium", "dashed", "dotted", "thick", "hair", "double"]
    p.styles.borders.extend(
        f'<border><left style="{styles[i % 7]}"><color indexed="{i % 64}"/></left>'
        f'<right style="{styles[(i + 1) % 7]}"/><top/><bottom style="{styles[(i + 2) % 7]}"><color rgb="FF{i % 0xFFFFFF:06X}"/></bottom>'
        f'<diagonal/></border>' for i in range(n))


def cell_xfs(p, n):
    """n cell formats, each cell of a 200-row block using a different one."""
    p.styles.xfs.extend(f'<xf numFmtId="{[0, 2, 4, 10, 14, 22, 49][i % 7]}" fontId="0" fillId="{i % 2}" borderId="0" '
                        f'xfId="0" applyNumberFormat="1"><alignment horizontal="{["left", "center", "right"][i % 3]}" '
                        f'indent="{i % 4}"/></xf>' for i in range(n))
    used = "".join(f'<row r="{r + 2}"><c r="A{r + 2}" s="{2 + (r * 37) % n}"><v>{r}</v></c></row>' for r in range(min(n, 200)))
    sheet(p).rows = HEADER_ROW + used


def num_fmts(p, n):
    """n custom number formats, each used by a cell format and a cell."""
    codes = ['0.00" {}"', '#,##0.0"{}"', 'dd/mm/yyyy" {}"', '[Red]-0.000" {}"', '0%" {}"', '"{} "@']
    fmts = "".join(f'<numFmt numFmtId="{164 + i}" formatCode="{esc(codes[i % 6].format(word(i)))}"/>' for i in range(n))
    p.styles.num_fmts = f'<numFmts count="{n}">{fmts}</numFmts>'
    p.styles.xfs.extend(f'<xf numFmtId="{164 + i}" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
                        for i in range(n))
    used = "".join(f'<row r="{r + 2}"><c r="A{r + 2}" s="{2 + (r * 37) % n}"><v>{r * 3.5}</v></c></row>'
                   for r in range(min(n, 200)))
    sheet(p).rows = HEADER_ROW + used


def cell_styles(p, n):
    """n named cell styles, each over a style format of its own."""
    p.styles.style_xfs.extend(f'<xf numFmtId="{i % 5}" fontId="0" fillId="{i % 2}" borderId="0"/>' for i in range(n))
    p.styles.cell_styles.extend(f'<cellStyle name="{esc(word(i)).title()}" xfId="{i + 1}"/>' for i in range(n))


def dxfs(p, n):
    p.styles.dxfs.extend(f'<dxf><font>{"<b/>" if i % 2 else ""}<color rgb="FF{(i * 40503) % 0xFFFFFF:06X}"/></font>'
                         f'<numFmt numFmtId="{164 + i}" formatCode="0.{"0" * (1 + i % 4)}"/>'
                         f'<fill><patternFill><bgColor rgb="FF{(i * 911) % 0xFFFFFF:06X}"/></patternFill></fill></dxf>'
                         for i in range(n))


# --- workbook ---------------------------------------------------------------------------------

def defined_names(p, n):
    p.defined_names.extend(f'<definedName name="{WORDS[i % 20]}_{i}">Statement!$A${1 + i % 1000}:$C${2 + i % 1000}</definedName>'
                           for i in range(n))


def sheets(p, n):
    """n more sheets, each with a few cells."""
    for i in range(n):
        p.sheets.append((f"{WORDS[i % 20].title()} {i}",
                         Sheet('<row r="1"><c r="A1" t="inlineStr"><is><t>' + esc(word(i)) + f'</t></is></c><c r="B1"><v>{i}</v></c></row>')))


def workbook_ext(p, n):
    """n extension entries at the end of the workbook part, each of an unknown kind."""
    p.workbook_ext = "<extLst>" + "".join(
        f'<ext uri="{{{i:08X}-1234-4ABC-9DEF-{i * 7919 % 10 ** 12:012d}}}"><x:item xmlns:x="urn:ext:{i % 50}" v="{i}"/></ext>'
        for i in range(n)) + "</extLst>"


# --- worksheet --------------------------------------------------------------------------------

def columns(p, n):
    sheet(p).cols = "<cols>" + "".join(f'<col min="{i + 1}" max="{i + 1}" width="{8 + i % 30 + 0.43:.2f}" '
                                       f'customWidth="1"{HIDDEN if i % 11 == 0 else ""}/>' for i in range(n)) + "</cols>"


def column_spans(p, n):
    """n column ranges, each two to six columns wide, then cells in every tenth column."""
    out, c = [], 1
    for i in range(n):
        width = 2 + i % 5
        out.append(f'<col min="{c}" max="{c + width - 1}" width="{9 + i % 7}" customWidth="1" style="{i % 2}"/>')
        c += width
    sheet(p).cols = "<cols>" + "".join(out) + "</cols>"


def merged(p, n):
    pieces = "".join(f'<mergeCell ref="{col_name(4 + i % 20)}{2 + (i // 20) * 2}:{col_name(4 + i % 20)}{3 + (i // 20) * 2}"/>'
                     for i in range(n))
    sheet(p).after_data.append((ORDER["mergeCells"], f'<mergeCells count="{n}">{pieces}</mergeCells>'))


def page_breaks(p, n):
    pieces = "".join(f'<brk id="{3 + i * 2}" max="16383" man="1"/>' for i in range(n))
    sheet(p).after_data.append((ORDER["rowBreaks"], f'<rowBreaks count="{n}" manualBreakCount="{n}">{pieces}</rowBreaks>'))


def column_breaks(p, n):
    pieces = "".join(f'<brk id="{1 + i}" max="1048575" man="1"/>' for i in range(n))
    sheet(p).after_data.append((ORDER["colBreaks"], f'<colBreaks count="{n}" manualBreakCount="{n}">{pieces}</colBreaks>'))


def hyperlinks(p, n):
    s = sheet(p)
    links = []
    for i in range(n):
        rid = f"rIdH{i}"
        s.rels.append((rid, f"{REL}/hyperlink", f"https://example.org/{WORDS[i % 20]}/{i}?q={i * 31}", True))
        links.append(f'<hyperlink ref="{col_name(i % 30)}{2 + i // 30}" r:id="{rid}" display="{esc(word(i))}"/>')
    s.after_data.append((ORDER["hyperlinks"], f'<hyperlinks>{"".join(links)}</hyperlinks>'))


def internal_links(p, n):
    """n hyperlinks to places in the workbook (no relationship)."""
    links = "".join(f'<hyperlink ref="{col_name(i % 30)}{2 + i // 30}" location="Statement!A{1 + i}" display="{esc(word(i))}"/>'
                    for i in range(n))
    sheet(p).after_data.append((ORDER["hyperlinks"], f'<hyperlinks>{links}</hyperlinks>'))


def sheet_rels(p, n):
    """n relationships of the sheet that nothing in it refers to."""
    sheet(p).rels.extend((f"rIdX{i}", f"{REL}/{['image', 'hyperlink', 'printerSettings'][i % 3]}",
                          f"../media/item{i}.bin", False) for i in range(n))


def selection_pieces(p, n):
    """One selection whose range list holds n pieces."""
    sqref = " ".join(f"{col_name(i % 50)}{1 + i // 50 * 2}" for i in range(n))
    sheet(p).views = (f'<sheetViews><sheetView workbookViewId="0"><selection activeCell="A1" sqref="{sqref}"/>'
                      f'</sheetView></sheetViews>')


def selections(p, n):
    """n selection elements in the one sheet view."""
    panes = ["topLeft", "topRight", "bottomLeft", "bottomRight"]
    sel = "".join(f'<selection pane="{panes[i % 4]}" activeCell="B{2 + i}" sqref="B{2 + i}:C{3 + i}"/>' for i in range(n))
    sheet(p).views = f'<sheetViews><sheetView workbookViewId="0">{sel}</sheetView></sheetViews>'


def sheet_views(p, n):
    views = "".join(f'<sheetView workbookViewId="{i}" zoomScale="{50 + i % 100}"><selection activeCell="A{1 + i % 9}" '
                    f'sqref="A{1 + i % 9}"/></sheetView>' for i in range(n))
    sheet(p).views = f"<sheetViews>{views}</sheetViews>"


def custom_views(p, n):
    views = "".join(f'<customSheetView guid="{{{i:08X}-0000-4000-8000-{i * 7919 % 10 ** 12:012d}}}" scale="{50 + i % 100}">'
                    f'<selection activeCell="A{1 + i % 9}" sqref="A{1 + i % 9}"/><pageMargins left="0.7" right="0.7" '
                    f'top="0.75" bottom="0.75" header="0.3" footer="0.3"/></customSheetView>' for i in range(n))
    # customSheetViews sits after sheetData and before mergeCells.
    sheet(p).after_data.append((0, f"<customSheetViews>{views}</customSheetViews>"))


def conditional_formats(p, n):
    p.styles.dxfs.append('<dxf><font><b/></font></dxf>')
    rules = "".join(f'<conditionalFormatting sqref="{col_name(i % 20)}{2 + i}:{col_name(i % 20)}{40 + i}">'
                    f'<cfRule type="cellIs" dxfId="0" priority="{i + 1}" operator="greaterThan"><formula>{i}</formula>'
                    f'</cfRule></conditionalFormatting>' for i in range(n))
    sheet(p).after_data.append((ORDER["conditionalFormatting"], rules))


def data_validations(p, n):
    items = "".join(f'<dataValidation type="whole" allowBlank="1" showErrorMessage="1" sqref="{col_name(i % 20)}{2 + i}">'
                    f'<formula1>{i}</formula1><formula2>{i + 100}</formula2></dataValidation>' for i in range(n))
    sheet(p).after_data.append((ORDER["dataValidations"], f'<dataValidations count="{n}">{items}</dataValidations>'))


def comments(p, n):
    s = sheet(p)
    body = "".join(f'<comment ref="{col_name(i % 30)}{2 + i // 30}" authorId="{i % 3}"><text><r><rPr><b/><sz val="9"/></rPr>'
                   f'<t>{esc(word(i))}</t></r></text></comment>' for i in range(n))
    s.extra_parts["xl/comments1.xml"] = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<comments xmlns="{MAIN}">'
                                         f'<authors><author>Ana</author><author>Ben</author><author>Cy</author></authors>'
                                         f'<commentList>{body}</commentList></comments>')
    s.extra_types.append('<Override PartName="/xl/comments1.xml" '
                         'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml"/>')
    s.rels.append(("rIdC1", f"{REL}/comments", "../comments1.xml", False))


def unknown_elements(p, n):
    """n elements of an unknown namespace in the worksheet, kept for saving."""
    items = "".join(f'<u:note xmlns:u="urn:sweep:unknown" id="{i}">{esc(word(i))}</u:note>' for i in range(n))
    sheet(p).after_data.append((ORDER["extLst"] - 0.5, items))


def unknown_sheet_elements(p, n):
    """n unknown elements of the sheet's own namespace (customProperties-like)."""
    items = "".join(f'<customProperties><customPr name="{WORDS[i % 20]}{i}" r:id="rIdP{i}"/></customProperties>' for i in range(n))
    sheet(p).after_data.append((ORDER["extLst"] - 0.5, items))


def namespaces(p, n):
    """n declarations in scope on the worksheet root over a fixed 20,000 elements of the first
    one's namespace, kept for saving: an element's cost must not follow the declarations in
    scope. A part may hold at most 1,024 declarations in scope (the reader's bound), so n stays
    within 1,000 at 16n."""
    sheet(p).root_attrs = "".join(f' xmlns:n{i}="urn:sweep:ns:{WORDS[i % 20]}:{i}"' for i in range(n))
    items = "".join(f"<n0:e>{esc(word(i))}</n0:e>" for i in range(20000))
    sheet(p).after_data.append((ORDER["extLst"] - 0.5, items))


def attributes(p, n):
    """n attributes of no meaning to the reader on the sheet format element."""
    attrs = "".join(f' x{i}="{i * 3}"' for i in range(n))
    sheet(p).format_pr = f'<sheetFormatPr defaultRowHeight="15"{attrs}/>'


def nesting(p, n):
    """One unknown element nested n deep."""
    sheet(p).after_data.append((ORDER["extLst"] - 0.5, "<u:box xmlns:u=\"urn:sweep:nest\">" * n + "</u:box>" * n))


def sheet_ext(p, n):
    items = "".join(f'<ext uri="{{{i:08X}-1234-4ABC-9DEF-{i * 7919 % 10 ** 12:012d}}}" xmlns:x14="urn:x14">'
                    f'<x14:item v="{i}"/></ext>' for i in range(n))
    sheet(p).after_data.append((ORDER["extLst"], f"<extLst>{items}</extLst>"))


def content_types(p, n):
    p.extra_types.extend(f'<Override PartName="/custom/item{i}.xml" ContentType="application/vnd.sweep.item{i % 40}+xml"/>'
                         if i % 2 else f'<Default Extension="e{i}" ContentType="application/x-sweep-{i % 40}"/>'
                         for i in range(n))


def package_parts(p, n):
    """n extra parts in the package, each with a root relationship to it."""
    for i in range(n):
        p.extra_parts[f"customXml/item{i}.xml"] = f'<?xml version="1.0"?><item xmlns="urn:sweep">{esc(word(i))}</item>'
        p.root_rels.append(f'<Relationship Id="rIdI{i}" Type="{REL}/customXml" Target="customXml/item{i}.xml"/>')


def root_rels(p, n):
    """n package relationships to parts that are not there."""
    p.root_rels.extend(f'<Relationship Id="rIdR{i}" Type="{REL}/{["extended-properties", "custom-properties", "thumbnail"][i % 3]}" '
                       f'Target="docProps/item{i}.xml"/>' for i in range(n))


def row_attrs(p, n):
    """n rows with heights, styles, outline levels and spans of their own, each with one cell."""
    sheet(p).rows = HEADER_ROW + "".join(
        f'<row r="{r + 2}" spans="{1 + r % 3}:{4 + r % 5}" ht="{12 + r % 20}" customHeight="1" s="1" customFormat="1" '
        f'outlineLevel="{r % 3}"{HIDDEN if r % 17 == 0 else ""}><c r="A{r + 2}"><v>{r}</v></c></row>'
        for r in range(n))


THINGS = [
    thing("rows", 4000, rows, statement=True, limit=1_000_000),
    thing("cells", 8000, cells),
    thing("formulas", 2000, formulas),
    thing("shared strings", 4000, shared_strings),
    thing("rich runs in one shared string", 256, rich_runs, limit=16384),
    thing("rich shared strings", 1000, rich_strings),
    thing("rich runs in one inline string", 256, inline_runs, limit=16384),
    thing("phonetic runs in one shared string", 256, phonetic_runs, limit=16384),
    thing("fonts", 500, fonts),
    thing("fills", 500, fills),
    thing("borders", 500, borders),
    thing("cell formats", 500, cell_xfs),
    thing("number formats", 250, num_fmts),
    thing("named cell styles", 250, cell_styles),
    thing("differential formats", 250, dxfs),
    thing("defined names", 250, defined_names),
    thing("sheets", 16, sheets),
    thing("workbook extension entries", 250, workbook_ext),
    thing("columns", 16, columns, limit=16384),
    thing("column spans", 4, column_spans, limit=4096),
    thing("row attributes", 2000, row_attrs, limit=1_000_000),
    thing("merged areas", 500, merged),
    thing("row page breaks", 250, page_breaks, limit=500_000),
    thing("column page breaks", 16, column_breaks, limit=16383),
    thing("hyperlinks", 250, hyperlinks),
    thing("internal hyperlinks", 250, internal_links),
    thing("sheet relationships", 250, sheet_rels),
    thing("selection pieces", 250, selection_pieces),
    thing("selections", 64, selections),
    thing("sheet views", 64, sheet_views),
    thing("custom sheet views", 64, custom_views),
    thing("conditional formats", 250, conditional_formats),
    thing("data validations", 250, data_validations),
    thing("comments", 250, comments),
    thing("unknown elements", 250, unknown_elements),
    thing("unknown sheet elements", 250, unknown_sheet_elements),
    thing("namespace declarations in scope", 60, namespaces, limit=1000),
    thing("attributes on one element", 64, attributes),
    thing("nesting depth", 16, nesting),
    thing("sheet extension entries", 250, sheet_ext),
    thing("content types entries", 250, content_types),
    thing("package parts", 64, package_parts),
    thing("package relationships", 250, root_rels),
]
