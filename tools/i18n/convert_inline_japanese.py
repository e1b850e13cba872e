#!/usr/bin/env python3
"""Moves the Japanese texts written beside their Portuguese in the code into
the Japanese tables, so that every text is translated by one call.

    convert_inline_japanese.py [ROOT] [--dry-run] [--fixture FILE]

Rewrites, below ROOT/app:
  AppLanguage::pick("pt", "ja")   ->  tr("pt")            (app::tr in ui/ files)
  Refusal::picked("pt", "ja")     ->  Refusal("pt")
  and the calls of a helper that only hands its two texts to one of those
  (W("pt", "ja") -> W("pt"), the helper then taking the Portuguese alone).
Each Japanese text becomes a row of assets/i18n/ja/<layer>_texts.json, keyed
by its Portuguese. Where that key already means another Japanese text (in a
table, or at another call), the call names a context instead:
  trIn("<file stem>", "pt") / Refusal::inContext("<file stem>", "pt"), row key
  "[<file stem>] pt".

Calls it cannot rewrite (a text built at run time, a helper that keeps the
Japanese for something else) are listed, with the reason, and left as they
are. Safe to run again on a tree edited since: it converts what is left and
merges its rows into the tables already there.

With --fixture, every converted pair is also merged into FILE (a JSON list of
{"key", "context", "portuguese", "japanese"}), for a test that checks the
tables give each call the Japanese it showed before.
"""

import json
import os
import re
import sys
from collections import OrderedDict, defaultdict

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


# --- lexing -----------------------------------------------------------------

def decode_literal_body(body, raw):
    """Bytes of a literal's body, C++ escapes decoded."""
    if raw:
        return body.encode("utf-8")
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        i += 1
        e = body[i]
        i += 1
        simple = {"n": b"\n", "t": b"\t", "r": b"\r", "a": b"\a", "b": b"\b", "f": b"\f", "v": b"\v"}
        if e in simple:
            out += simple[e]
        elif e == "x":
            j = i
            while j < len(body) and body[j] in "0123456789abcdefABCDEF":
                j += 1
            out.append(int(body[i:j], 16) & 0xFF)
            i = j
        elif e in "uU":
            n = 4 if e == "u" else 8
            out += chr(int(body[i:i + n], 16)).encode("utf-8")
            i += n
        elif e in "01234567":
            j = i
            while j < len(body) and j < i + 2 and body[j] in "01234567":
                j += 1
            out.append(int(body[i - 1:j], 8) & 0xFF)
            i = j
        else:
            out += e.encode("utf-8")
    return bytes(out)


