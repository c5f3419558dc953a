"""Writes the page's songlib_engine.js: emscripten's script with its WebAssembly inside,
gzip-compressed and in base64, which page.js unpacks once and hands to the engine.

usage: embed_engine.py ENGINE_JS ENGINE_WASM OUTPUT_JS
"""

import base64
import gzip
import os
import sys


def main():
    script_path, wasm_path, output_path = sys.argv[1:4]
    with open(script_path, encoding="utf-8") as script_file:
        script = script_file.read()
    with open(wasm_path, "rb") as wasm_file:
        # mtime 0: the same engine gives the same page, byte for byte.
        packed = gzip.compress(wasm_file.read(), compresslevel=9, mtime=0)
    text = ("// The engine's WebAssembly, gzip-compressed, in base64 (page.js unpacks it).\n"
            "var songlibEngineWasm = '%s';\n" % base64.b64encode(packed).decode("ascii") +
            script)
    temporary = output_path + ".part"
    with open(temporary, "w", encoding="utf-8") as output:
        output.write(text)
    os.replace(temporary, output_path)


if __name__ == "__main__":
    main()
