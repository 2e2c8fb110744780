#!/usr/bin/env python3
"""Differential testing of two orvel binaries on random programs.

    tools/orvel_diff.py OLD NEW [--first N] [--count N] [--jobs N] [--mem]
                        [--keep DIR] [--reduce FILE] [--print SEED]

Each seed gives one program read on standard input: nested integer
operations over constants, bound, unbound and non-integer symbols, zero
divisors and 16-bit edges; sibling forms that redefine + or rem, change a
symbol's value or edit the running form with rplaca/rplacd; *evalhook* set
and unset; errors in nested forms with break-loop replies (quit, continue,
baktrace); setf/get/remprop on property lists, keywords and indicators that
are not symbols; lambdas of 0 to 9 formals, &optional, &rest, wrong argument
counts; recursion past the trace stack's 500 levels; catch/throw and return;
classes, methods, sendsuper and instance variables; (expand 100) and (gc).
Both binaries run every program (standard output with node addresses
masked, standard error, exit status); a seed whose results differ is
reported and its program kept in DIR (out/orvel-diff by default).
--mem adds (mem) reports, keeps the first argument of every integer
operation an atom and wraps any argument that is itself such a call in a
progn, so that node counts can be compared with nothing computed in place
(an integer computed in place takes no node).  --reduce FILE cuts a kept program
down, a line at a time, to the lines that still show a difference.
A recursion deep enough to meet the native stack guard may end differently
in two builds whose frames differ in size: such differences are reported too.
"""
import argparse, os, random, re, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

R = random.Random(0)
MEM = False
INTS = [0, 1, -1, 2, 3, 7, -7, 255, 256, 32767, -32768, -32767, 16384, 181, 100, -3]
SYMS = ['a', 'b', 'c', 'n', 'z', 'u', 'nope']
OPS = ['+', '-', '*', '/', 'rem']
CMPS = ['<', '<=', '=', '/=', '>=', '>']
def rint():
    return str(R.choice(INTS) if R.random() < .7 else R.randint(-40000, 40000) if R.random() < .2 else R.randint(-50, 50))
def atom(depth):
    r = R.random()
    if r < .6: return rint()
    if r < .9: return R.choice(['a', 'b', 'c', 'n'])
    if r < .95: return R.choice(SYMS)
    return R.choice(['nil', '"s"', "'q", 't', ':k', "'(1 2)", '(quote 3)'])
def side(depth):
    c = R.randrange(14)
    if c == 0: return '(progn (setq %s %s) %s)' % (R.choice(SYMS), rint(), atom(depth))
    if c == 1: return '(progn (setq + %s) %s)' % (R.choice(['-', '*', 'rem', 'plus', "'(lambda (x y &optional z) (list x y))", 'nil']), rint())
    if c == 2: return '(progn (setq rem %s) %s)' % (R.choice(['/', '+', 'rm', '<']), rint())
    if c == 3: return '(progn (gc) %s)' % atom(depth)
    if c == 4: return '(progn (setq %s "str") %s)' % (R.choice(SYMS), rint())
    if c == 5: return '(catch (quote k) (throw (quote k) %s))' % rint()
    if c == 6: return '(progn (setq *evalhook* %s) %s)' % (R.choice(['hk', 'nil']), rint())
    if c == 7: return '(f%d %s)' % (R.randrange(4), ' '.join(expr(depth - 1) for _ in range(R.randrange(3))))
    if c == 8: return '(let ((%s %s)) %s)' % (R.choice(SYMS), rint(), expr(depth - 1))
    if c == 9: return '(progn (rplaca frm (quote %s)) %s)' % (R.choice(OPS + CMPS), rint())
    if c == 10: return '(progn (rplacd (cdr frm) (list %s)) %s)' % (rint(), rint())
    if c == 11: return '(1+ %s)' % expr(depth - 1)
    if c == 12: return '(progn (makunbound (quote %s)) %s)' % (R.choice(SYMS), rint())
    return '(errset %s)' % expr(depth - 1)
