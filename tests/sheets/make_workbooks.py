#!/usr/bin/env python3
"""Writes the workbooks the sheet tests read, with openpyxl, into the folder given as the only argument.

cells.xlsx     strings, numbers in several formats, dates and times, booleans, an error value, a formula without
               a cached value (openpyxl never computes one), an 18-digit number; a second sheet "第二页".
date1904.xlsx  the same date in a workbook that counts from 1904.
formulas.xlsx  formulas for LibreOffice to compute: converted by the test, it holds their cached values.
"""
import datetime
import sys

import openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904

out = sys.argv[1]

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "数据"
rows = [
    # label, value, number format
    ("shared string", "项目名称", None),
    ("leading zeros stay text", "00123", None),
    ("general integer", 42, None),
    ("general float sum", 0.1 + 0.2, None),
    ("general no trailing .0", 3.0, None),
    ("format 0", 2.5, "0"),
    ("format 0.00", 2.675, "0.00"),
    ("format #,##0", 1234567.4, "#,##0"),
    ("format #,##0.00", -1234567.891, "#,##0.00"),
    ("format 0%", 0.256, "0%"),
    ("format 0.00%", 0.12345, "0.00%"),
    ("18 digits", 123456789012345678, None),
    ("date iso", datetime.datetime(2026, 3, 1), "yyyy-mm-dd"),
    ("date built-in 14", datetime.datetime(2026, 3, 1), "mm-dd-yy"),
    ("date chinese", datetime.datetime(2026, 3, 1), 'yyyy"年"m"月"d"日"'),
    ("date and time", datetime.datetime(2026, 3, 1, 14, 5, 9), "yyyy/mm/dd hh:mm:ss"),
    ("time", datetime.time(8, 30), "h:mm"),
    ("date unknown format", datetime.datetime(2026, 3, 1), "[$-F800]dddd, mmmm dd, yyyy"),
    ("boolean", True, None),
    ("error value", "#N/A", None),
    ("formula without value", "=SUM(C3:C4)", None),
]
for i, (label, value, fmt) in enumerate(rows, start=1):
    ws.cell(row=i, column=1, value=label)
    cell = ws.cell(row=i, column=2, value=value)
    if fmt:
        cell.number_format = fmt
ws["D2"] = "间隔之后"  # a gap: column C of row 2 is empty
wb.create_sheet("第二页")["A1"] = "第二页的值"
wb.save(f"{out}/cells.xlsx")

wb = openpyxl.Workbook()
wb.epoch = CALENDAR_MAC_1904
ws = wb.active
ws["A1"] = datetime.datetime(2026, 3, 1)
ws["A1"].number_format = 'yyyy"年"m"月"d"日"'
ws["A2"] = datetime.datetime(2026, 3, 1)
ws["A2"].number_format = "yyyy-mm-dd"
wb.save(f"{out}/date1904.xlsx")

wb = openpyxl.Workbook()
ws = wb.active
ws["A1"] = 2
ws["A2"] = 3
ws["A3"] = "=A1+A2"
ws["A4"] = '=A1&"年"'
ws["A5"] = "=1/0"
ws["A6"] = "=DATE(2026,3,1)"
ws["A6"].number_format = 'yyyy"年"m"月"d"日"'
ws["A7"] = "=A1/3"
wb.save(f"{out}/formulas.xlsx")
