"""Runs one scenario function: scenario.py MODULE FUNCTION (inside run-scenario's session)."""

import importlib
import sys
import time
import traceback


def main():
    module_name, function_name = sys.argv[1], sys.argv[2]
    module = importlib.import_module(module_name)
    scenario = getattr(module, function_name)
    started = time.monotonic()
    try:
        scenario()
    except Exception:
        traceback.print_exc()
        print(f"FAILED {module_name}.{function_name} after {time.monotonic() - started:.1f} s")
        return 1
    print(f"passed {module_name}.{function_name} in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
