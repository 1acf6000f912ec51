"""Bytes to Python objects on the benchmark's generated 16 MB SubRip file:
the Python binding (libsub.parse) beside pysubs2 (Debian's python3-pysubs2),
measured in the same run on the same bytes.

    bash scripts/install-deps.sh --peers      # pysubs2
    cmake -S . -B build -DSUB_BUILD_PYTHON=ON && cmake --build build --target sub_python sub_bench
    /usr/bin/python3 bench/python_vs_pysubs2.py [--sub-bench build/bench/sub_bench] [FILE]

Without FILE the file is made by `sub_bench --write=srt:16777216`, the very
input of the srt/16MB benchmark. The binding is imported from
bindings/python; libsub_python.so is taken from LIBSUB_LIBRARY, else from
the build tree. Each side's best of a few runs is reported: five of libsub's
(a quarter of a second each, so that a busy moment of the machine does not
decide), two of pysubs2's (several seconds each).
"""

import argparse
import glob
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIXTEEN_MB = 16 * 1024 * 1024


def best_of(runs, work):
    best, result = None, None
    for _ in range(runs):
        start = time.perf_counter()
        result = work()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, result


def generated_srt(sub_bench):
    with tempfile.TemporaryFile() as out:
        subprocess.run([sub_bench, "--write=srt:%d" % SIXTEEN_MB], stdout=out, check=True)
        out.seek(0)
        return out.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("file", nargs="?", help="a SubRip file (default: the generated 16 MB one)")
    parser.add_argument("--sub-bench", default=os.path.join(ROOT, "build", "bench", "sub_bench"))
    parser.add_argument("--runs", type=int, default=5, help="libsub's runs; pysubs2 gets half as many")
    args = parser.parse_args()

    if "LIBSUB_LIBRARY" not in os.environ:
        built = glob.glob(os.path.join(ROOT, "build", "**", "libsub_python.so"), recursive=True)
        if built:
            os.environ["LIBSUB_LIBRARY"] = built[0]
    sys.path.insert(0, os.path.join(ROOT, "bindings", "python"))
    import libsub

    try:
        import pysubs2
    except ImportError:
        sys.exit("pysubs2 is missing: run scripts/install-deps.sh --peers, then this with /usr/bin/python3")

    if args.file:
        with open(args.file, "rb") as f:
            data = f.read()
    else:
        data = generated_srt(args.sub_bench)

    ours, doc = best_of(args.runs, lambda: libsub.parse(data))
    theirs, subs = best_of(max(1, args.runs // 2), lambda: pysubs2.SSAFile.from_string(data.decode("utf-8"), format_="srt"))
    if len(doc.cues) != len(subs):
        sys.exit("the two disagree: libsub %d cues, pysubs2 %d" % (len(doc.cues), len(subs)))

    print("input: %.1f MB SubRip, %d cues; Python %s" % (len(data) / 1e6, len(doc.cues), sys.version.split()[0]))
    print("libsub.parse (bytes -> Document):                %7.0f ms" % (ours * 1000))
    print("pysubs2.SSAFile.from_string (bytes -> SSAFile):  %7.0f ms" % (theirs * 1000))
    print("libsub is %.1fx faster (target: at least 10x)" % (theirs / ours))


if __name__ == "__main__":
    main()
