#!/usr/bin/env python3
"""Writes src/sub_charset/charset_tables.cpp, the mapping tables of the
built-in converter, by asking this machine's glibc iconv about every byte
sequence of every encoding the converter knows, so that the converter gives
what glibc gives, byte for byte.

    python3 scripts/gen-charsets.py            # rewrites the tables
    python3 scripts/gen-charsets.py --check    # fails when they would change

Names and aliases come from glibc's gconv-modules files. Takes about a
minute (GB18030's four-byte space is walked whole). The committed tables
come from Debian bookworm's glibc 2.36 (package libc6 2.36-9+deb12u14, whose
gconv modules live in /usr/lib/x86_64-linux-gnu/gconv); the version is
written into the file's first line."""
import ctypes
import glob
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "src", "sub_charset", "charset_tables.cpp")

SINGLE_BYTE = ["IBM874"] + ["CP%d" % n for n in range(1250, 1259)] + \
    ["ISO-8859-%d" % n for n in range(1, 17) if n != 12] + \
    ["KOI8-R", "KOI8-U", "IBM437", "IBM850", "IBM866", "MACINTOSH"]
MULTIBYTE = ["GBK", "GB18030", "EUC-CN", "BIG5", "BIG5HKSCS", "SJIS", "CP932", "EUC-JP", "EUC-KR", "UHC"]

