#!/usr/bin/env python3
"""Builds the hand-made .zk7 fixtures of the file tests byte by byte, at the offsets the
current estimate-file format gives each field (844-byte records, little-endian), without
the program's own layout tables. Run it in this folder to rebuild them:

    python3 make-zk7-fixtures.py
"""
import struct

RECORD = 844
EPOCH_2024_04_01_0900 = 45383.375  # days since 1899-12-30


def record(kind):
    r = bytearray(RECORD)
    r[0] = kind
    return r


def text(r, offset, width, value):
    b = value.encode('cp932')
    assert len(b) <= width, value
    r[offset:offset + len(b)] = b


def i8(r, offset, v):
    r[offset:offset + 1] = struct.pack('<b', v)


def i16(r, offset, v):
    r[offset:offset + 2] = struct.pack('<h', v)


def u16(r, offset, v):
    r[offset:offset + 2] = struct.pack('<H', v)


def i32(r, offset, v):
    r[offset:offset + 4] = struct.pack('<i', v)


def f64(r, offset, v):
    r[offset:offset + 8] = struct.pack('<d', v)


def headers(title):
    h1 = record(0)
    text(h1, 1, 12, 'A-0001')          # fMisNo2
    text(h1, 13, 4, '令和')            # fNengo1
    i16(h1, 17, 6)                     # fYY1
    i16(h1, 19, 2024)                  # fWa1
    i8(h1, 21, 4)                      # fMM1
    i8(h1, 22, 1)                      # fDD1
    i16(h1, 33, 12)                    # fTeiCD
    text(h1, 35, 64, '株式会社　山田建設')  # fTei1
    i8(h1, 163, 1)                     # fHKu
    i16(h1, 164, 80)                   # fTRitsu
    i8(h1, 166, 2)                     # fHasu
    text(h1, 177, 64, title)           # fKMei
    i16(h1, 305, 3)                    # fTanCD
    text(h1, 307, 20, 'ｽｽﾞｷ')          # fTMei
    i8(h1, 327, 2)                     # fPHyo
    i16(h1, 330, 1)                    # fSyaCD
    text(h1, 460, 15, '03-1234-5678')  # fTTel1
    text(h1, 500, 64, '官公庁')        # fGrpMei
    i8(h1, 564, 1)                     # level tree hidden
    i16(h1, 565, 11)                   # layout kind
    i8(h1, 567, 1)                     # fYusen
    i8(h1, 568, 3)                     # fKinHa
    i8(h1, 569, 1)                     # fTaniPer
    text(h1, 570, 16, '見積条件')      # memo caption 1

    h2 = record(1)
    text(h2, 1, 14, '御見積書')        # fHyodai
    i8(h2, 15, 2)                      # fJyuKu
    i8(h2, 16, 1)                      # fZSyori
    i16(h2, 17, 10)                    # fZRitsu
    i8(h2, 19, 2)                      # fZHasu
    text(h2, 20, 64, '標準')           # fPPat1
    text(h2, 454, 64, '３０日')        # fKigen
    f64(h2, 518, 18500.0)              # fRoumu1
    h2[559] = 1                        # fPPatS2
    f64(h2, 568, 1100000.0)            # fSouKin
    f64(h2, 592, EPOCH_2024_04_01_0900)  # fCrDate
    i8(h2, 616, 1)                     # fNyuKu
    f64(h2, 633, 2500.5)               # fTeiKin
    i8(h2, 641, 1)                     # fTanKu

    h3 = record(2)
    i8(h3, 1, 1)                       # fKeiCD
    text(h3, 2, 6, '様')               # fKeisyo
    i8(h3, 8, 2)                       # fKeiKu
    text(h3, 73, 64, '工期相談')       # fMemo
    f64(h3, 307, 1000000.0)            # fKin
    f64(h3, 315, 750000.0)             # fGenka
    f64(h3, 419, 100000.0)             # fZei
    text(h3, 443, 10, 'ID-7')          # fID
    u16(h3, 453, 703)                  # FormatVersion
    h3[455] = ord('A')                 # fPPatNo
    f64(h3, 738, 12.25)                # fTa4Gen
    return [h1, h2, h3]