class Source:
    """A C++ file with its comments and literals found: `masked` is the text
    with each comment blanked and each literal replaced by spaces between its
    quotes, so that code can be searched by position."""

    def __init__(self, text):
        self.text = text
        self.literals = []  # (start, end, bytes)
        masked = list(text)
        i, n = 0, len(text)
        while i < n:
            c = text[i]
            if text.startswith("//", i):
                j = text.find("\n", i)
                j = n if j < 0 else j
                for k in range(i, j):
                    masked[k] = " "
                i = j
                continue
            if text.startswith("/*", i):
                j = text.find("*/", i + 2)
                j = n if j < 0 else j + 2
                for k in range(i, j):
                    if masked[k] != "\n":
                        masked[k] = " "
                i = j
                continue
            if c == "'" and not (i > 0 and text[i - 1].isalnum()):
                j = i + 1
                while j < n and text[j] != "'":
                    j += 2 if text[j] == "\\" else 1
                for k in range(i + 1, j):
                    masked[k] = " "
                i = j + 1
                continue
            m = re.compile(r'(u8|u|U|L)?(R?)"').match(text, i)
            if m and not (i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_")):
                start = i
                if m.group(2):
                    open_paren = text.index("(", m.end())
                    delim = text[m.end():open_paren]
                    close = text.index(")" + delim + '"', open_paren)
                    body = text[open_paren + 1:close]
                    end = close + len(delim) + 2
                    value = decode_literal_body(body, True)
                else:
                    j = m.end()
                    while text[j] != '"':
                        j += 2 if text[j] == "\\" else 1
                    body = text[m.end():j]
                    end = j + 1
                    value = decode_literal_body(body, False)
                for k in range(start, end):
                    masked[k] = " "
                masked[start] = '"'
                masked[end - 1] = '"'
                self.literals.append((start, end, value))
                i = end
                continue
            i += 1
        self.masked = "".join(masked)

    def close_of(self, open_pos):
        """Position of the bracket closing the one at open_pos."""
        depth = 0
        for k in range(open_pos, len(self.masked)):
            ch = self.masked[k]
            if ch in "([{":
                depth += 1
            elif ch in ")]}":
                depth -= 1
                if depth == 0:
                    return k
        return -1

    def open_of(self, close_pos):
        depth = 0
        for k in range(close_pos, -1, -1):
            ch = self.masked[k]
            if ch in ")]}":
                depth += 1
            elif ch in "([{":
                depth -= 1
                if depth == 0:
                    return k
        return -1

    def arguments(self, open_pos):
        """(start, end) of each argument of the call whose "(" is at open_pos."""
        close = self.close_of(open_pos)
        args, depth, start = [], 0, open_pos + 1
        for k in range(open_pos + 1, close):
            ch = self.masked[k]
            if ch in "([{":
                depth += 1
            elif ch in ")]}":
                depth -= 1
            elif ch == "," and depth == 0:
                args.append((start, k))
                start = k + 1
        if self.masked[start:close].strip():
            args.append((start, close))
        return args, close

    def literal_value(self, start, end):
        """The joined text of an argument made of string literals alone."""
        parts = [lit for lit in self.literals if lit[0] >= start and lit[1] <= end]
        if not parts:
            return None
        rest = list(self.masked[start:end])
        for s, e, _ in parts:
            for k in range(s - start, e - start):
                rest[k] = " "
        if "".join(rest).strip():
            return None
        try:
            return b"".join(p[2] for p in parts).decode("utf-8")
        except UnicodeDecodeError:
            return None

    def line_of(self, pos):
        return self.text.count("\n", 0, pos) + 1

    def calls(self, qualified_name):
        """Positions (name start, "(") of the calls of a name such as
        "AppLanguage::pick", with an optional qualifier before it."""
        parts = qualified_name.split("::")
        pattern = r"\s*::\s*".join(re.escape(p) for p in parts)
        found = []
        for m in re.finditer(r"(?<![A-Za-z0-9_.>])" + pattern + r"\s*\(", self.masked):
            before = self.masked[:m.start()].rstrip()
            if before.endswith(".") or before.endswith("->"):
                continue
            found.append((m.start(), m.end() - 1))
        return found


# --- the pair calls -----------------------------------------------------------

PLACEHOLDER = re.compile(r"\{\d+\}|\{\}")


def placeholders(text):
    return sorted(PLACEHOLDER.findall(text))


def layer_of(rel):
    parts = rel.split("/")
    return parts[1] if len(parts) > 2 else "app"


def in_ui(rel):
    return "/ui/" in rel


class Call:
    def __init__(self, rel, src, name_start, open_pos, kind, pt_index, ja_index, wrapper=None):
        self.rel, self.src = rel, src
        self.name_start, self.open_pos = name_start, open_pos
        self.kind = kind  # "pick", "refusal" or "wrapper"
        self.pt_index, self.ja_index = pt_index, ja_index
        self.wrapper = wrapper
        self.args, self.close = src.arguments(open_pos)
        self.portuguese = self.japanese = None
        self.context = None
        if len(self.args) > max(pt_index, ja_index):
            self.portuguese = src.literal_value(*self.args[pt_index])
            self.japanese = src.literal_value(*self.args[ja_index])
            if self.portuguese is None:
                # A Portuguese already handed through tr: the same key.
                a, b = self.args[pt_index]
                m = re.fullmatch(r"\s*(app\s*::\s*)?tr\s*\((.*)\)\s*", src.masked[a:b], re.S)
                if m:
                    inner = (a + m.start(2), a + m.end(2))
                    self.portuguese = src.literal_value(*inner)
                    if self.portuguese is not None:
                        self.args[pt_index] = inner

    @property
    def line(self):
        return self.src.line_of(self.name_start)

    def where(self):
        return f"{self.rel}:{self.line}"

    def literal(self):
        return self.portuguese is not None and self.japanese is not None

    def key(self):
        return f"[{self.context}] {self.portuguese}" if self.context else self.portuguese


def enclosing_function(src, pos):
    """(name, parameter list (start, end), body (start, end)) of the innermost
    function or lambda whose body holds pos, else None."""
    depth_stack = []
    for k in range(0, pos):
        ch = src.masked[k]
        if ch == "{":
            depth_stack.append(k)
        elif ch == "}" and depth_stack:
            depth_stack.pop()
    for brace in reversed(depth_stack):
        head = src.masked[:brace].rstrip()
        head = re.sub(r"(\s*(const|noexcept|override|final|mutable))+$", "", head).rstrip()
        head = re.sub(r"\s*->\s*[\w:<>\s]+$", "", head).rstrip()
        if not head.endswith(")"):
            continue
        close = len(head) - 1
        open_paren = src.open_of(close)
        before = src.masked[:open_paren].rstrip()
        if before.endswith("]"):
            # A lambda: named by the variable it is assigned to.
            lam = src.open_of(len(before) - 1)
            m = re.search(r"([A-Za-z_]\w*)\s*=\s*$", src.masked[:lam])
            name = m.group(1) if m else None
        else:
            m = re.search(r"([A-Za-z_][\w:]*)\s*$", before)
            name = m.group(1) if m else None
            if name in ("if", "for", "while", "switch", "catch"):
                continue
        if not name:
            return None
        return name, (open_paren + 1, close), (brace, src.close_of(brace))
    return None


def parameter_names(src, span):
    params = []
    start, depth = span[0], 0
    for k in range(span[0], span[1] + 1):
        ch = src.masked[k] if k < span[1] else ","
        if ch in "(<[{":
            depth += 1
        elif ch in ")>]}":
            depth -= 1
        elif ch == "," and depth == 0:
            text = src.masked[start:k].split("=")[0]
            names = IDENT.findall(text)
            params.append(((start, k), names[-1] if names else None))
            start = k + 1
    return params


class Converter:
    def __init__(self, root):
        self.root = root
        self.ja_dir = os.path.join(root, "assets", "i18n", "ja")
        self.sources = {}
        for base, _, files in os.walk(os.path.join(root, "app")):
            for f in sorted(files):
                if f.endswith((".cpp", ".h")):
                    path = os.path.join(base, f)
                    rel = os.path.relpath(path, root).replace(os.sep, "/")
                    with open(path, encoding="utf-8") as fh:
                        self.sources[rel] = Source(fh.read())
        self.tables = OrderedDict()  # file name -> OrderedDict
        for f in sorted(os.listdir(self.ja_dir)):
            if f.endswith(".json"):
                with open(os.path.join(self.ja_dir, f), encoding="utf-8") as fh:
                    self.tables[f] = json.load(fh, object_pairs_hook=OrderedDict)
        self.left = []  # (where, reason)
        self.edits = defaultdict(list)  # rel -> [(start, end, replacement)]
        self.converted = []
        self.conflicts = []
        self.touched = set()  # table files given rows

    def japanese_row(self, key):
        # As the program loads the tables: files in name order, first row wins.
        for rows in self.tables.values():
            if key in rows:
                return rows[key]
        return None

    def find_calls(self):
        calls = []
        for rel, src in self.sources.items():
            for name, kind in (("AppLanguage::pick", "pick"), ("Refusal::picked", "refusal")):
                for start, open_pos in src.calls(name):
                    call = Call(rel, src, start, open_pos, kind, 0, 1)
                    if len(call.args) != 2:
                        continue
                    arg_text = src.masked[call.args[0][0]:call.args[0][1]]
                    if "std::string_view" in arg_text or "const char" in arg_text:
                        continue  # its declaration or definition
                    calls.append(call)
        return calls

    def wrapper_of(self, call):
        """The helper around a call that hands on its own two parameters, as
        (name, rel, parameter span, pt index, ja index), else None."""
        src = call.src
        pt_text = src.masked[slice(*call.args[0])].strip()
        ja_text = src.masked[slice(*call.args[1])].strip()
        if not (IDENT.fullmatch(pt_text) and IDENT.fullmatch(ja_text)):
            return None
        fn = enclosing_function(src, call.name_start)
        if not fn:
            return None
        name, params_span, body = fn
        names = [p[1] for p in parameter_names(src, params_span)]
        if pt_text not in names or ja_text not in names:
            return None
        body_text = src.masked[body[0]:body[1]]
        if len(re.findall(r"\b" + re.escape(ja_text) + r"\b", body_text)) != 1:
            return None
        return name, params_span, names.index(pt_text), names.index(ja_text)

    def helper_calls(self, rel, name, pt_index, ja_index, definition_open, arity):
        """Calls of a helper in its file and the header or source of the same
        stem, the definition itself left out."""
        stem = rel.rsplit(".", 1)[0]
        short = name.split("::")[-1]
        found = []
        header = self.sources.get(stem + ".h")
        declared = header is not None and any(
            re.search(r"[\w>&*]$", header.masked[:start].rstrip()) for start, _ in header.calls(short))
        for other in self.sources:
            src = self.sources[other]
            beside = other in (stem + ".cpp", stem + ".h")
            if not beside and "::" not in name and not declared:
                continue
            # Elsewhere, a member is called by its class's name.
            for start, open_pos in src.calls(short if beside or "::" not in name else name):
                if other == rel and open_pos == definition_open:
                    continue
                if src.masked[:start].rstrip().endswith("::") and "::" not in name:
                    continue
                # A declaration (types before the name, a type in the list)
                # is no call.
                prefix = src.masked[:start].rstrip()
                if re.search(r"[\w>&*]$", prefix) and not prefix.endswith("return"):
                    continue
                call = Call(other, src, start, open_pos, "wrapper", pt_index, ja_index, name)
                # An overload with another number of parameters is another helper.
                if len(call.args) == arity:
                    found.append(call)
        return found

    def run(self):
        pairs = self.find_calls()
        helpers = []  # (pick call inside, wrapper info, calls of the helper)
        queue = list(pairs)
        literal_calls = []
        seen_helpers = set()
        while queue:
            call = queue.pop(0)
            if call.literal():
                literal_calls.append(call)
                continue
            info = self.wrapper_of(call)
            if not info:
                self.left.append((call.where(), "its texts are not literals: " +
                                  " ".join(call.src.text[call.open_pos:call.close + 1].split())))
                continue
            name, params_span, pt_index, ja_index = info
            if (call.rel, name) in seen_helpers:
                continue
            seen_helpers.add((call.rel, name))
            arity = len(parameter_names(call.src, params_span))
            inner = self.helper_calls(call.rel, name, pt_index, ja_index, params_span[0] - 1, arity)
            not_literal = [c for c in inner if not c.literal()]
            if not_literal or not inner:
                reasons = ", ".join(c.where() for c in not_literal) or "no call found beside it"
                self.left.append((call.where(), f"helper {name} kept: calls with other texts at {reasons}"))
                continue
            helpers.append((call, info, inner))
            literal_calls.extend(inner)
        # Placeholders must read the same in both texts.
        usable = []
        for call in literal_calls:
            if placeholders(call.portuguese) != placeholders(call.japanese):
                self.left.append((call.where(), "the two texts hold different placeholders"))
            else:
                usable.append(call)
        blocked_helpers = {(c.rel, c.wrapper) for c in literal_calls if c not in usable and c.wrapper}
        self.assign_keys(usable)
        # A helper cannot carry a context: a call of it that needs one gets the
        # helper's own expression instead, where the helper is one return.
        self.helper_bodies = {}
        for call, info, _ in helpers:
            self.helper_bodies[(call.rel, info[0])] = self.helper_expression(call, info)
        for call in usable:
            if call.kind == "wrapper" and call.context:
                if not any(self.helper_bodies.get((r, call.wrapper)) for r in self.stem_pair(call.rel)):
                    blocked_helpers.add((call.rel, call.wrapper))
        kept = []
        for call, info, inner in helpers:
            if (call.rel, info[0]) in blocked_helpers or any((c.rel, c.wrapper) in blocked_helpers for c in inner):
                self.left.append((call.where(), f"helper {info[0]} kept: a call of it cannot be converted"))
                continue
            kept.append((call, info, inner))
        kept_names = {(c.rel, i[0]) for c, i, _ in kept}
        final = [c for c in usable if c.kind != "wrapper" or any(
            (c.wrapper == i[0] and c.rel in (k.rel, k.rel.rsplit(".", 1)[0] + ".h", k.rel.rsplit(".", 1)[0] + ".cpp"))
            for k, i, _ in kept)]
        del kept_names
        for call in final:
            self.rewrite_call(call)
        for call, info, _ in kept:
            self.rewrite_helper(call, info)
        self.converted = final

    def assign_keys(self, calls):
        by_key = OrderedDict()
        for call in calls:
            by_key.setdefault(call.portuguese, []).append(call)
        for portuguese, group in by_key.items():
            existing = self.japanese_row(portuguese)
            if existing is None:
                counts = OrderedDict()
                for c in group:
                    counts[c.japanese] = counts.get(c.japanese, 0) + 1
                plain = max(counts, key=lambda j: counts[j])
            else:
                plain = existing
            contexts = {}
            for c in group:
                if c.japanese == plain:
                    continue
                stem = os.path.basename(c.rel).rsplit(".", 1)[0]
                context = stem
                n = 1
                while True:
                    row = self.japanese_row(f"[{context}] {portuguese}")
                    taken = contexts.get(context)
                    if (row is None or row == c.japanese) and (taken is None or taken == c.japanese):
                        break
                    n += 1
                    context = f"{stem}.{n}"
                contexts[context] = c.japanese
                c.context = context
                self.conflicts.append((c.where(), portuguese, plain, c.japanese, context))

    @staticmethod
    def stem_pair(rel):
        stem = rel.rsplit(".", 1)[0]
        return (stem + ".cpp", stem + ".h")

    def helper_expression(self, call, info):
        """The helper's body as (keyword, kind, text before its pair call, text
        after it) when the body is one return or throw using no other
        parameter, else None: its calls can then be written out in place."""
        name, params_span, pt_index, ja_index = info
        src = call.src
        fn = enclosing_function(src, call.name_start)
        body = fn[2]
        m = re.fullmatch(r"\{\s*(return|throw)\s+(.*?);\s*\}", src.masked[body[0]:body[1] + 1], re.S)
        if not m:
            return None
        start = body[0] + m.start(2)
        end = body[0] + m.end(2)
        outside = src.masked[start:call.name_start] + src.masked[call.close + 1:end]
        for index, (_, pname) in enumerate(parameter_names(src, params_span)):
            if index not in (pt_index, ja_index) and re.search(r"\b" + re.escape(pname) + r"\b", outside):
                return None
        return m.group(1), call.kind, src.text[start:call.name_start], src.text[call.close + 1:end]

    def rewrite_call(self, call):
        src, rel = call.src, call.rel
        pt_src = src.text[slice(*call.args[call.pt_index])].strip()
        body = None
        if call.kind == "wrapper":
            body = next((self.helper_bodies[(r, call.wrapper)] for r in self.stem_pair(call.rel)
                         if self.helper_bodies.get((r, call.wrapper))), None)
        if body:
            # The helper's own expression written out, the helper then removed.
            keyword, kind, before, after = body
            self.edits[rel].append((call.name_start, call.close + 1,
                                    ("throw " if keyword == "throw" else "") + before +
                                    self.translating_call(kind, rel, call.context, pt_src) + after))
        elif call.kind == "wrapper":
            # Drop the Japanese argument and the comma before or after it.
            ja = call.args[call.ja_index]
            if call.ja_index > 0:
                start, end = call.args[call.ja_index - 1][1], ja[1]
            else:
                start, end = ja[0], call.args[1][0]
            self.edits[rel].append((start, end, ""))
        else:
            qualified = self.qualified(call.src, call.name_start)
            self.edits[rel].append((call.name_start, call.close + 1,
                                    self.translating_call(call.kind, rel, call.context, pt_src, qualified)))
        self.add_row(call)

    @staticmethod
    def translating_call(kind, rel, context, pt_src, qualified=False):
        quoted = f'"{context}", ' if context else ""
        if kind == "refusal":
            return f"Refusal{'::inContext' if context else ''}({quoted}{pt_src})"
        prefix = "app::" if in_ui(rel) and not qualified else ""
        return f"{prefix}{'trIn' if context else 'tr'}({quoted}{pt_src})"

    @staticmethod
    def qualified(src, pos):
        return src.masked[:pos].rstrip().endswith("::")

    def rewrite_helper(self, call, info):
        name, params_span, pt_index, ja_index = info
        src, rel = call.src, call.rel
        if self.helper_bodies.get((rel, name)):
            self.remove_helper(call, name)
            return
        params = parameter_names(src, params_span)
        pt_name = params[pt_index][1]
        if ja_index > 0:
            start, end = params[ja_index - 1][0][1], params[ja_index][0][1]
        else:
            start, end = params[ja_index][0][0], params[1][0][0]
        self.edits[rel].append((start, end, ""))
        if call.kind == "pick":
            qualified = "app::" if in_ui(rel) and not self.qualified(src, call.name_start) else ""
            replacement = f"{qualified}tr({pt_name})"
        else:
            replacement = f"Refusal({pt_name})"
        self.edits[rel].append((call.name_start, call.close + 1, replacement))
        # Its declaration in the header of the same stem, if any.
        header = rel.rsplit(".", 1)[0] + ".h"
        hsrc = self.sources.get(header)
        short = name.split("::")[-1]
        if hsrc and header != rel:
            for start_pos, open_pos in hsrc.calls(short):
                prefix = hsrc.masked[:start_pos].rstrip()
                if not re.search(r"[\w>&*]$", prefix) or prefix.endswith("return"):
                    continue
                hp = parameter_names(hsrc, (open_pos + 1, hsrc.close_of(open_pos)))
                if len(hp) == len(params):
                    if ja_index > 0:
                        s, e = hp[ja_index - 1][0][1], hp[ja_index][0][1]
                    else:
                        s, e = hp[ja_index][0][0], hp[1][0][0]
                    self.edits[header].append((s, e, ""))

    @staticmethod
    def line_start_with_comments(text, pos):
        """The start of pos's line, with the comment lines right above it."""
        start = text.rfind("\n", 0, pos) + 1
        while start > 0:
            prev = text.rfind("\n", 0, start - 1) + 1
            if text[prev:start].strip().startswith("//"):
                start = prev
            else:
                break
        return start

    def remove_helper(self, call, name):
        src, rel = call.src, call.rel
        fn = enclosing_function(src, call.name_start)
        body_end = fn[2][1]
        end = body_end + 1
        after = src.masked[end:]
        if not re.match(r"\s*\n", after) and re.match(r"\s*;", after):
            end += after.index(";") + 1  # a lambda's statement
        if src.text[end:end + 1] == "\n":
            end += 1
        start = self.line_start_with_comments(src.text, fn[1][0])
        # One blank line stays where the helper was.
        if src.text[end:end + 1] == "\n" and src.text[max(0, start - 2):start] == "\n\n":
            end += 1
        self.edits[rel].append((start, end, ""))
        header = rel.rsplit(".", 1)[0] + ".h"
        hsrc = self.sources.get(header)
        if hsrc and header != rel:
            for start_pos, open_pos in hsrc.calls(name.split("::")[-1]):
                prefix = hsrc.masked[:start_pos].rstrip()
                if not re.search(r"[\w>&*]$", prefix) or prefix.endswith("return"):
                    continue
                s0 = self.line_start_with_comments(hsrc.text, start_pos)
                e0 = hsrc.text.find("\n", hsrc.close_of(open_pos)) + 1
                self.edits[header].append((s0, e0, ""))

    def add_row(self, call):
        key = call.key()
        if self.japanese_row(key) == call.japanese:
            return
        file = f"{layer_of(call.rel)}_texts.json"
        rows = self.tables.setdefault(file, OrderedDict())
        rows[key] = call.japanese
        self.touched.add(file)

    def write(self, fixture):
        for rel, edits in self.edits.items():
            text = self.sources[rel].text
            for start, end, replacement in sorted(set(edits), key=lambda e: -e[0]):
                text = text[:start] + replacement + text[end:]
            with open(os.path.join(self.root, rel), "w", encoding="utf-8") as fh:
                fh.write(text)
        for file in sorted(self.touched):
            with open(os.path.join(self.ja_dir, file), "w", encoding="utf-8") as fh:
                json.dump(OrderedDict(sorted(self.tables[file].items())), fh, ensure_ascii=False, indent=2)
                fh.write("\n")
        if fixture:
            entries = []
            if os.path.exists(fixture):
                with open(fixture, encoding="utf-8") as fh:
                    entries = json.load(fh)
            seen = {(e["key"], e["japanese"]) for e in entries}
            for call in self.converted:
                if (call.key(), call.japanese) in seen:
                    continue
                seen.add((call.key(), call.japanese))
                entries.append({"key": call.key(), "context": call.context or "",
                                "portuguese": call.portuguese, "japanese": call.japanese})
            entries.sort(key=lambda e: (e["key"], e["japanese"]))
            os.makedirs(os.path.dirname(fixture), exist_ok=True)
            with open(fixture, "w", encoding="utf-8") as fh:
                json.dump(entries, fh, ensure_ascii=False, indent=1)
                fh.write("\n")

    def report(self):
        print(f"converted calls: {len(self.converted)}")
        print(f"given a context (the Portuguese already means another Japanese text): {len(self.conflicts)}")
        for where, pt, plain, ja, context in self.conflicts:
            print(f"  {where}: [{context}] {pt!r}: {ja!r} (the key itself: {plain!r})")
        print(f"left as they are: {len(self.left)}")
        for where, reason in sorted(set(self.left)):
            print(f"  {where}: {reason}")


def main(argv):
    root, dry, fixture = ".", False, None
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--dry-run":
            dry = True
        elif a == "--fixture":
            fixture = args.pop(0)
        else:
            root = a
    conv = Converter(root)
    conv.run()
    if not dry:
        conv.write(fixture and os.path.join(root, fixture) if fixture and not os.path.isabs(fixture) else fixture)
    conv.report()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
