#!/usr/bin/env python3
"""Size: the stripped executables and their shared-library dependencies."""
import argparse
import json
import os
import shutil
import subprocess
import tempfile


def stripped_size(path):
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, "stripped")
        subprocess.run(["strip", "-o", copy, path], check=True)
        return os.path.getsize(copy)


def needed(path):
    """Direct (DT_NEEDED) libraries and every library the loader resolves."""
    dynamic = subprocess.run(["readelf", "-d", path], capture_output=True, text=True).stdout
    direct = [line.split("[")[1].rstrip("]") for line in dynamic.splitlines() if "(NEEDED)" in line]
    resolved = subprocess.run(["ldd", path], capture_output=True, text=True).stdout
    libraries = {}
    for line in resolved.splitlines():
        parts = line.split("=>")
        if len(parts) == 2 and parts[1].split():
            target = parts[1].split()[0]
            if os.path.exists(target):
                libraries[parts[0].strip()] = os.path.getsize(os.path.realpath(target))
    return direct, libraries


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    programs = {"kavru-pos": os.path.join(args.build_dir, "kavru-pos"),
                "floor": os.path.join(args.build_dir, "bench", "bench-floor-window")}
    chromium = "/usr/lib/chromium/chromium"
    if os.path.exists(chromium):
        programs["chromium"] = chromium
    result = {}
    for name, path in programs.items():
        direct, libraries = needed(path)
        result[name] = {"path": path, "file_bytes": os.path.getsize(path),
                        "stripped_bytes": stripped_size(path), "direct_libraries": direct,
                        "all_libraries": len(libraries),
                        "all_libraries_bytes": sum(libraries.values())}
    with open(args.output, "w") as f:
        json.dump(result, f, indent=1)


if __name__ == "__main__":
    main()