def line(kou, gyo, code, name):
    r = record(3)
    i16(r, 1, kou)                     # fKouNo
    i16(r, 3, gyo)                     # fGyoNo
    i32(r, 5, code)                    # fHinCD
    i8(r, 9, 0)                        # fGyoKu
    i16(r, 10, 100)                    # fHinsyu
    text(r, 12, 64, 'VP-25')           # fHinban
    text(r, 76, 80, name)              # fMei
    f64(r, 156, 12.5)                  # fMSu
    f64(r, 164, 12.5)                  # fGSu
    text(r, 172, 5, 'ｍ')              # fTani
    f64(r, 185, 1850.0)                # fMTan
    f64(r, 201, 1200.0)                # fMGen
    f64(r, 233, 23125.0)               # fKin
    f64(r, 241, 15000.0)               # fGen
    f64(r, 249, 23125.0)               # fZai
    text(r, 345, 30, '既設撤去含む')   # fBikou
    i16(r, 377, 5)                     # fRitsu2
    f64(r, 408, 2035.0)                # fSouTan
    f64(r, 424, EPOCH_2024_04_01_0900)  # fDate
    f64(r, 440, 0.3)                   # fMKake4
    text(r, 706, 32, 'EXT-1')          # fExpCD1
    f64(r, 836, 3.0)                   # fHinSu
    return r


def chunks(tag, data):
    out = []
    for at in range(0, len(data), 451):
        r = record(8)
        text(r, 1, 4, tag)
        i32(r, 5, len(data))
        piece = data[at:at + 451]
        r[9:9 + len(piece)] = piece
        out.append(r)
    return out


def url(a, b=None):
    r = record(7)
    for i, entry in enumerate([a, b]):
        if entry is None:
            break
        kou, gyo, value = entry
        i16(r, 1 + 2 * i, kou)
        i16(r, 5 + 2 * i, gyo)
        text(r, 9 + 13 * i, 12, 'fURL')
        text(r, 35 + 129 * i, 128, value)
    return r


def levels(slots):
    out = []
    for first in range(0, len(slots), 3):
        r = record(4)
        for i, (kou, parent, total) in enumerate(slots[first:first + 3]):
            i16(r, 1 + 2 * i, kou)         # fKouNo
            i8(r, 7 + i, 1)                # fFLG
            i16(r, 10 + 2 * i, parent)     # fOKouNo
            f64(r, 16 + 8 * i, total)      # fTKin
            f64(r, 400 + 8 * i, total / 10)  # fTZei
            i16(r, 424 + 2 * i, kou + 1)   # fPNo
            i16(r, 478 + 2 * i, 3)         # fLayout
            i8(r, 604 + i, 1)              # fPrtFlg
            f64(r, 679 + 8 * i, 1.5)       # fTEGen4
        out.append(r)
    return out


def grid(columns):
    r = record(5)
    for i, (kind, name, width, read_only, align) in enumerate(columns):
        i8(r, 1 + i, kind)                 # fPHyo
        text(r, 18 + 8 * i, 8, name)       # fFldName
        i16(r, 154 + 2 * i, width)         # fWidth
        r[188 + i] = 1 if read_only else 0  # fRead
        i8(r, 341 + i, align)              # fTAlign
    return r


def memo(page, value):
    r = record(6)
    i8(r, 1, page)
    text(r, 2, 344, value)
    return r


def write(name, records):
    with open(name, 'wb') as f:
        for r in records:
            assert len(r) == RECORD
            f.write(r)


picture = bytes((i * 7) % 256 for i in range(452))  # two chunks, the second one byte
write('one-of-each.zk7',
      headers('体育館改修工事')
      + [line(0, 1, 1001, '硬質塩化ビニル管')] + chunks('jpg', picture)
      + [url((0, 1, 'https://example.jp/a'))]
      + levels([(0, 0, 23125.0), (1, 0, 0.0)])
      + [grid([(1, 'fMei', 200, True, 2), (1, 'fKin', 90, False, 1)])]
      + [memo(0, '覚え書き'), memo(1, '二頁目')])

write('levels-and-links.zk7',
      headers('配管工事')
      + [line(0, 1, 1001, '管一'), line(0, 2, 1002, '管二'),
         url((0, 1, 'https://example.jp/1'), (0, 2, 'https://example.jp/2')),
         line(1, 1, 2001, '管三'), url((1, 1, 'https://example.jp/3'))]
      + levels([(0, 0, 3000.0), (1, 0, 2000.0), (2, 1, 1000.0), (3, 0, 0.0)]))
