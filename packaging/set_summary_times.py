"""Sets the times of an MSI package's summary information (created, last
saved, last printed) to one fixed time, in place, for packaging/BuildPackage.cmake:

  python3 set_summary_times.py <file.msi> <seconds since 1970, UTC>

wixl and msibuild write the time they ran there, and nothing else of the
build's time is left in the package once the staged files' times are fixed,
so that two builds of one commit are the same byte for byte. The package is
a compound file; only the eight bytes of each time change, nothing moves."""

import struct
import sys

SUMMARY = "\x05SummaryInformation"
TIME_PROPERTIES = {11, 12, 13}  # last printed, created, last saved
VT_FILETIME = 64
FREE, END = 0xFFFFFFFF, 0xFFFFFFFE
EPOCH_AS_FILETIME = 116444736000000000  # 1970-01-01 in 100 ns since 1601-01-01


def chain(table, start):
    found = []
    while start not in (FREE, END):
        found.append(start)
        start = table[start]
    return found


def set_times(path, seconds):
    with open(path, "r+b") as package:
        data = bytearray(package.read())
        header = struct.unpack_from("<8s16sHHHHH6sIIIIIIIII", data, 0)
        sector = 1 << header[5]
        mini_sector = 1 << header[6]
        first_directory, cutoff, first_mini_fat, mini_fats = header[10], header[12], header[13], header[14]
        first_difat, difats = header[15], header[16]

        def at(number):
            return (number + 1) * sector

        fat_sectors = [s for s in struct.unpack_from("<109I", data, 76) if s != FREE]
        while difats and first_difat not in (FREE, END):
            entries = struct.unpack_from("<%dI" % (sector // 4), data, at(first_difat))
            fat_sectors += [s for s in entries[:-1] if s != FREE]
            first_difat, difats = entries[-1], difats - 1
        fat = [n for s in fat_sectors for n in struct.unpack_from("<%dI" % (sector // 4), data, at(s))]
        mini_fat = [n for s in chain(fat, first_mini_fat)[:mini_fats]
                    for n in struct.unpack_from("<%dI" % (sector // 4), data, at(s))]

        directory = b"".join(bytes(data[at(s):at(s) + sector]) for s in chain(fat, first_directory))
        entries = [directory[i:i + 128] for i in range(0, len(directory), 128)]
        root_start = struct.unpack_from("<I", entries[0], 116)[0]
        root_sectors = chain(fat, root_start)

        # The file offset of each byte of the summary stream, in its order.
        offsets = None
        for entry in entries:
            length = struct.unpack_from("<H", entry, 64)[0]
            if entry[:max(length - 2, 0)].decode("utf-16-le", "replace") != SUMMARY:
                continue
            start, size = struct.unpack_from("<IQ", entry, 116)
            offsets = []
            if size < cutoff:
                for mini in chain(mini_fat, start):
                    base = mini * mini_sector
                    for i in range(mini_sector):
                        where = base + i
                        offsets.append(at(root_sectors[where // sector]) + where % sector)
            else:
                for s in chain(fat, start):
                    offsets.extend(range(at(s), at(s) + sector))
            offsets = offsets[:size]
        if offsets is None:
            raise SystemExit("%s has no summary information" % path)

        stream = bytes(data[o] for o in offsets)
        section = struct.unpack_from("<I", stream, 44)[0]
        count = struct.unpack_from("<I", stream, section + 4)[0]
        value = struct.pack("<Q", EPOCH_AS_FILETIME + seconds * 10000000)
        for i in range(count):
            pid, where = struct.unpack_from("<II", stream, section + 8 + 8 * i)
            kind = struct.unpack_from("<I", stream, section + where)[0]
            if pid in TIME_PROPERTIES and kind == VT_FILETIME:
                for n, byte in enumerate(value):
                    data[offsets[section + where + 4 + n]] = byte
        package.seek(0)
        package.write(data)


if __name__ == "__main__":
    set_times(sys.argv[1], int(sys.argv[2]))
