#!/usr/bin/env python3
"""Writes the binary shader files of older layouts that the reader tests load.

Every file holds the same small shader ("Legacy") laid out as the version given says; the
tests know its contents. Run from anywhere: python3 make-nsb-fixtures.py
Files: fixtures/v<version>.nsb for the versions below, plus three variants of the current
layout: a requirements flag of 2, a texture-transform flag of 2 and a version too new.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fixtures")


def u32(v):
    return struct.pack("<I", v)


def f32(v):
    return struct.pack("<f", v)


def text(s):
    b = s.encode("latin-1")
    return u32(len(b)) + b


def state_group(entries):
    out = u32(len(entries))
    for flags, state, value, attr in entries:
        out += u32(flags) + u32(state) + u32(value) + text(attr)
    return out


def cm_entry(ver, key, flags, extra, reg, count, var, data, stride):
    out = text(key) + u32(flags) + u32(extra) + u32(reg) + u32(count)
    if ver != 0x00010001:
        out += text(var)
    out += u32(len(data)) + u32(stride) + u32(len(data)) + data
    return out


def const_map(ver, ptype, common, platforms=((), (), ())):
    out = u32(ptype) + u32(len(common)) + b"".join(cm_entry(ver, *e) for e in common)
    if ver >= 0x00010004:
        for lst in platforms:
            out += u32(len(lst)) + b"".join(cm_entry(ver, *e) for e in lst)
    return out


def stage(ver, tt_flag=1):
    out = text("Base") + u32(0) + u32(0x00200000)
    out += u32(1) + state_group([(0, 1, 4, "")])  # stage states: one entry
    out += u32(0)  # no sampler states
    out += u32(tt_flag)
    out += b"".join(f32(v) for v in (2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1))
    out += u32(0x10000000) + text("TexMatrix")
    return out


def user_data(ver):
    block = text("Tuning") + const_map(ver, 0, [("Speed", 0x10000004, 0, 0xFFFFFFFF, 1, "",
                                                  f32(2.5), 4)])
    return u32(1) + u32(1) + block


def pass_(ver, tt_flag):
    out = text("Pass0")
    if ver >= 0x00010006:
        out += u32(0)  # no user data
    out += u32(0)  # no render states
    if ver == 0x00010001:
        out += text("old.psh")
    else:
        out += text("x.psh") + text("dx8.psh") + text("dx9.psh") + text("main") + text("ps_2_0")
    px = const_map(ver, 1, [("Tint", 0x10000007, 0, 2, 1, "tint",
                             b"".join(f32(v) for v in (1, 0.5, 0.25, 1)), 4)],
                   ((), ([("Gloss", 0x30000004, 0, 3, 1, "gloss", b"", 0)]), ()))
    out += u32(1) + px
    if ver == 0x00010001:
        out += text("old.vsh")
    else:
        out += text("x.vsh") + text("dx8.vsh") + text("dx9.vsh")
    out += text("vmain") + text("vs_2_0")
    out += u32(0)  # no vertex map
    out += u32(0)  # no software vertex processing
    out += u32(1) + stage(ver, tt_flag)
    return out


def implementation(ver, req_flag, tt_flag):
    out = text("Impl0") + text("first way")
    if ver >= 0x00010005:
        out += text("NiBinaryShader")
    out += u32(0)  # index
    out += u32(req_flag)
    if req_flag == 1:
        out += u32(0xFFFF0101) + u32(0xFFFE0101) + u32(0) + u32(2) + u32(1) + u32(0)
        out += u32(4) + u32(3) + u32(0) + u32(0)
        if ver >= 0x00010007:
            out += u32(1) + u32(0)
    if ver >= 0x00010006:
        out += u32(0)  # no user data
    out += text("Pack")
    out += u32(1) + state_group([(1, 7, 1, ""), (2, 8, 0xFFFFFFFF, "Gloss")])
    out += u32(0)  # no pixel map
    out += u32(0)  # no vertex map
    out += u32(1) + pass_(ver, tt_flag)
    if ver >= 0x00010007:
        out += u32(0)
    return out


def attribute_list(attrs):
    out = u32(len(attrs))
    for a in attrs:
        out += a
    return out


def float_attr(name, value, lo, hi):
    return text(name) + text("") + u32(1) + u32(4) + f32(value) + f32(lo) + f32(hi)


def shader(ver, req_flag=1, tt_flag=1):
    out = u32(0x0062736E) + u32(ver) + text("Legacy") + text("old file")
    if ver >= 0x00010006:
        out += user_data(ver)
    out += attribute_list([])
    out += attribute_list([float_attr("Gloss", 0.5, 0.0, 1.0)])
    out += u32(1) + text("Pack") + u32(0)
    out += u32(2)
    out += b"".join(u32(v) for v in (0, 0, 0, 2, 0, 0, 0))
    out += b"".join(u32(v) for v in (0, 1, 3, 2, 0, 14, 0))
    out += u32(1) + implementation(ver, req_flag, tt_flag)
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        "v10000.nsb": shader(0x00010000),
        "v10001.nsb": shader(0x00010001),
        "v10004.nsb": shader(0x00010004),
        "v10005.nsb": shader(0x00010005),
        "v10006.nsb": shader(0x00010006),
        "v10007-reqflag2.nsb": shader(0x00010007, req_flag=2),
        "v10007-transform2.nsb": shader(0x00010007, tt_flag=2),
        "v10008.nsb": shader(0x00010008),
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
