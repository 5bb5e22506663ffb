"""The data files of an install directory, written and read by the
end-to-end tests: 6-byte reals, message records and the settings record."""
import datetime
import math
import struct


def day_number(iso_date):
    """The Julian Day Number of a YYYY-MM-DD date."""
    return datetime.date.fromisoformat(iso_date).toordinal() + 1721425


def real6(v):
    """v as a 6-byte real: exponent biased by 129, 39-bit fraction, sign."""
    if v == 0:
        return bytes(6)
    sign = 0x80 if v < 0 else 0
    v = abs(v)
    e = math.floor(math.log2(v))
    f = int(round((v / 2.0 ** e - 1.0) * 2 ** 39))
    return bytes([e + 129, f & 0xFF, (f >> 8) & 0xFF, (f >> 16) & 0xFF, (f >> 24) & 0xFF,
                  ((f >> 32) & 0x7F) | sign])


def real6_value(b):
    if b[0] == 0:
        return 0
    f = b[1] | b[2] << 8 | b[3] << 16 | b[4] << 24 | (b[5] & 0x7F) << 32
    v = 2.0 ** (b[0] - 129) * (1 + f / 2 ** 39)
    return -v if b[5] & 0x80 else v


assert real6(2449337) == bytes.fromhex("960000e47e15")
assert real6_value(real6(2449337)) == 2449337


def message(kind, target, text, advance=0, step=0, first_advance=0, ordinal=0, weekday=255):
    """A 133-byte record of mess-of-.d8a."""
    t = text.encode("cp437")
    return (bytes([ordinal, weekday]) + real6(target) + bytes([kind, advance, step, first_advance, len(t)])
            + t.ljust(120, b" "))


def settings(nondated, onetime, recurring, saying, saying_day, sayings_on=1):
    """The 15-byte record of stat.inf."""
    return struct.pack("<hhhh", nondated, onetime, recurring, saying) + real6(saying_day) + bytes([sayings_on])
