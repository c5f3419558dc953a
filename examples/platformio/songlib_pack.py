# A PlatformIO pre-build script: packs the project's songs into data/songlib.dat before
# every build, so that "pio run --target uploadfs" puts the current library on the board.
#
# platformio.ini:
#   [env:uno]
#   extra_scripts = pre:songlib_pack.py
#
# The songs live in songs/, listed in songs/!flist; songlib must be on the PATH.
import os
import subprocess
import sys

Import("env")  # noqa: F821 - provided by PlatformIO when it runs the script

project = env["PROJECT_DIR"]  # noqa: F821
os.makedirs(os.path.join(project, "data"), exist_ok=True)
command = ["songlib", "pack", "-C", project, "-l", "songs/!flist", "-o", "data/songlib.dat"]
if subprocess.call(command) != 0:
    sys.exit("songlib pack failed: see the messages above")
