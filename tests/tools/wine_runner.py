"""Runs a checker for a test program under Wine, where a Unix program started
from a Windows one keeps neither the pipes nor the exit status, nor can be
waited for: writes what the checker prints to OUTPUT and then, as its last
step, its exit status to OUTPUT.status.

    wine_runner.py OUTPUT SCRIPT [ARGUMENT...]
"""
import os
import runpy
import sys
import traceback

output, script = sys.argv[1], sys.argv[2]
with open(output, "wb") as out:
    os.dup2(out.fileno(), 1)
    os.dup2(out.fileno(), 2)
sys.argv = sys.argv[2:]
status = 0
try:
    runpy.run_path(script, run_name="__main__")
except SystemExit as stop:
    if isinstance(stop.code, int):
        status = stop.code
    elif stop.code is not None:
        print(stop.code, file=sys.stderr)
        status = 1
except BaseException:
    traceback.print_exc()
    status = 1
sys.stdout.flush()
sys.stderr.flush()
with open(output + ".status.part", "w") as out:
    out.write(str(status))
os.replace(output + ".status.part", output + ".status")