def expr(depth):
    if depth <= 0 or R.random() < .25: return atom(depth)
    if R.random() < .08: return side(depth)
    op = R.choice(OPS) if R.random() < .8 else R.choice(CMPS)
    n = R.choice([2, 2, 2, 2, 3, 3, 3, 1, 4])
    return '(%s %s)' % (op, ' '.join(atom(0) if (MEM and i == 0) else expr(depth - 1) for i in range(n)))
def top_arith():
    op = R.choice(OPS + CMPS)
    n = R.choice([2, 2, 3, 1, 4])
    return '(%s %s)' % (op, ' '.join(atom(0) if (MEM and i == 0) else expr(R.randint(1, 4)) for i in range(n)))
def formals(k):
    names = ['p%d' % i for i in range(k)]
    r = R.random()
    if r < .15 and k > 0: return '(%s &optional o1 o2)' % ' '.join(names)
    if r < .3: return '(%s &rest rr)' % ' '.join(names)
    if r < .35: return '(%s &optional (o1 %s) &rest rr)' % (' '.join(names), rint())
    if r < .38 and k > 1: return '(%s %s)' % (' '.join(names), names[0])
    return '(%s)' % ' '.join(names)
def body(k):
    vs = ['p%d' % i for i in range(k)] + SYMS
    forms = []
    for _ in range(R.choice([1, 1, 1, 2, 3, 0])):
        c = R.random()
        if c < .5:
            forms.append(top_arith().replace(' a', ' ' + R.choice(vs)))
        elif c < .6: forms.append('(list %s)' % ' '.join(vs[:k]))
        elif c < .7: forms.append('(return %s)' % rint())
        elif c < .8: forms.append('(throw (quote k) %s)' % R.choice(vs))
        elif c < .9: forms.append('(setq %s %s)' % (R.choice(vs), expr(2)))
        else: forms.append(R.choice(vs))
    return ' '.join(forms)
def defs():
    out = []
    for i in range(4):
        k = R.randrange(10)
        out.append("(defun f%d %s %s)" % (i, formals(k), body(k)))
    return out
def call():
    i = R.randrange(4); k = R.randrange(11)
    args = ' '.join(expr(2) for _ in range(k))
    s = '(f%d %s)' % (i, args)
    r = R.random()
    if r < .2: s = '(catch (quote k) %s)' % s
    elif r < .3: s = '(prog () %s)' % s
    elif r < .35: s = '(f%d 1 . 2)' % i
    return s
def plist():
    syms = ["'a", "'b", "'pl", ':kw', "'nil", '(quote t)']
    inds = ["'c", "'d", ':k', '3', '"s"', "'(1)", 'nil', "'nil", 'a', 'b', "'e"]
    vals = ['1', "'v", '"str"', '(+ a 1)', '(list 1 2)', 'nil', '(setq a 9)', '(progn (remprop (quote pl) (quote c)) 5)',
            '(progn (setf (get (quote pl) (quote d)) 1) 2)', '(progn (setf (symbol-plist (quote pl)) nil) 6)', 'nope', "'(x . y)", '(gc)']
    c = R.randrange(8)
    s, i, v = R.choice(syms), R.choice(inds), R.choice(vals)
    if c < 3: return '(setf (get %s %s) %s)' % (s, i, v)
    if c == 3: return '(setf (symbol-plist %s) (list %s %s))' % (s, i, v)
    if c == 4: return '(remprop %s %s)' % (s, i)
    if c == 5: return '(get %s %s)' % (s, i)
    if c == 6: return '(symbol-plist %s)' % s
    return '(setf (get %s %s) %s (get %s %s) %s)' % (s, i, v, R.choice(syms), R.choice(inds), R.choice(vals))
