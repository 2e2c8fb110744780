#!/usr/bin/env python3
"""Runs the examples of a documentation file against the real program.

The examples live only in the markdown files; this script pulls the fenced
blocks out of them and checks each one:

  check_doc_examples.py gtran DOC.md GTRAN
      Every ```gex block is a source that gtran -s translates without a
      message and with exit status 0.  The info string may name the source
      and options (```gex prog.gex -t -u); the default name is t.gex.  A ```u1 or ```u2 block
      after a gex block is the whole procedure or global file that gtran
      writes for that source, byte for byte.

  check_doc_examples.py orvel DOC.md ORVEL [BUILTINS.def]
      Every ```orvel block is a console session of a fresh orvel: lines that
      begin with a prompt (>, 2>, 1:>, 1:2>) are typed, every other line is
      printed output.  The session must end back at the top level.  The
      program's standard output after the banner must be the session without
      the typed text, followed by the final prompt.  In output lines an
      ellipsis (…) stands for any text, and node addresses (#<Subr: #5f1a>)
      match any address.  With BUILTINS.def, the "### `name`" headings of the
      file must name every built-in in table order, each with an example.
"""
import os
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\S*)\s*(.*)$")
PROMPT = re.compile(r"^((?:\d+:)?\d*> )(.*)$")
ADDRESS = re.compile(r"#[0-9a-fA-F]+>")


def fenced_blocks(path):
    """Yields (line number, language, info rest, text) for each fenced block."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if m and m.group(1):
            start = i + 1
            body = []
            i += 1
            while i < len(lines) and lines[i] != "```":
                body.append(lines[i])
                i += 1
            yield start, m.group(1), m.group(2), "".join(row + "\n" for row in body)
        i += 1


def check_gtran(doc, gtran):
    failures = 0
    checked = 0
    current = None  # (line, name, files written) of the last gex block
    with tempfile.TemporaryDirectory() as work:
        for line, lang, info, text in fenced_blocks(doc):
            where = f"{doc}:{line}"
            if lang == "gex":
                checked += 1
                words = info.split()
                options = [w for w in words if w.startswith("-")]
                names = [w for w in words if not w.startswith("-")]
                name = names[0] if names else "t.gex"
                block_dir = os.path.join(work, str(line))
                os.mkdir(block_dir)
                with open(os.path.join(block_dir, name), "w", encoding="latin-1") as f:
                    f.write(text)
                run = subprocess.run([gtran, "-s", *options, name], cwd=block_dir,
                                     capture_output=True)
                if run.returncode != 0 or run.stderr:
                    print(f"{where}: gtran -s {' '.join(options + [name])} exited {run.returncode}:")
                    print(run.stderr.decode("latin-1"), end="")
                    failures += 1
                current = (line, name, block_dir)
            elif lang in ("u1", "u2"):
                checked += 1
                if current is None:
                    print(f"{where}: {lang} block without a gex block before it")
                    failures += 1
                    continue
                base = os.path.splitext(current[1])[0]
                out = os.path.join(current[2], f"{base}.{lang}")
                written = open(out, encoding="latin-1").read() if os.path.exists(out) else None
                if written != text:
                    print(f"{where}: {base}.{lang} of the source at line {current[0]} differs:")
                    print("--- documented\n" + text + "--- written\n" + (written or "(none)\n"), end="")
                    failures += 1
    return failures, checked


def session_expectation(text):
    """Splits a session into the typed input and the expected output."""
    typed = []
    expected = []
    for row in text.rstrip("\n").split("\n"):
        m = PROMPT.match(row)
        if m:
            expected.append(m.group(1))
            typed.append(m.group(2) + "\n")
        else:
            expected.append(row + "\n")
    # The run ends at the end of the typed text with one more top-level
    # prompt, unless the last line typed ends it with (exit).
    last = typed[-1].strip() if typed else ""
    return "".join(typed), "".join(expected) + ("" if last == "(exit)" else "> ")


def output_matches(expected, actual):
    expected = ADDRESS.sub("#ADDR>", expected)
    actual = ADDRESS.sub("#ADDR>", actual)
    if "…" not in expected:
        return expected == actual
    pattern = ".*".join(re.escape(part) for part in expected.split("…"))
    return re.fullmatch(pattern, actual, re.DOTALL) is not None


def check_orvel(doc, orvel):
    failures = 0
    checked = 0
    with tempfile.TemporaryDirectory() as work:
        for line, lang, _, text in fenced_blocks(doc):
            if lang != "orvel":
                continue
            checked += 1
            typed, expected = session_expectation(text)
            block_dir = os.path.join(work, str(line))
            os.mkdir(block_dir)
            run = subprocess.run([orvel], cwd=block_dir, input=typed.encode("latin-1"),
                                 capture_output=True, timeout=120)
            out = run.stdout.decode("latin-1")
            banner, _, out = out.partition("\n")
            if run.returncode != 0 or not output_matches(expected, out):
                print(f"{doc}:{line}: session differs (exit status {run.returncode}):")
                print("--- documented\n" + expected + "\n--- printed\n" + out)
                failures += 1
    return failures, checked


def check_builtin_headings(doc, table):
    """The ### headings name the built-ins in table order; every ### heading
    that names something in backticks (a built-in or a method) has a session."""
    names = re.findall(r'^BUILTIN\("([^"]+)"', open(table).read(), re.MULTILINE)
    text = open(doc, encoding="utf-8").read()
    sections = re.split(r"^### ", text, flags=re.MULTILINE)[1:]
    documented = []
    failures = 0
    for section in sections:
        heading = section.split("\n", 1)[0]
        found = re.findall(r"`([^`]+)`", heading)
        if not found:
            continue
        if "```orvel" not in section:
            print(f"{doc}: section {heading} has no orvel session")
            failures += 1
        documented.extend(n for n in found if n in names)
    builtins = documented
    if builtins != names:
        missing = [n for n in names if n not in builtins]
        extra = [n for n in builtins if n not in names]
        print(f"{doc}: built-in headings are not the table in order;"
              f" missing {missing}, unknown {extra}")
        failures += 1
    return failures


def main(argv):
    if len(argv) < 4 or argv[1] not in ("gtran", "orvel"):
        print(__doc__)
        return 2
    mode, doc, program = argv[1], argv[2], os.path.abspath(argv[3])
    if mode == "gtran":
        failures, checked = check_gtran(doc, program)
    else:
        failures, checked = check_orvel(doc, program)
        if len(argv) > 4:
            failures += check_builtin_headings(doc, argv[4])
    if checked == 0:
        print(f"{doc}: no examples found")
        return 1
    print(f"{doc}: {checked} examples, {failures} failing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
