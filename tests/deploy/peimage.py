"""What the deployment tests read from a PE file without Windows: its
sections (long names too), its link time stamp, its subsystem version, its DLL
characteristics, its data directories, its debug link, its resources (the
manifest), and the fixed part, the strings and the translation of its
version information."""

import struct
import zlib

TERMINAL_SERVER_AWARE = 0x8000  # IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE
SECURITY_DIRECTORY = 4  # the Authenticode signature's place
RESOURCE_DIRECTORY = 2
RT_VERSION = 16
RT_MANIFEST = 24


class PeImage:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        data = self.data
        if data[:2] != b"MZ":
            raise ValueError(path + " is not a PE file")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError(path + " has no PE header")
        (_, count, self.time_stamp, symbols, symbol_count, optional_size, _) = struct.unpack_from(
            "<HHIIIHH", data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        self.optional_header = optional_size > 0
        self.dll_characteristics = None
        self.subsystem_version = None
        self.directories = []
        if optional_size:
            if magic != 0x10B:
                raise ValueError(path + " is not a 32-bit image")
            self.subsystem_version = struct.unpack_from("<HH", data, optional + 48)
            self.dll_characteristics = struct.unpack_from("<H", data, optional + 70)[0]
            directory_count = struct.unpack_from("<I", data, optional + 92)[0]
            self.directories = [struct.unpack_from("<II", data, optional + 96 + 8 * i)
                                for i in range(directory_count)]
        # Names longer than eight characters stand in the string table after
        # the symbols, as "/offset".
        strings = symbols + 18 * symbol_count
        self.sections = []
        for i in range(count):
            header = optional + optional_size + 40 * i
            raw_name = data[header:header + 8].rstrip(b"\0")
            name = raw_name.decode("ascii")
            if name.startswith("/"):
                start = strings + int(name[1:])
                name = data[start:data.index(b"\0", start)].decode("ascii")
            virtual_size, address, raw_size, raw_offset = struct.unpack_from(
                "<IIII", data, header + 8)
            self.sections.append((name, address, virtual_size, raw_offset, raw_size))

    def section_names(self):
        return [section[0] for section in self.sections]

    def section_data(self, name):
        for section_name, _, virtual_size, offset, size in self.sections:
            if section_name == name:
                return self.data[offset:offset + min(size, virtual_size or size)]
        return None

    def offset_of(self, rva):
        for _, address, virtual_size, offset, size in self.sections:
            if address <= rva < address + max(virtual_size, size):
                return offset + rva - address
        raise ValueError("address %#x is in no section" % rva)

    def debug_link(self):
        """(file name, CRC-32) of the .gnu_debuglink section, or None."""
        data = self.section_data(".gnu_debuglink")
        if data is None:
            return None
        end = data.index(b"\0")
        crc_at = (end + 4) & ~3
        return data[:end].decode("ascii"), struct.unpack_from("<I", data, crc_at)[0]

    def signed(self):
        """True when the image carries a certificate table (Authenticode)."""
        return (len(self.directories) > SECURITY_DIRECTORY
                and self.directories[SECURITY_DIRECTORY][1] > 0)

    def resource(self, kind):
        """The bytes of the first resource of type `kind` (its first name and
        language), or None."""
        rva, size = self.directories[RESOURCE_DIRECTORY]
        if not size:
            return None
        root = self.offset_of(rva)

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, directory + 12)
            for i in range(named + numbered):
                key, target = struct.unpack_from("<II", self.data, directory + 16 + 8 * i)
                yield key, target

        for key, target in entries(root):
            if key != kind:
                continue
            level = target
            # type -> name -> language -> data entry; the high bit marks a directory.
            while level & 0x80000000:
                level = next(entries(root + (level & 0x7FFFFFFF)))[1]
            data_rva, data_size = struct.unpack_from("<II", self.data, root + level)
            start = self.offset_of(data_rva)
            return self.data[start:start + data_size]
        return None

    def resource_time_stamps(self):
        """The time stamps of every directory of the resource tree."""
        rva, size = self.directories[RESOURCE_DIRECTORY]
        if not size:
            return []
        root = self.offset_of(rva)
        found = []

        def walk(directory):
            found.append(struct.unpack_from("<I", self.data, directory + 4)[0])
            named, numbered = struct.unpack_from("<HH", self.data, directory + 12)
            for i in range(named + numbered):
                target = struct.unpack_from("<I", self.data, directory + 20 + 8 * i)[0]
                if target & 0x80000000:
                    walk(root + (target & 0x7FFFFFFF))

        walk(root)
        return found

    def version_info(self):
        """The version information resource's bytes (its first language)."""
        return self.resource(RT_VERSION)

    def file_version(self):
        """The fixed part's file version as "a.b.c.d", or None."""
        info = self.version_info()
        at = -1 if info is None else info.find(struct.pack("<I", 0xFEEF04BD))
        if at < 0:
            return None
        high, low = struct.unpack_from("<II", info, at + 8)
        return "%d.%d.%d.%d" % (high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF)

    def version_strings(self):
        """{string table key ("040C04E4"): {name: text}} of StringFileInfo."""
        info = self.version_info()
        if info is None:
            return {}
        _, _, _, children, end = next(version_blocks(info, 0, len(info)))
        tables = {}
        for key, _, _, table_children, table_end in version_blocks(info, children, end):
            if key != "StringFileInfo":
                continue
            for table, _, _, strings_at, strings_end in version_blocks(info, table_children,
                                                                       table_end):
                tables[table] = {name: value.decode("utf-16-le").rstrip("\0")
                                 for name, _, value, _, _ in version_blocks(info, strings_at,
                                                                            strings_end)}
        return tables

    def translations(self):
        """[(language, code page)] of VarFileInfo\\Translation."""
        info = self.version_info()
        key = "Translation\0".encode("utf-16-le")
        at = -1 if info is None else info.find(key)
        if at < 0:
            return []
        # The block's header (length, value length, type) stands before the key.
        value_length = struct.unpack_from("<H", info, at - 4)[0]
        value = (at + len(key) + 3) & ~3
        return [struct.unpack_from("<HH", info, value + 4 * i) for i in range(value_length // 4)]


def version_blocks(info, start, end):
    """The blocks of version information from `start` to `end`, each as (key,
    type, value bytes, where its children begin, where it ends): a block is
    its length, its value's length (in characters for text, type 1), its
    type, its key in UTF-16 ending in a zero, then its value and its
    children, each on a four-byte boundary."""
    def aligned(at):
        return (at + 3) & ~3

    at = start
    while at + 6 <= end:
        length, value_length, kind = struct.unpack_from("<HHH", info, at)
        if length == 0:
            return
        key_end = at + 6
        while info[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = info[at + 6:key_end].decode("utf-16-le")
        value_at = aligned(key_end + 2)
        value_size = value_length * 2 if kind == 1 else value_length
        yield (key, kind, info[value_at:value_at + value_size],
               aligned(value_at + value_size), at + length)
        at = aligned(at + length)


def crc32_of(path):
    with open(path, "rb") as f:
        return zlib.crc32(f.read()) & 0xFFFFFFFF
