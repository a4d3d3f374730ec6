#!/usr/bin/env python3
"""Writes the workbooks the spreadsheet reader is tested on, as other programs make them.

Usage: make_sheets.py FOLDER
"""
import datetime
import sys
import zipfile
from pathlib import Path

import openpyxl
import xlwt

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)


def fill_plain(put_text, put_number, put_date, put_error):
    """The common content: row 5 from column C, a date, an error and column AA."""
    put_text(4, 2, "Çağrı Öztürk")
    put_text(4, 3, "12,5")
    put_number(4, 4, 12.5)
    put_date(4, 5, datetime.date(2024, 1, 5))
    put_error(4, 6)
    put_text(5, 2, "İĞÜŞÖÇ ığüşöç")
    put_number(5, 3, 42)
    put_number(5, 5, True)
    put_text(5, 26, "AA sütunu")


# .xlsx through openpyxl: a hidden first sheet, the data from C5.
book = openpyxl.Workbook()
first = book.active
first.title = "Gizli"
first.sheet_state = "hidden"
second = book.create_sheet("İkinci")
second["A1"] = "ikinci sayfa"
fill_plain(lambda r, c, v: first.cell(r + 1, c + 1, v),
           lambda r, c, v: first.cell(r + 1, c + 1, v),
           lambda r, c, v: first.cell(r + 1, c + 1, v),
           lambda r, c: first.cell(r + 1, c + 1, "#DIV/0!"))
first.cell(6, 5, datetime.datetime(2024, 1, 5, 14, 30))
book.save(out / "plain.xlsx")

# A workbook that carries a macro project: read as cells, the macro never runs.
with zipfile.ZipFile(out / "plain.xlsx") as src, zipfile.ZipFile(out / "macro.xlsx", "w", zipfile.ZIP_DEFLATED) as dst:
    for item in src.infolist():
        dst.writestr(item, src.read(item.filename))
    dst.writestr("xl/vbaProject.bin", b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"Sub Auto_Open()\r\nMsgBox \"makro\"\r\nEnd Sub\r\n")

# .xls through xlwt: the same content.
xbook = xlwt.Workbook(encoding="utf-8")
xfirst = xbook.add_sheet("Gizli")
xfirst.visibility = 1
xsecond = xbook.add_sheet("İkinci")
xsecond.write(0, 0, "ikinci sayfa")
date_style = xlwt.easyxf(num_format_str="DD.MM.YYYY")
datetime_style = xlwt.easyxf(num_format_str="DD.MM.YYYY HH:MM")
fill_plain(lambda r, c, v: xfirst.write(r, c, v),
           lambda r, c, v: xfirst.write(r, c, v),
           lambda r, c, v: xfirst.write(r, c, v, date_style),
           lambda r, c: xfirst.row(r).set_cell_error(c, "#DIV/0!"))
xfirst.write(5, 4, datetime.datetime(2024, 1, 5, 14, 30), datetime_style)
xbook.save(str(out / "plain.xls"))

# Cut short: the BIFF stream ends in the middle.
whole = (out / "plain.xls").read_bytes()
(out / "cut.xls").write_bytes(whole[: len(whole) * 2 // 3])

# 40,000 rows: more than the 16-bit row count.
many = openpyxl.Workbook(write_only=True)
sheet = many.create_sheet("Çok")
for i in range(40000):
    sheet.append([i])
many.save(out / "rows.xlsx")
xmany = xlwt.Workbook()
xsheet = xmany.add_sheet("Çok")
for i in range(40000):
    xsheet.write(i, 0, i)
xmany.save(str(out / "rows.xls"))
(out / "rows.csv").write_text("".join(f"{i}\n" for i in range(40000)), encoding="utf-8")

# A zip bomb: a few hundred kilobytes that unpack to 300 MB.
with zipfile.ZipFile(out / "plain.xlsx") as src, zipfile.ZipFile(out / "bomb.xlsx", "w", zipfile.ZIP_DEFLATED) as dst:
    for item in src.infolist():
        if item.filename != "xl/worksheets/sheet1.xml":
            dst.writestr(item, src.read(item.filename))
    with dst.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
        f.write(b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
        block = b" " * (1 << 20)
        for _ in range(300):
            f.write(block)
        f.write(b"</sheetData></worksheet>")

# One shared string longer than a cell may hold.
RELS_SST = ('<Relationship Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" '
            'Target="sharedStrings.xml" Id="rId9"/></Relationships>')
with zipfile.ZipFile(out / "plain.xlsx") as src, zipfile.ZipFile(out / "strings.xlsx", "w", zipfile.ZIP_DEFLATED) as dst:
    for item in src.infolist():
        data = src.read(item.filename)
        if item.filename == "xl/_rels/workbook.xml.rels":
            data = data.decode().replace("</Relationships>", RELS_SST).encode()
        elif item.filename == "xl/worksheets/sheet1.xml":
            data = (b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
                    b'<row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>')
        dst.writestr(item, data)
    dst.writestr("xl/sharedStrings.xml", '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                                         "<si><t>" + "ş" * 40000 + "</t></si></sst>")

# Plain text under a workbook's name.
(out / "text.xlsx").write_text("Ad;Soyad\nAli;Veli\n", encoding="utf-8")