def classes():
    return ["(setq A (Class 'new))", "(A 'ivars '(a x))", "(A 'cvars '(cv))",
            "(A 'answer 'addx '(v) '((setq x (+ (* x 1) v)) (+ (- a 1) x)))",
            "(A 'answer 'isnew '() '((setq x 0 a 1) self))",
            "(A 'answer 'get '() '(x))",
            "(A 'answer 'ar '(p q) '((rem (+ a p) (- q 0))))",
            "(setq B (Class 'new A))",
            "(B 'answer 'addx '(v) '((+ (* 2 1) (self 'sendsuper 'addx v))))",
            "(B 'answer 'deep '(k) '((if (< k 1) (+ (* a 1) x) (self 'deep (- k 1)))))"]
def objmsg():
    c = R.randrange(7)
    o = R.choice(['oa', 'ob'])
    if c == 0: return "(%s 'addx %s)" % (o, expr(2))
    if c == 1: return "(%s 'get)" % o
    if c == 2: return "(%s 'ar %s %s)" % (o, expr(2), expr(2))
    if c == 3: return "(ob 'deep %d)" % R.choice([3, 10, 200, 600])
    if c == 4: return "(%s 'show)" % o
    if c == 5: return "(%s 'sendsuper 'get)" % o
    return "(%s 'nomsg)" % o
def deep():
    n = R.choice([10, 499, 500, 501, 502, 520, 1000])
    return ["(defun dr (n) (if (= n 0) (+ (* a 1) 1) (+ 1 (dr (- n 1)))))", "(dr %d)" % n,
            "(defun dr2 (n) (cond ((< n 1) (car 5)) (t (+ (rem n 7) (dr2 (- n 1))))))", "(dr2 %d)" % n]
def program():
    global DEEP
    DEEP = R.random() < .3
    lines = []
    if R.random() < .3: lines.append('(setq *breakenable* nil)')
    if R.random() < .4: lines.append('(setq *tracenable* t)')
    if R.random() < .3: lines.append('(setq *tracelimit* %d)' % R.randrange(6))
    if R.random() < .2: lines.append('(expand 100)')
    lines += ['(setq plus + rm rem)', "(setq hk '(lambda (f) (evalhook f hk nil)))", '(setq a 5 b -3 c 32767 n 0 z "zz")']
    lines += defs()
    if R.random() < .5: lines += classes() + ["(setq oa (A 'new) ob (B 'new))"]
    for _ in range(R.randint(10, 40)):
        c = R.random()
        if c < .35: lines.append(top_arith())
        elif c < .5: lines.append(call())
        elif c < .62: lines.append(plist())
        elif c < .7 and 'oa' in ' '.join(lines): lines.append(objmsg())
        elif c < .74 and DEEP: lines += ['(setq *breakenable* nil)'] + deep() + ['(setq *breakenable* t)']
        elif c < .8:
            lines.append("(setq frm '%s)" % top_arith()); lines.append('(eval frm)'); lines.append('(eval frm)'); lines.append('frm')
        elif c < .84: lines.append('(setq + plus rem rm *evalhook* nil)')
        elif c < .87: lines.append(R.choice(['(gc)', '(expand 100)', '(setq big (list 1 2 3 4 5 6 7 8 9 10))', "(setq lst nil)", '(dotimes (i 300) (setq lst (cons (list i (+ (* i 2) 1)) lst)))']))
        elif c < .9: lines.append('(setq *evalhook* hk)')
        elif c < .95: lines.append(R.choice(['quit', 'continue', '(baktrace)', '(setq nope 4)', 'quit']))
        else: lines.append('(defun f%d %s %s)' % (R.randrange(4), formals(R.randrange(4)), body(2)))
        if MEM and R.random() < .3: lines.append(R.choice(['(mem)', '(gc)\n(mem)']))
        if R.random() < .15: lines.append(R.choice(['quit', 'continue', '(baktrace 3)', '(setq nope 2)\ncontinue']))
    lines.append('(setq *evalhook* nil)')
    lines.append("(list a b c n z (symbol-plist 'a) (symbol-plist 'pl) (symbol-plist :kw))")
    return '\n'.join(lines) + '\n'


