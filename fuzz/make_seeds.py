#!/usr/bin/env python3
"""Writes the fuzzer's seed inputs into a folder: small lists and a few operations of each
kind, laid out as fuzz_store.cpp reads them."""
import os
import struct
import sys

RECORD = 471
COUNT, READ, WRITE, WRITE_UNDER_LIMIT, REOPEN, REPLACE, SORT, ADD, DELETE = range(9)
BOOK, TOPIC, NO_KEY = range(3)


def record(book, chapter, verse, text, topic, hidden=0):
    return (struct.pack('<h', hidden) + book.encode('cp1252').ljust(15, b' ')[:15]
            + struct.pack('<hh', chapter, verse) + text.encode('cp1252').ljust(400, b' ')[:400]
            + topic.encode('cp1252').ljust(50, b' ')[:50])


def seed(file_bytes, ops):
    return struct.pack('<H', len(file_bytes)) + file_bytes + b''.join(ops)


def read(n):
    return bytes([READ]) + struct.pack('<h', n)


def write(slot, fill, payload, limit=None):
    op = bytes([WRITE if limit is None else WRITE_UNDER_LIMIT, slot, fill]) + struct.pack('<H', len(payload)) + payload
    return op + (struct.pack('<H', limit) if limit is not None else b'')


def rebuild(op, key, edit=None, limit=None, tail=b''):
    flags = (1 if edit else 0) | (2 if limit is not None else 0)
    out = bytes([op, key, flags])
    if edit:
        slot, fill, payload = edit
        out += bytes([slot, fill]) + struct.pack('<H', len(payload)) + payload
    out += tail
    if limit is not None:
        out += struct.pack('<H', limit)
    return out


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    two = record('Genesis', 1, 1, 'In the beginning', 'Creation') + record('John', 3, 16, 'For God so loved', 'Love')
    seeds = {
        'empty': seed(b'', [bytes([COUNT]), read(1), write(1, 0, b'')]),
        'two records': seed(two, [bytes([COUNT]), read(1), read(2), read(3), read(0), read(-1)]),
        'short tail': seed(two + two[:58], [bytes([COUNT]), read(3), write(3, 32, b'Ruth'), bytes([COUNT])]),
        'write past the end': seed(two, [write(4, 0xFF, b''), bytes([COUNT]), read(3), read(4)]),
        'write under a limit': seed(two, [write(2, 7, b'x' * 10, limit=470), write(1, 9, b'', limit=471), read(3)]),
        'reopen and replace': seed(two, [bytes([REOPEN]), read(2), bytes([REPLACE]) + struct.pack('<H', 500) + two[:500],
                                         bytes([COUNT]), read(2)]),
        'sorts': seed(two + two[:58], [rebuild(SORT, BOOK), rebuild(SORT, TOPIC, edit=(1, 0x7B, b'\x00\x00zz')),
                                       rebuild(SORT, NO_KEY, limit=600), bytes([COUNT])]),
        'add and delete': seed(two, [rebuild(ADD, NO_KEY, tail=bytes([32]) + struct.pack('<H', 4) + b'\x00\x00Ruth'),
                                     rebuild(DELETE, BOOK, tail=struct.pack('<H', 1)),
                                     rebuild(DELETE, TOPIC, tail=struct.pack('<H', 9)),
                                     rebuild(ADD, BOOK, edit=(2, 0xC9, b''), limit=900,
                                             tail=bytes([0xFF]) + struct.pack('<H', 0))]),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name.replace(' ', '-')), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main()
