#!/usr/bin/env python3
"""Compares two output directories of orv_cmd field by field, numbers parsed.

Usage: compare-results.py DIR_A DIR_B [--tolerance DB]

Every result file (the run records in .orv_runs/ aside) must exist in both, with the same
lines and fields; a field that reads as a number in both may differ by at most the
tolerance (default 0.05), any other field must be equal. Prints the largest difference of
each file that has one and over all files; exit status 1 when anything is beyond the
tolerance or does not match.
"""
import argparse
import csv
import io
import os
import sys


def result_files(root):
    out = set()
    for d, dirs, files in os.walk(root):
        dirs[:] = [x for x in dirs if not x.startswith(".")]
        for f in files:
            if f.endswith(".csv"):
                out.add(os.path.relpath(os.path.join(d, f), root))
    return out


def number(field):
    try:
        return float(field.lstrip("'"))
    except ValueError:
        return None


def rows(path):
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    return list(csv.reader(io.StringIO(text, newline="")))


def compare(a, b):
    """(largest difference, list of mismatches) of two files."""
    ra, rb = rows(a), rows(b)
    problems = []
    if len(ra) != len(rb):
        problems.append(f"{len(ra)} lines against {len(rb)}")
    largest = 0.0
    for n, (la, lb) in enumerate(zip(ra, rb), 1):
        if len(la) != len(lb):
            problems.append(f"line {n}: {len(la)} fields against {len(lb)}")
            continue
        for fa, fb in zip(la, lb):
            if fa == fb:
                continue
            na, nb = number(fa), number(fb)
            if na is None or nb is None:
                problems.append(f"line {n}: {fa!r} against {fb!r}")
            else:
                largest = max(largest, abs(na - nb))
    return largest, problems


def main():
    p = argparse.ArgumentParser()
    p.add_argument("a")
    p.add_argument("b")
    p.add_argument("--tolerance", type=float, default=0.05)
    args = p.parse_args()
    fa, fb = result_files(args.a), result_files(args.b)
    ok = True
    for name in sorted(fa ^ fb):
        print(f"only in {'the first' if name in fa else 'the second'}: {name}")
        ok = False
    overall, where, differing = 0.0, "", 0
    for name in sorted(fa & fb):
        largest, problems = compare(os.path.join(args.a, name), os.path.join(args.b, name))
        for problem in problems[:5]:
            print(f"{name}: {problem}")
        ok = ok and not problems
        if largest > 0:
            differing += 1
            print(f"{name}: largest difference {largest:.4g}")
        if largest > overall:
            overall, where = largest, name
    print(f"{len(fa & fb)} files compared, {differing} with differences; "
          f"largest {overall:.4g}{' (' + where + ')' if where else ''}")
    if overall > args.tolerance + 1e-9:
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
