#!/usr/bin/env python3
"""Writes examples/hello.bin: a small binary file (a made-up header with control bytes, a
greeting, and every byte value once) that tavrin recommends to encode as a binary script."""
import pathlib

data = bytearray(b"\x7fHLO\x01\x00\x02\x1a")
data += b"Hello from the tavrin examples!\r\n"
data += bytes(range(256))
data += b"\x00" * 12 + b"end\r\n"
pathlib.Path(__file__).with_name("hello.bin").write_bytes(bytes(data))