libc = ctypes.CDLL(None, use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
PP = ctypes.POINTER(ctypes.c_char_p)
PS = ctypes.POINTER(ctypes.c_size_t)
libc.iconv.argtypes = [ctypes.c_void_p, PP, PS, PP, PS]
FAIL = ctypes.c_size_t(-1).value
EILSEQ, EINVAL = 84, 22


class Probe:
    """Converts one short sequence at a time to UTF-32LE."""

    def __init__(self, name):
        self.cd = libc.iconv_open(b"UTF-32LE", name.encode())
        if self.cd in (None, FAIL):
            sys.exit("gen-charsets: glibc does not know " + name)
        self.inbuf = ctypes.create_string_buffer(16)
        self.outbuf = ctypes.create_string_buffer(64)
        self.inp, self.inl = ctypes.c_char_p(), ctypes.c_size_t()
        self.outp, self.outl = ctypes.c_char_p(), ctypes.c_size_t()

    def __call__(self, data):
        """('ok', code points) when the whole sequence converts, 'invalid'
        or 'cut' (an incomplete sequence) when iconv stops at its start, and
        'invalid-whole' when it stops after it (see kInvalidWhole)."""
        libc.iconv(self.cd, None, None, None, None)
        ctypes.memmove(self.inbuf, data, len(data))
        self.inp.value = None
        self.inp = ctypes.c_char_p(ctypes.addressof(self.inbuf))
        self.inl.value = len(data)
        self.outp = ctypes.c_char_p(ctypes.addressof(self.outbuf))
        self.outl.value = 64
        rc = libc.iconv(self.cd, ctypes.byref(self.inp), ctypes.byref(self.inl),
                        ctypes.byref(self.outp), ctypes.byref(self.outl))
        err = ctypes.get_errno() if rc == FAIL else 0
        if err == 0:
            libc.iconv(self.cd, None, None, ctypes.byref(self.outp), ctypes.byref(self.outl))
        raw = self.outbuf.raw[:64 - self.outl.value]
        cps = [int.from_bytes(raw[i:i + 4], "little") for i in range(0, len(raw), 4)]
        if err == 0:
            return ("ok", cps)
        if err == EILSEQ and not cps and self.inl.value == 0:
            return "invalid-whole"
        if cps or self.inl.value != len(data):
            raise SystemExit("gen-charsets: partial conversion of %r" % data)
        return "cut" if err == EINVAL else "invalid"


def aliases():
    """Canonical module name -> the names glibc accepts for it."""
    names = {}
    d = "/usr/lib/x86_64-linux-gnu/gconv"
    files = [os.path.join(d, "gconv-modules")] + sorted(glob.glob(os.path.join(d, "gconv-modules.d", "*.conf")))
    for path in files:
        for line in open(path):
            f = line.split()
            if len(f) >= 3 and f[0] == "alias":
                names.setdefault(f[2].rstrip("/").upper(), []).append(f[1].rstrip("/").upper())
    return names


def single_byte_page(name):
    probe = Probe(name)
    high = []
    for b in range(256):
        r = probe(bytes([b]))
        if b < 0x80:
            assert r == ("ok", [b]), (name, b, r)
            continue
        high.append(r[1][0] if r != "invalid" else 0)
        assert r == "invalid" or (len(r[1]) == 1 and 0 < r[1][0] < 0xFFFF), (name, b, r)
    # Pages whose converter composes a letter with the mark after it.
    comps = {}
    byte_of = {cp: 0x80 + i for i, cp in enumerate(high) if cp}
    byte_of.update({b: b for b in range(0x80)})
    marks = [cp for cp in byte_of if 0x300 <= cp < 0x370 or 0x591 <= cp < 0x5C8]
    frontier = {bytes([b]): cp for cp, b in byte_of.items()}
    # A composed letter may take a further mark.
    while frontier:
        found = {}
        for seq, base in frontier.items():
            for mark in marks:
                r = probe(seq + bytes([byte_of[mark]]))
                if r != "invalid" and len(r[1]) == 1 and (base, mark) not in comps:
                    comps[(base, mark)] = r[1][0]
                    found[seq + bytes([byte_of[mark]])] = r[1][0]
        frontier = found
    return high, sorted((b, m, c) for (b, m), c in comps.items())


class Pool:
    """The code points of every row of every multibyte table, rows shared
    wherever one is a run of another."""

    def __init__(self):
        self.data = []
        self.packed = b""
        self.wide = []

    def value(self, cps):
        if len(cps) == 1 and cps[0] < 0x10000:
            assert not 0xD800 <= cps[0] < 0xE000 and cps[0] != 0
            return cps[0]
        key = (cps[0], cps[1] if len(cps) > 1 else 0)
        assert len(cps) <= 2
        if key not in self.wide:
            self.wide.append(key)
        assert len(self.wide) <= 0x800
        return 0xD800 + self.wide.index(key)

    def add(self, row):
        packed = b"".join(v.to_bytes(2, "little") for v in row)
        at = self.packed.find(packed)
        while at >= 0 and at % 2:
            at = self.packed.find(packed, at + 1)
        if at >= 0:
            return at // 2
        self.data.extend(row)
        self.packed += packed
        return len(self.data) - len(row)


def rows_of(probe, prefix, pool, tails):
    """One row per byte after the prefix that leaves the sequence cut: the
    code points of the next byte, and the prefixes cut still."""
    rows, longer = {}, []
    for b in range(256):
        seq = prefix + bytes([b])
        if probe(seq) != "cut":
            continue
        cells = {}
        for t in tails:
            r = probe(seq + bytes([t]))
            if r == "cut":
                longer.append(seq + bytes([t]))
            elif r == "invalid-whole":
                cells[t] = 0xFFFF
            elif r != "invalid":
                cells[t] = pool.value(r[1])
        if cells:
            lo, hi = min(cells), max(cells)
            rows[b] = (pool.add([cells.get(t, 0) for t in range(lo, hi + 1)]), lo, hi)
        else:
            rows[b] = (0, 1, 0)
    return rows, longer


def gb18030_ranges(probe):
    """The four-byte sequences as runs of consecutive code points over their
    linear index."""
    ranges = []
    digits = range(0x30, 0x3A)
    index = 0
    for b1 in range(0x81, 0xFF):
        for b2 in digits:
            for b3 in range(0x81, 0xFF):
                for b4 in digits:
                    r = probe(bytes([b1, b2, b3, b4]))
                    cp = r[1][0] if r != "invalid" else None
                    if r != "invalid":
                        assert len(r[1]) == 1
                    if cp is not None and ranges and ranges[-1][1] == index and \
                            ranges[-1][2] + (index - ranges[-1][0]) == cp:
                        ranges[-1][1] = index + 1
                    elif cp is not None:
                        ranges.append([index, index + 1, cp])
                    index += 1
            # Three bytes are cut whatever the third; a third or fourth
            # byte out of its range makes the four invalid.
            assert all(probe(bytes([b1, b2, b3])) == "cut" for b3 in range(256))
            assert probe(bytes([b1, b2, 0x81, 0x41])) == "invalid"
            assert probe(bytes([b1, b2, 0x41, 0x30])) == "invalid"
    return ranges


def multibyte_table(name, pool):
    probe = Probe(name)
    single = []
    for b in range(256):
        r = probe(bytes([b]))
        if r == "cut":
            single.append("kLead")
        elif r == "invalid":
            single.append("kInvalid")
        else:
            assert len(r[1]) == 1 and r[1][0] < 0xFFFE
            single.append("0x%04X" % r[1][0])
    assert all(single[b] not in ("kLead", "kInvalid") for b in range(0x80)), name
    rows, cut2 = rows_of(probe, b"", pool, range(256))
    table = {"single": single, "rows": rows, "three": None, "four": None,
             "ascii": all(single[b] == "0x%04X" % b for b in range(0x80))}
    leads3 = sorted({s[0] for s in cut2})
    if name == "GB18030":
        assert sorted(cut2) == [bytes([b, d]) for b in range(0x81, 0xFF) for d in range(0x30, 0x3A)]
        table["four"] = gb18030_ranges(probe)
    elif cut2:
        assert len(leads3) == 1, (name, leads3)
        rows3, cut3 = rows_of(probe, bytes([leads3[0]]), pool, range(256))
        assert not cut3
        table["three"] = (leads3[0], rows3)
    return table


def c_name(name):
    return "k" + "".join(p.capitalize() for p in name.replace("-", "_").split("_"))


def names_of(name, alias_map):
    seen = [name] + [a for a in alias_map.get(name, []) if a != name]
    return ", ".join('"%s"' % n for n in seen)


def row_lines(rows, indent):
    lines = []
    assert all(b >= 0x80 for b in rows)
    for b in range(0x80, 0x100, 4):
        cells = ["{%d, 0x%02X, 0x%02X}" % rows[c] if c in rows else "kNoRow" for c in range(b, b + 4)]
        lines.append(indent + ", ".join(cells) + ",")
    return lines


def emit_u16(out, values, per_line=16):
    for i in range(0, len(values), per_line):
        out.append("    " + ",".join("0x%X" % v for v in values[i:i + per_line]) + ",")


def main():
    alias_map = aliases()
    libc.gnu_get_libc_version.restype = ctypes.c_char_p
    version = libc.gnu_get_libc_version().decode()
    out = ["// Generated by scripts/gen-charsets.py from the iconv of glibc %s: do not edit." % version,
           "// The built-in converter's mapping tables (see charset_tables.h).",
           "// clang-format off",
           '#include "sub_charset/charset_tables.h"', "", "namespace sub_charset_data {", ""]
    pages = []
    for name in SINGLE_BYTE:
        high, comps = single_byte_page(name)
        cn = c_name(name)
        out.append("constexpr const char *%sNames[] = {%s, nullptr};" % (cn, names_of(name, alias_map)))
        if comps:
            out.append("constexpr composition %sCompositions[] = {" % cn)
            for b, m, c in comps:
                out.append("    {0x%04X, 0x%04X, 0x%04X}," % (b, m, c))
            out.append("};")
        pages.append((cn, high, len(comps)))
    out.append("")
    out.append("const single_byte_page kSingleBytePages[] = {")
    for cn, high, ncomp in pages:
        out.append("  {%sNames, %s, %d, {" % (cn, cn + "Compositions" if ncomp else "nullptr", ncomp))
        emit_u16(out, high)
        out.append("  }},")
    out.append("};")
    out.append("const size_t kSingleBytePageCount = %d;" % len(pages))
    out.append("")

    pool = Pool()
    tables = [(name, multibyte_table(name, pool)) for name in MULTIBYTE]
    for name, t in tables:
        cn = c_name(name)
        out.append("constexpr const char *%sNames[] = {%s, nullptr};" % (cn, names_of(name, alias_map)))
        if t["three"]:
            out.append("constexpr multibyte_row %sThirdRows[128] = {" % cn)
            out.extend(row_lines(t["three"][1], "    "))
            out.append("};")
        if t["four"]:
            out.append("constexpr four_byte_range %sFourByteRanges[] = {" % cn)
            for lo, hi, cp in t["four"]:
                out.append("    {%d, %d, 0x%X}," % (lo, hi, cp))
            out.append("};")
    out.append("")
    out.append("const multibyte_table kMultibyteTables[] = {")
    for name, t in tables:
        cn = c_name(name)
        out.append("  {%sNames, %s," % (cn, "true" if t["ascii"] else "false"))
        out.append("   {" + ",".join(t["single"]) + "},")
        out.append("   {")
        out.extend(row_lines(t["rows"], "    "))
        out.append("   },")
        three = t["three"]
        out.append("   %s, %s," % ("0x%02X" % three[0] if three else "0", cn + "ThirdRows" if three else "nullptr"))
        four = t["four"]
        out.append("   %s, %d}," % (cn + "FourByteRanges" if four else "nullptr", len(four) if four else 0))
    out.append("};")
    out.append("const size_t kMultibyteTableCount = %d;" % len(tables))
    out.append("")
    out.append("const uint16_t kPool[] = {")
    emit_u16(out, pool.data)
    out.append("};")
    out.append("")
    out.append("const wide_value kWide[] = {")
    for a, b in pool.wide:
        out.append("    {0x%X, 0x%X}," % (a, b))
    out.append("};")
    out.append("")
    out.append("}  // namespace sub_charset_data")
    text = "\n".join(out) + "\n"
    if "--check" in sys.argv:
        sys.exit(0 if open(OUT).read() == text else "gen-charsets: the committed tables are out of date")
    with open(OUT, "w") as f:
        f.write(text)
    print("pool %d values, %d wide" % (len(pool.data), len(pool.wide)))


if __name__ == "__main__":
    main()
