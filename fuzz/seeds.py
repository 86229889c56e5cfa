#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the program's sources:
every SQL text and filter text the program issues, and typical date, time,
number and settings text."""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
out = pathlib.Path(sys.argv[1])

# A C++ string literal; adjacent literals form one text.
literal = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
run_of_literals = re.compile(r'(?:"(?:[^"\\\n]|\\.)*"\s*)+')


def unescape(s):
    return bytes(s, 'utf-8').decode('unicode_escape').encode('latin-1').decode('utf-8', 'replace')


def texts(path):
    source = path.read_text(encoding='utf-8', errors='replace')
    for m in run_of_literals.finditer(source):
        yield ''.join(unescape(p) for p in literal.findall(m.group(0)))


sql_start = re.compile(r'^\s*(SELECT|INSERT|UPDATE|DELETE|CREATE|ALTER|DROP)\b', re.I)
filter_like = re.compile(r'^\s*\(?\s*[A-Za-z_\[][\w\]]*\s*(=|<>|<|>|<=|>=)\s*\S', re.I)
sql, filters = set(), set()
for path in sorted((root / 'src').rglob('*.cpp')):
    for text in texts(path):
        if sql_start.match(text):
            sql.add(text)
        elif filter_like.match(text) and len(text) < 200:
            filters.add(text)


def write(folder, items):
    d = out / folder
    d.mkdir(parents=True, exist_ok=True)
    for i, item in enumerate(sorted(items)):
        (d / f'{i:05}').write_text(item, encoding='utf-8')
    return len(items)


counts = {
    'jetsql': write('jetsql', sql | {
        "SELECT sum((f.Entschuldigt=0)*f.Fehltag) AS Unentsch FROM Fehl f WHERE f.SID=:SID",
        "SELECT IIf(1 > 2, 'ja', 'nein'), 7\\2, 7 Mod 3, #12/29/1899 06:00#, Year(GebDat) FROM Schueler",
        "SELECT Famname & ', ' & Vorname, Left(Famname, 2), Nz(Vorname, '-') FROM Schueler WHERE Famname LIKE 'M*'",
    }),
    'filter': write('filter', filters | {
        " PTyp=1", " ptyp<>1 and (Sort=1 or Sort=3) AND NOT PTyp=7", "Bezeichnung='deutsch'",
        "DT1 > 40100.5 and DT1<=40170", "DT1 = NULL AND PTyp > 10", "Disabled=FALSE AND PTyp=7",
        "NOT Disabled", "[Bezeichnung] >= 'N' AND Bezeichnung < \"Z\"",
    }),
    'text': write('text', {
        "31.12.2009", "1.1.09", "31.12.2009 14:30:00", "29.12.1899 06:00", "08:00", "2009-12-31T14:30",
        "12/31/2009 6:00 PM", "4,5", "-1.5e3", "12", "$FF", "dd.mm.yyyy hh:nn:ss", "#,##0.00",
    }),
    'settings': write('settings', {
        "[Param]\nLeft=-2147483648\nWidth=-1\ncTendenz=25\nSTPLVon=40000\nLastSyncTime=31.12.2009 14:30:00\n",
        "[frmTest]\nLeft=10\nTop=20\nWidth=300\nHeight=200\nWindowState=2\n",
        "[Param]\nDataPath=/tmp/Daten\nAktJID=3\nAktKID=7\nSkalaInvers=1\n",
    }),
}
print(' '.join(f'{k}: {v}' for k, v in counts.items()))
