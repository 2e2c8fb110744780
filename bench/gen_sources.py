#!/usr/bin/env python3
"""Generates a large, realistic workload for the translator benchmark.

Writes N procedures of the source language (.gex) and the same procedures as
Lua functions (.lua), with the same structure: loops, string scanning (string
matching in Lua), case analysis, list building, literals.  The procedures are
split into several sources so that the identifier and literal texts of one
source fit its string space (at most 32767 bytes); all.lua holds the same
procedures as Lua functions, in the same order.

    gen_sources.py OUT_DIR TARGET_BYTES [SEED]

TARGET_BYTES is the total size of the .gex sources to produce (about).
"""
import os
import random
import re
import sys

STRING_SPACE = 30000  # stay below the 32767-byte maximum of one source

GEX = [
"""# Counts the words of a text that are longer than a threshold.
procedure count_words_{k}(text, limit)
   local n, word, seen
   n := 0
   seen := table(0)
   text ? {{
      while tab(upto(&lcase)) do {{
         word := tab(many(&lcase))
         if *word > {m7} then {{
            seen[word] +:= 1
            n +:= 1
         }}
         if n >= limit then break
      }}
   }}
   write("count_words_{k}: ", n, " words")
   return n
end
""",
"""# Sums a series with a step, folding large totals.
procedure sum_series_{k}(n)
   local i, total, step
   total := 0
   step := {m5} + 1
   every i := 1 to n by step do {{
      total +:= i * i - (i % 3)
      if total > 100000 then total := total / 2
   }}
   while total > 1000 do total := total - 997
   return total
end
""",
"""# Describes a value by its type.
procedure classify_{k}(x)
   local kind
   kind := case type(x) of {{
      "integer": "number {k}"
      "string": "text of size " || *x
      "list": "list of " || *x
      default: "other"
   }}
   if kind == "other" then fail
   return kind || " ({k})"
end
""",
"""# Builds a list of triples and sums their third elements.
procedure build_{k}(n)
   local items, i, s
   items := []
   every i := 1 to n do put(items, [i, "item" || i, i * {k}])
   s := 0
   every s +:= (!items)[3]
   return [s, *items, items[1][2]]
end
""",
"""# Splits a line at commas, trimming blanks around each field.
procedure fields_{k}(line)
   local result, field
   result := []
   line ? repeat {{
      field := tab(upto(',') | 0)
      put(result, trim(field))
      if pos(0) then break
      move(1)
      tab(many(' '))
   }}
   if *result < {m3} then return result[1:0]
   return result
end
""",
]

LUA = [
"""-- Counts the words of a text that are longer than a threshold.
function count_words_{k}(text, limit)
  local n, word, seen
  n = 0
  seen = {{}}
  for w in string.gmatch(text, "%l+") do
    word = w
    if #word > {m7} then
      seen[word] = (seen[word] or 0) + 1
      n = n + 1
    end
    if n >= limit then break end
  end
  print("count_words_{k}: ", n, " words")
  return n
end
""",
"""-- Sums a series with a step, folding large totals.
function sum_series_{k}(n)
  local total, step
  total = 0
  step = {m5} + 1
  for i = 1, n, step do
    total = total + i * i - (i % 3)
    if total > 100000 then total = total / 2 end
  end
  while total > 1000 do total = total - 997 end
  return total
end
""",
"""-- Describes a value by its type.
function classify_{k}(x)
  local kind
  local t = type(x)
  if t == "number" then kind = "number {k}"
  elseif t == "string" then kind = "text of size " .. #x
  elseif t == "table" then kind = "list of " .. #x
  else kind = "other" end
  if kind == "other" then return nil end
  return kind .. " ({k})"
end
""",
"""-- Builds a list of triples and sums their third elements.
function build_{k}(n)
  local items, s
  items = {{}}
  for i = 1, n do items[#items + 1] = {{i, "item" .. i, i * {k}}} end
  s = 0
  for _, it in ipairs(items) do s = s + it[3] end
  return {{s, #items, items[1][2]}}
end
""",
"""-- Splits a line at commas, trimming blanks around each field.
function fields_{k}(line)
  local result, field
  result = {{}}
  local at = 1
  repeat
    local comma = string.find(line, ",", at, true) or (#line + 1)
    field = string.sub(line, at, comma - 1)
    result[#result + 1] = string.match(field, "^%s*(.-)%s*$")
    if comma > #line then break end
    at = comma + 1
    while string.sub(line, at, at) == " " do at = at + 1 end
  until false
  if #result < {m3} then return {{table.unpack(result, 2)}} end
  return result
end
""",
]

TEXT = re.compile(r'"([^"]*)"|\'([^\']*)\'|([A-Za-z_][A-Za-z_0-9]*|[0-9]+)')
RESERVED = set("""break by case create default do dynamic else end every fail global
if initial link local next not of procedure record repeat return static suspend then
to until while""".split())


def texts_of(source):
    """The identifier and literal texts that the scanner would store."""
    found = set()
    for line in source.splitlines():
        line = line.split("#", 1)[0] if not line.lstrip().startswith("#") else ""
        for m in TEXT.finditer(line):
            t = m.group(1) if m.group(1) is not None else (
                m.group(2) if m.group(2) is not None else m.group(3))
            if t not in RESERVED:
                found.add(t)
    return found


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out_dir, target = sys.argv[1], int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    os.makedirs(out_dir, exist_ok=True)
    total, k, part = 0, 0, 0
    all_lua = open(os.path.join(out_dir, "all.lua"), "w")
    while total < target:
        part += 1
        gex, lua, texts, used = [], [], set(), 0
        while total < target:
            t = rng.randrange(len(GEX))
            fill = {"k": k, "m3": k % 3 + 1, "m5": k % 5, "m7": k % 7}
            g = GEX[t].format(**fill)
            new = texts_of(g) - texts
            cost = sum(len(x) + 1 for x in new)
            if used + cost > STRING_SPACE:
                break
            texts |= new
            used += cost
            gex.append(g)
            lua.append(LUA[t].format(**fill))
            total += len(g)
            k += 1
        name = os.path.join(out_dir, "part%02d" % part)
        with open(name + ".gex", "w") as f:
            f.write("\n".join(gex))
        all_lua.write("\n".join(lua) + "\n")
    all_lua.close()
    print("%d procedures in %d sources, %d bytes" % (k, part, total))


if __name__ == "__main__":
    main()
