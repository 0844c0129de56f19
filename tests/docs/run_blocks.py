"""Runs every fenced code block of one Markdown document, in order, as a reader
would type it, so that a block that stops working fails its test.

    run_blocks.py --doc FILE --work FOLDER --bin FOLDER... --pythonpath FOLDER
                  --python INTERPRETER --build BUILD --cmake CMAKE --source SOURCE

A block's language tag says how it runs:
  sh, bash   bash -euo pipefail in the scratch folder, the build's programs on PATH;
  python     the module's interpreter, the built module on PYTHONPATH;
  cpp        main.cpp of a project whose CMakeLists.txt is the document's last
             cmake block before it, configured against the library installed from
             the build into a prefix under the scratch folder, built and run;
  cmake      kept for the next cpp block;
  text       output or a format, not run.
A block preceded by the line "<!-- not run: REASON -->" is not run either. A block
without a language tag or with another tag is an error: each block says what it is.
All blocks of a document share one scratch folder, which stands for the
repository's folder: a copy of data/jgm3.dat, links data/, examples/ and build/
(to this build), and HOME is its folder home/. So a block can read what an
earlier one wrote, and nothing is written outside. The folder is emptied first
and removed when every block passed (unless --keep).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

RUNNABLE = {"sh", "bash", "python", "cpp", "cmake"}
NOT_RUN = {"text"}
TIMEOUT_S = 120


def blocks_of(path):
    """(line of the opening fence, language, text, reason not run or None) for each block."""
    lines = open(path, encoding="utf-8").read().split("\n")
    found, k, in_list = [], 0, False
    while k < len(lines):
        m = re.match(r"^(\s*)(```+|~~~+)\s*([^\s`]*)\s*$", lines[k])
        if not m:
            # An indented code block (four spaces after a blank line, outside a list
            # item, whose text is indented anyway) would escape the run: fence it.
            if re.match(r"^(- |\* |[0-9]+\. )", lines[k]):
                in_list = True
            elif lines[k] and not lines[k][0].isspace():
                in_list = False
            if (not in_list and lines[k].startswith("    ") and lines[k].strip() and k > 0
                    and not lines[k - 1].strip()):
                raise SystemExit(f"{path}:{k + 1}: an indented code block: fence it with a language tag")
            k += 1
            continue
        indent, fence, lang = m.group(1), m.group(2), m.group(3).lower()
        start, body, k = k + 1, [], k + 1
        while k < len(lines) and not lines[k].strip().startswith(fence):
            body.append(lines[k][len(indent):] if lines[k].startswith(indent) else lines[k])
            k += 1
        if k == len(lines):
            raise SystemExit(f"{path}:{start}: a code block that is never closed")
        k += 1
        before = start - 2
        while before >= 0 and not lines[before].strip():
            before -= 1
        marker = re.match(r"^\s*<!--\s*not run:\s*(.*?)\s*-->\s*$", lines[before]) if before >= 0 else None
        found.append((start, lang, "\n".join(body) + "\n", marker.group(1) if marker else None))
    return found


def run(command, cwd, env, what, stdin_text=None):
    try:
        done = subprocess.run(command, cwd=cwd, env=env, input=stdin_text, text=True,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT_S)
    except subprocess.TimeoutExpired as e:
        return False, f"{what}: no end after {TIMEOUT_S} s\n{e.output or ''}"
    return done.returncode == 0, f"{what}: exit status {done.returncode}\n{done.stdout}"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--doc", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--bin", action="append", default=[])
    p.add_argument("--pythonpath", required=True)
    p.add_argument("--python", required=True)
    p.add_argument("--build", required=True)
    p.add_argument("--cmake", required=True)
    p.add_argument("--source", required=True)
    p.add_argument("--keep", action="store_true", help="keep the scratch folder")
    a = p.parse_args()

    work = os.path.abspath(a.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shutil.copy(os.path.join(a.source, "data", "jgm3.dat"), work)
    for folder in ("data", "examples"):
        os.symlink(os.path.join(a.source, folder), os.path.join(work, folder))
    os.symlink(os.path.abspath(a.build), os.path.join(work, "build"))
    os.makedirs(os.path.join(work, "home"))
    env = dict(os.environ)
    env["PATH"] = os.pathsep.join([os.path.abspath(b) for b in a.bin] + [env.get("PATH", "/usr/bin:/bin")])
    env["PYTHONPATH"] = os.path.abspath(a.pythonpath)
    env["MPLBACKEND"] = "Agg"
    env["HOME"] = os.path.join(work, "home")

    name = os.path.relpath(a.doc, a.source)
    cmake_text, prefix, failures, counts = None, None, [], {"run": 0, "not run": 0}
    for n, (line, lang, text, reason) in enumerate(blocks_of(a.doc)):
        where = f"{name}:{line}"
        if lang not in RUNNABLE | NOT_RUN:
            failures.append(f"{where}: a block tagged '{lang}': tag it sh, bash, python, cpp, cmake or text, "
                            "or mark it <!-- not run: reason -->")
            continue
        if reason is not None or lang in NOT_RUN:
            if reason is not None and not reason:
                failures.append(f"{where}: <!-- not run: --> without a reason")
            counts["not run"] += 1
            continue
        counts["run"] += 1
        if lang == "cmake":
            cmake_text = text
            continue
        if lang in ("sh", "bash"):
            ok, out = run(["bash", "-euo", "pipefail", "-s"], work, env, where, stdin_text=text)
        elif lang == "python":
            script = os.path.join(work, f"block_{line}.py")
            open(script, "w", encoding="utf-8").write(text)
            ok, out = run([a.python, script], work, env, where)
        else:  # cpp
            if cmake_text is None:
                failures.append(f"{where}: a C++ block with no cmake block before it to build it")
                continue
            if prefix is None:
                prefix = os.path.join(work, "prefix")
                ok, out = run([a.cmake, "--install", a.build, "--prefix", prefix, "--component", "library"],
                              work, env, f"{where}: installing the library")
                if not ok:
                    failures.append(out)
                    continue
            project = os.path.join(work, f"cpp_{line}")
            os.makedirs(project)
            open(os.path.join(project, "CMakeLists.txt"), "w", encoding="utf-8").write(cmake_text)
            open(os.path.join(project, "main.cpp"), "w", encoding="utf-8").write(text)
            ok, out = run([a.cmake, "-S", project, "-B", os.path.join(project, "build"),
                           f"-DCMAKE_PREFIX_PATH={prefix}"], work, env, f"{where}: configuring")
            if ok:
                ok, out = run([a.cmake, "--build", os.path.join(project, "build")], work, env, f"{where}: building")
            if ok:
                target = re.search(r"add_executable\(\s*(\S+)", cmake_text)
                program = os.path.join(project, "build", target.group(1) if target else "main")
                ok, out = run([program], work, env, f"{where}: running")
        print(out, flush=True)
        if not ok:
            failures.append(out)
    print(f"{name}: {counts['run']} blocks run, {counts['not run']} not run")
    if failures:
        print("\n".join(["FAILED:"] + [f.splitlines()[0] for f in failures]))
        return 1
    if not a.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