def program_text(seed, mem):
    global R, MEM
    R, MEM = random.Random(seed), mem
    out = program()
    if mem:
        out = ''.join(wrap_int_arguments(tokens) for tokens in map(tokenize, out.split('\n')))
    return out


INT_OPS = set(OPS + CMPS)


def tokenize(line):
    return re.findall(r'"[^"]*"|[()]|\'|[^\s()\']+|\s+', line) + ['\n']


def wrap_int_arguments(tokens):
    # Every argument of an integer operation that is itself a call of one is
    # wrapped in a progn, so that no argument is computed in place.
    out, stack = [], []  # stack: [head, heads of open lists] per open list
    for i, t in enumerate(tokens):
        if t == '(':
            head = next((u for u in tokens[i + 1:] if not u.isspace()), '')
            parent = stack[-1] if stack else None
            wrap = parent is not None and parent[0] in INT_OPS and parent[1] >= 0 and head in INT_OPS
            out.append('(progn (' if wrap else '(')
            if parent is not None:
                parent[1] += 1
            stack.append([head, -1, wrap])
        elif t == ')':
            out.append('))' if stack and stack.pop()[2] else ')')
        else:
            if stack and not t.isspace() and t != "'":
                stack[-1][1] += 1
            out.append(t)
    return ''.join(out)


def run(binary, text, timeout):
    try:
        p = subprocess.run([binary], input=text.encode(), capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    return re.sub(rb'#[0-9a-f]{6,}', b'#ADDR', p.stdout), p.stderr, p.returncode


def differs(args, text):
    old, new = run(args.old, text, args.timeout), run(args.new, text, args.timeout)
    if old is None or new is None:
        return None  # too slow to tell
    return old != new


def reduce(args, path):
    lines = [l for l in open(path).read().split('\n') if l]
    test = lambda ls: differs(args, '\n'.join(ls) + '\n') is True
    if not test(lines):
        sys.exit('no difference in ' + path)
    chunks = 2
    while len(lines) >= 2:
        size = max(1, len(lines) // chunks)
        for i in range(0, len(lines), size):
            cut = lines[:i] + lines[i + size:]
            if test(cut):
                lines, chunks = cut, max(chunks - 1, 2)
                break
        else:
            if size == 1:
                break
            chunks = min(len(lines), chunks * 2)
    print('\n'.join(lines))


def main():
    ap = argparse.ArgumentParser(description='Differential testing of two orvel binaries')
    ap.add_argument('old', nargs='?')
    ap.add_argument('new', nargs='?')
    ap.add_argument('--first', type=int, default=1)
    ap.add_argument('--count', type=int, default=1000)
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('--timeout', type=float, default=20)
    ap.add_argument('--mem', action='store_true')
    ap.add_argument('--keep', default='out/orvel-diff')
    ap.add_argument('--reduce', metavar='FILE')
    ap.add_argument('--print', type=int, metavar='SEED')
    args = ap.parse_args()
    if args.print is not None:
        sys.stdout.write(program_text(args.print, args.mem))
        return
    if not (args.old and args.new):
        ap.error('the two binaries are needed')
    if args.reduce:
        reduce(args, args.reduce)
        return

    def one(seed):
        text = program_text(seed, args.mem)
        d = differs(args, text)
        if d:
            os.makedirs(args.keep, exist_ok=True)
            with open(os.path.join(args.keep, '%d.lsp' % seed), 'w') as f:
                f.write(text)
        return seed, d

    found = slow = 0
    with ThreadPoolExecutor(args.jobs) as pool:
        for seed, d in pool.map(one, range(args.first, args.first + args.count)):
            if d is None:
                slow += 1
            elif d:
                found += 1
                print('difference: seed %d (%s/%d.lsp)' % (seed, args.keep, seed), flush=True)
    print('%d programs, %d with a difference, %d too slow to compare' % (args.count, found, slow))
    sys.exit(1 if found else 0)


if __name__ == '__main__':
    main()
