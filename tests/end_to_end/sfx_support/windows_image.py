"""A small reader of Windows executables for the tests, written from the PE
format and independent of mksfx's own code: headers, sections, the checksum,
the resource tree, the group icon and the version resource; and makers of
.ico files (BMP and PNG images) for mksfx --icon.  Also the decoder of the
settings record (front_end/sfx_stub/settings_record.h) by its documented
layout."""

import struct
import zlib

RT_ICON, RT_DIALOG, RT_RCDATA, RT_GROUP_ICON, RT_VERSION = 3, 5, 10, 14, 16


class PeFile:
    """The headers of a PE image (the stub's part of a self-extractor, or a
    whole one: what follows the sections is not looked at)."""

    def __init__(self, data):
        self.data = data
        assert data[:2] == b"MZ", "no MZ header"
        self.pe = struct.unpack_from("<I", data, 0x3C)[0]
        assert data[self.pe:self.pe + 4] == b"PE\0\0", "no PE signature"
        count, = struct.unpack_from("<H", data, self.pe + 6)
        optional_size, = struct.unpack_from("<H", data, self.pe + 20)
        self.optional = self.pe + 24
        magic, = struct.unpack_from("<H", data, self.optional)
        assert magic == 0x20B, "not PE32+"
        self.section_alignment, self.file_alignment = struct.unpack_from("<II", data, self.optional + 32)
        self.image_size, = struct.unpack_from("<I", data, self.optional + 56)
        self.checksum_field = self.optional + 64
        directory_count, = struct.unpack_from("<I", data, self.optional + 108)
        self.directories = [struct.unpack_from("<II", data, self.optional + 112 + 8 * i)
                            for i in range(directory_count)]
        self.sections = []
        table = self.optional + optional_size
        for i in range(count):
            name = data[table + 40 * i:table + 40 * i + 8].rstrip(b"\0").decode()
            virtual_size, address, raw_size, raw_pointer = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((name, virtual_size, address, raw_size, raw_pointer))

    def end_of_sections(self):
        return max(raw_pointer + raw_size for _, _, _, raw_size, raw_pointer in self.sections)

    def checksum(self, length=None):
        """The PE checksum of the first length bytes (all by default)."""
        data = self.data[:length] if length is not None else self.data
        total = 0
        for at in range(0, len(data), 2):
            if self.checksum_field <= at < self.checksum_field + 4:
                continue
            total += data[at] | (data[at + 1] << 8 if at + 1 < len(data) else 0)
            total = (total & 0xFFFF) + (total >> 16)
        return total + len(data)

    def stored_checksum(self):
        return struct.unpack_from("<I", self.data, self.checksum_field)[0]

    def check_layout(self):
        """Sections in address order, each at the aligned end of the one
        before, their data in the file in the same order; the image size
        the aligned end of the last."""
        align = lambda value, step: (value + step - 1) // step * step  # noqa: E731
        for before, after in zip(self.sections, self.sections[1:]):
            assert after[2] == align(before[2] + before[1], self.section_alignment), \
                "section %s does not follow %s" % (after[0], before[0])
            if after[3]:
                assert after[4] >= before[4] + before[3], "the data of %s overlaps %s" % (after[0], before[0])
        for name, _, _, raw_size, raw_pointer in self.sections:
            assert raw_size % self.file_alignment == 0 and raw_pointer % self.file_alignment == 0, name
        last = self.sections[-1]
        assert self.image_size == align(last[2] + last[1], self.section_alignment), "wrong SizeOfImage"

    def at(self, address, length):
        for _, virtual_size, start, raw_size, raw_pointer in self.sections:
            if start <= address and address + length <= start + min(virtual_size, raw_size):
                return self.data[raw_pointer + address - start:raw_pointer + address - start + length]
        raise AssertionError("address %#x is in no section" % address)

    def resources(self):
        """{type: {name: {language: bytes}}}, names as str, IDs as int."""
        address, size = self.directories[2]
        directory = self.at(address, size)

        def key(word):
            if word & 0x80000000:
                at = word & 0x7FFFFFFF
                length, = struct.unpack_from("<H", directory, at)
                return directory[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            return word

        def table(offset, depth):
            named, ids = struct.unpack_from("<HH", directory, offset + 12)
            result = {}
            for i in range(named + ids):
                word, target = struct.unpack_from("<II", directory, offset + 16 + 8 * i)
                if depth < 2:
                    assert target & 0x80000000, "a level without a table"
                    result[key(word)] = table(target & 0x7FFFFFFF, depth + 1)
                else:
                    data_address, data_size = struct.unpack_from("<II", directory, target)
                    result[key(word)] = self.at(data_address, data_size)
            names = [k for k in result if isinstance(k, str)]
            assert list(result)[:len(names)] == names and names == sorted(names), "named entries out of order"
            return result

        return table(0, 0)


def resource(resources, kind, name):
    """The first language's bytes of a resource, or None."""
    for found, languages in resources.get(kind, {}).items():
        if found == name or (isinstance(found, str) and isinstance(name, str) and found.upper() == name.upper()):
            return next(iter(languages.values()))
    return None


def group_icon(resources, name="ICON"):
    """[(width, height, bits, image bytes)] of a group icon."""
    record = resource(resources, RT_GROUP_ICON, name)
    assert record is not None, "no group icon " + name
    reserved, kind, count = struct.unpack_from("<HHH", record, 0)
    assert (reserved, kind) == (0, 1), "not a group icon"
    images = []
    for i in range(count):
        width, height, _, _, _, bits, size, image_id = struct.unpack_from("<BBBBHHIH", record, 6 + 14 * i)
        image = resource(resources, RT_ICON, image_id)
        assert image is not None and len(image) == size, "image %d of the group is missing" % image_id
        images.append((width or 256, height or 256, bits, image))
    return images


def version_info(resources):
    """(file version, product version, {key: text}) of the version resource."""
    data = next(iter(next(iter(resources[RT_VERSION].values())).values()))

    def node(at):
        length, value_length, kind = struct.unpack_from("<HHH", data, at)
        end = at + 6
        while data[end:end + 2] != b"\0\0":
            end += 2
        name = data[at + 6:end].decode("utf-16-le")
        position = (end + 2 + 3) // 4 * 4
        size = value_length * 2 if kind == 1 else value_length
        value = data[position:position + size]
        children, position = [], (position + size + 3) // 4 * 4
        while position < at + length:
            child = node(position)
            children.append(child)
            position = (position + child[3] + 3) // 4 * 4
        return name, value, children, length

    name, fixed, children, _ = node(0)
    assert name == "VS_VERSION_INFO" and struct.unpack_from("<I", fixed, 0)[0] == 0xFEEF04BD, "bad version root"
    numbers = struct.unpack_from("<IIII", fixed, 8)
    split = lambda high, low: (high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF)  # noqa: E731
    texts = {}
    for child in children:
        if child[0] == "StringFileInfo":
            for string in child[2][0][2]:
                texts[string[0]] = string[1].decode("utf-16-le").rstrip("\0")
    return split(*numbers[:2]), split(*numbers[2:]), texts


# ---------------------------------------------------------------- icons

def png_image(size, seed=0):
    """An RGBA PNG file of size by size pixels."""
    rows = b"".join(b"\0" + b"".join(bytes(((x * 7 + seed) & 255, (y * 5) & 255, 128, 255)) for x in range(size))
                    for y in range(size))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def bmp_image(size, bits=32):
    """A bitmap of an icon: BITMAPINFOHEADER (its height counting the mask
    rows too), the palette for 8 bits, the colour rows and the mask rows."""
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, bits, 0, 0, 0, 0, 0, 0)
    palette = bytes(4 * 256) if bits == 8 else b""
    row = (size * bits + 31) // 32 * 4
    colours = bytes((x * 3 + y) & 255 for y in range(size) for x in range(row))
    mask = bytes((size + 31) // 32 * 4 * size)
    return header + palette + colours + mask


def ico_file(images):
    """An .ico file of [(size, image bytes, bits)]."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset, entries, data = 6 + 16 * len(images), b"", b""
    for size, image, bits in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, bits, len(image), offset + len(data))
        data += image
    return header + entries + data


def sample_icon_images():
    """Images of 16 to 256 pixels, BMP and PNG: [(size, bytes, bits)]."""
    return [(16, bmp_image(16, 8), 8), (32, bmp_image(32), 32), (48, bmp_image(48), 32), (256, png_image(256), 32)]


# ------------------------------------------------------- settings record

SETTINGS_FIELDS = {1: "title", 2: "text", 3: "licence", 4: "run", 5: "temporary_mode", 6: "overwrite",
                   7: "finish_message"}


def read_settings_record(record):
    """{field: text or True} of a settings record; {} for none."""
    if not record or record[0] == 0:
        return {}
    assert record[0] == 1, "settings record version %d" % record[0]
    fields, at = {}, 1
    while record[at] != 0:
        tag, length = struct.unpack_from("<BI", record, at)
        value = record[at + 5:at + 5 + length]
        assert len(value) == length, "a field runs past the record"
        name = SETTINGS_FIELDS.get(tag)
        if name in ("temporary_mode", "finish_message"):
            fields[name] = True
        elif name:
            fields[name] = value.decode("utf-8")
        at += 5 + length
    return fields


LINUX_SETTINGS_SIGNATURE = b"sfx-stub-conf-3\0"
LINUX_SETTINGS_FIELD = 1061  # offset of the settings field in the Linux stub's settings record


def linux_settings_record(data):
    """The settings field of the Linux stub's settings record."""
    at = data.index(LINUX_SETTINGS_SIGNATURE)
    return data[at + LINUX_SETTINGS_FIELD:at + LINUX_SETTINGS_FIELD + 65536]
