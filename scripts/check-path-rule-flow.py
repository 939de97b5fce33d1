#!/usr/bin/env python3
"""check-path-rule-flow.py FILE... | --list NUL-SEPARATED-LIST: file names made by another conversion.

Part of check-path-rule.sh. A file name reaches the C library as the bytes
common/FileSystemPath.h made of the program's wide text, and that wide text
comes from the same helper. This finds where text made by another conversion
reaches a file call instead:

  bytes   the UTF-8 helpers (ToUtf8, what TryToUtf8 wrote, Utf16ToUtf8, ...)
          write a stray byte's character as four bytes, and the toolkit's
          ToStdString(), utf8_str(), mb_str() ... follow the locale or UTF-8;
  locale  a wxString made from bytes is decoded by the locale, and a wxString
          (or its c_str()) where bytes are wanted is encoded by it;
  text    wide text the UTF-8 helpers (FromUtf8, ...) made of a name as the
          system gave it (a listing's d_name, getenv, a path's string())
          has lost its stray bytes before it reaches the one conversion.

The text may reach the call directly, through the variables of its scope or a
member, or through a function of the same file (or of a header it includes)
that returns such text or hands its argument to a file call.

The sources are read as text, not compiled: comments and literals are blanked,
braces give the scopes, and a variable holds what its nearest visible
assignment gave it. Prints "path:line: code" for each place found; exit status
1 when there is any.
"""
import bisect
import os
import re
import sys

# ---- reading the code --------------------------------------------------------------------------

_LEXEMES = re.compile(
    r'//[^\n]*'
    r'|/\*.*?\*/'
    r'|\bR"(?P<delim>[^()\\\s"]{0,16})\(.*?\)(?P=delim)"'
    r'|"(?:\\.|[^"\\\n])*"'
    r"|(?<![0-9A-Za-z_])'(?:\\.|[^'\\\n])+'",
    re.S)


def _blank(match):
    text = match.group(0)
    if text[0] == '/':
        return re.sub(r'[^\n]', ' ', text)
    # A literal keeps its quotes (and an R), so that L"..." still shows as wide.
    head = 2 if text[0] == 'R' else 1
    return text[:head] + re.sub(r'[^\n]', ' ', text[head:-1]) + text[-1]


def code_of(text):
    """The text with comments and the insides of literals blanked, every offset kept."""
    return _LEXEMES.sub(_blank, text)


_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)
_CLOSING = {'(': ')', '{': '}', '[': ']'}


def balanced(code, at):
    """Just past the bracket that closes the one at code[at]."""
    stack = []
    for i in range(at, len(code)):
        c = code[i]
        if c in _CLOSING:
            stack.append(_CLOSING[c])
        elif c in ')}]':
            if not stack or stack.pop() != c:
                return i
            if not stack:
                return i + 1
    return len(code)


def split_arguments(code, start, end):
    """(start, end) of each top-level argument in code[start:end]."""
    parts, depth, begin = [], 0, start
    for i in range(start, end):
        c = code[i]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif c == ',' and depth == 0:
            parts.append((begin, i))
            begin = i + 1
    if code[begin:end].strip():
        parts.append((begin, end))
    return parts


def expression_end(code, at):
    """Where the expression from `at` ends: a ';' or ',' at its depth, or an unopened bracket."""
    depth = 0
    for i in range(at, len(code)):
        c = code[i]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            if depth == 0:
                return i
            depth -= 1
        elif c in ';,' and depth == 0:
            return i
    return len(code)


# ---- conversions and file calls ---------------------------------------------------------------

BYTES_CONVERSION = re.compile(
    r'\b(?:Try)?ToUtf8\s*\(|\bUtf16ToUtf8\s*\(|\btoNarrowString\s*\(|\bWideCharToMultiByte\s*\(|\bLogLineToUtf8\s*\('
    r'|(?:\.|->)\s*(?:ToStdString|utf8_str|ToUTF8|ToAscii|char_str|mb_str|fn_str|To8BitData|utf8_string)\s*\(')
TEXT_CONVERSION = re.compile(
    r'\b(?:Try)?FromUtf8\s*\(|\bUtf8ToUtf16\s*\(|\btoWideString\s*\(|\bMultiByteToWideChar\s*\('
    r'|\bwxString\s*::\s*(?:FromUTF8|FromUTF8Unchecked|FromAscii|From8BitData)\s*\(')

_FILE_FUNCTIONS = (
    'open|open64|openat|openat2|creat|fopen|fopen64|freopen|opendir|stat|stat64|lstat|lstat64|statx|fstatat|'
    'access|faccessat|euidaccess|unlink|unlinkat|remove|rename|renameat|renameat2|mkdir|mkdirat|rmdir|'
    'mkstemp|mkstemps|mkostemp|mkostemps|mkdtemp|mkfifo|mknod|realpath|readlink|readlinkat|symlink|symlinkat|'
    'link|linkat|chmod|fchmodat|chown|lchown|fchownat|truncate|utime|utimes|utimensat|statvfs|statfs|chdir|'
    'dlopen|execv|execve|execvp|execvpe|execl|execle|execlp|posix_spawn|posix_spawnp|inotify_add_watch|nftw|'
    'scandir|sqlite3_open|sqlite3_open_v2|sf_open|avformat_open_input|g_file_new_for_path|'
    'OpenOwnFileForWriting')
_FS_FUNCTIONS = (
    'exists|remove|remove_all|rename|create_directory|create_directories|copy|copy_file|file_size|is_directory|'
    'is_regular_file|is_symlink|is_empty|status|symlink_status|directory_iterator|recursive_directory_iterator|'
    'last_write_time|permissions|canonical|weakly_canonical|resize_file|equivalent|read_symlink|create_symlink|'
    'create_directory_symlink|create_hard_link|space|path|u8path|absolute|relative')
# The toolkit's files and images made from a name.
_TOOLKIT_FILES = ('wxFFileInputStream|wxFFileOutputStream|wxFileInputStream|wxFileOutputStream|wxFile|wxFFile|'
                  'wxTempFile|wxTempFFile|wxFileConfig|wxImage|wxBitmap|wxIcon')
# A call that takes a file name as bytes: a function of the C library (or
# ::name, std::name), a stream's or a database's open(), a function of
# std::filesystem or the path made there, a file stream, the toolkit's.
_CALL_WORD = re.compile(
    r'\b(?P<word>' + _FILE_FUNCTIONS + r'|' + _FS_FUNCTIONS + r'|fstream|ifstream|ofstream|' + _TOOLKIT_FILES +
    r')\b\s*(?:[A-Za-z_]\w*\s*)?(?=[({])')
_TOOLKIT_FILE_SET = set(_TOOLKIT_FILES.split('|'))
_FILE_FUNCTION_SET = set(_FILE_FUNCTIONS.split('|'))
_FS_FUNCTION_SET = set(_FS_FUNCTIONS.split('|'))
_QUALIFIER = re.compile(r'(?:(?P<fs>\b(?:std\s*::\s*)?(?:filesystem|fs)\s*::)|(?P<std>\bstd\s*::)'
                        r'|(?P<other>[\w>]::)|(?P<global>::)|(?P<member>\.|->))\s*$')


def bytes_calls(code, toolkit):
    """Each file call: (offset of its name, end of its name); the toolkit's
    when `toolkit`, the others otherwise."""
    for match in _CALL_WORD.finditer(code):
        word = match.group('word')
        before = _QUALIFIER.search(code, max(0, match.start() - 40), match.start())
        qualifier = before.lastgroup if before is not None else None
        if (word in _TOOLKIT_FILE_SET) != toolkit:
            continue
        if word.endswith('fstream'):
            if qualifier in ('std', None):
                yield match.start(), match.end()
        elif word in _TOOLKIT_FILE_SET:
            if qualifier is None:
                yield match.start(), match.end()
        elif qualifier == 'fs' and word in _FS_FUNCTION_SET:
            yield match.start(), match.end()
        elif word in _FILE_FUNCTION_SET:
            # A declaration's own name (a method called open) is no call: "int open(".
            if qualifier in ('std', 'global', None) and code[match.end()] == '(' and \
                    (word != 'open' or qualifier is not None or not _declares(code, match.start())):
                yield match.start(), match.end()
            elif qualifier == 'member' and word == 'open':
                yield match.start(), match.end()


def _declares(code, at):
    """Whether the name at `at` is declared there ("int open(") rather than called."""
    head = code[max(0, at - 60):at].rstrip()
    return re.search(r'(?:\b(?:int|void|bool|auto)|[\w>*&])$', head) is not None and \
        re.search(r'(?:\breturn|[=(,!&|?:]|<<)$', head) is None


# The one conversion: what it is given must be the program's wide text.
TEXT_CALL = re.compile(r'\b(?:sonvia\s*::\s*)?(?:PathBytes|ToPath)\s*(?=\()')

# A variable of a kind that matters: the toolkit's string, bytes, wide text.
DECLARATION = re.compile(
    r'\b(?P<type>wxString|(?:std\s*::\s*)?w?string(?:_view)?|(?:std\s*::\s*)?(?:filesystem|fs)\s*::\s*path'
    r'|(?:const\s+)?w?char(?:_t)?\s*\*)'
    r'\s*(?:const\s*)?[&*]{0,2}\s*(?P<name>[A-Za-z_]\w*)\s*(?=[=;,()\[{])')
ASSIGNMENT = re.compile(r'(?<![\w.>])(?P<name>(?:this\s*->\s*)?[A-Za-z_]\w*)\s*(?P<op>\+=|=(?!=))')
GROWTH = re.compile(r'(?<![\w.>])(?P<name>[A-Za-z_]\w*)\s*\.\s*(?:append|assign|insert)\s*(?=\()')
OUT_PARAMETER = re.compile(r'\bTry(?P<way>To|From)Utf8\s*(?=\()')
RETURN = re.compile(r'\breturn\b')
IDENTIFIER = re.compile(r'(?<![\w.>:])(?:this\s*->\s*)?(?P<name>[A-Za-z_]\w*)')
_KEYWORDS = {'if', 'for', 'while', 'switch', 'catch', 'return', 'sizeof', 'decltype', 'alignof', 'noexcept',
             'static_assert', 'defined', 'const', 'else', 'do', 'new', 'delete', 'throw', 'case', 'operator',
             'true', 'false', 'nullptr', 'this'}
_BYTES_RESULT = re.compile(r'(?:\bstring|\bstring_view|\bpath|\bchar\s*\*)\s*&?\s*(?:[\w:]*::)?$')
_TEXT_RESULT = re.compile(r'(?:\bwstring|\bwstring_view|\bwchar_t\s*\*|\bwxString)\s*&?\s*(?:[\w:]*::)?$')
# Members hand on the whole value; anything else only measures or takes apart.
_HANDED_ON = {'c_str', 'data', 'native', 'string', 'u8string', 'generic_string', 'ToStdWstring', 'wc_str',
              'wx_str', 'substr'}
# A file's name as the system gives it.
_SYSTEM_NAME = re.compile(r'\bd_name\b|\bgetenv\s*\(|\b(?:temp_directory_path|current_path|realpath|readlink)\s*\('
                          r'|(?:\.|->)\s*(?:native|string|u8string|generic_string)\s*\(\s*\)')
_BYTES_HINT = re.compile(r'\bstd\s*::\s*string\s*[({]|\bgetenv\s*\(|\bd_name\b|(?:\.|->)\s*(?:native|string)\s*\(')


def _plain(name):
    return re.sub(r'^this\s*->\s*', '', name) if name.startswith('this') else name


def _is_member(name):
    return (name[0] == 'm' and len(name) > 1 and (name[1].isupper() or name[1] == '_')) or name[-1] == '_'


_HOLDS = {'wide': {'text', 'locale'}, 'wx': {'text', 'locale'}, 'bytes': {'bytes', 'locale', 'name'},
          'path': {'bytes', 'locale', 'name'}}
# The one conversion: what comes out of it is right, whatever went in.
_ONE_CONVERSION = re.compile(r'\b(?:sonvia\s*::\s*)?(?:PathBytes|ToPath|PathText|FromPath)\s*\(')


def kind_of(type_text):
    if type_text == 'wxString':
        return 'wx'
    if type_text.endswith('path'):
        return 'path'
    return 'wide' if re.search(r'\bw(?:string|char)', type_text) else 'bytes'


_TRAILING = re.compile(r'(?:\b(?:const|noexcept|override|final|mutable)\s*|->\s*[\w:<>&*\s]+?)$')
_NAME_BEFORE = re.compile(r'(?:~\s*)?([A-Za-z_]\w*)\s*$')


def opening_of(code, close):
    """The bracket that the one at code[close] closes, or -1."""
    pairs = {')': '(', '}': '{', ']': '['}
    stack = []
    for i in range(close, -1, -1):
        c = code[i]
        if c in pairs:
            stack.append(pairs[c])
        elif c in '({[':
            if not stack or stack.pop() != c:
                return -1
            if not stack:
                return i
    return -1


def functions_of(code):
    """Each function body: (name, its parameters' spans, body start, body end, what stands before its name)."""
    for brace in re.finditer(r'\{', code):
        end = brace.start()
        while end > 0 and code[end - 1].isspace():
            end -= 1
        for _ in range(4):
            trailing = _TRAILING.search(code, max(0, end - 80), end)
            if trailing is None or trailing.start() == trailing.end():
                break
            end = trailing.start()
            while end > 0 and code[end - 1].isspace():
                end -= 1
        if end == 0 or code[end - 1] not in ')}':
            continue
        # Back over a constructor's initialisers, "): a(x), b{y} {", to its parameters.
        close = end - 1
        while True:
            opening = opening_of(code, close)
            if opening < 0:
                break
            named = _NAME_BEFORE.search(code, max(0, opening - 80), opening)
            if named is None:
                break
            before = named.start()
            while before > 0 and code[before - 1].isspace():
                before -= 1
            mark = code[before - 1] if before > 0 else ''
            is_initialiser = mark == ',' or (mark == ':' and code[before - 2:before] != '::')
            if code[close] == ')' and not is_initialiser:
                name = named.group(1)
                if name not in _KEYWORDS:
                    head = re.split(r'[;{}]', code[max(0, named.start() - 200):named.start()])[-1].strip()
                    yield (name, split_arguments(code, opening + 1, close), brace.start(),
                           balanced(code, brace.start()), head, (close + 1, brace.start()))
                break
            if not is_initialiser:
                break
            close = before - 2
            while close > 0 and code[close].isspace():
                close -= 1
            if code[close] not in ')}':
                break


class Scopes:
    """The braces of a file: the block each offset lies in."""

    def __init__(self, code):
        self.starts, self.blocks, self.parent = [0], [0], {0: None}
        stack, count = [0], 0
        for match in re.finditer(r'[{}]', code):
            if match.group(0) == '{':
                count += 1
                self.parent[count] = stack[-1]
                stack.append(count)
            elif len(stack) > 1:
                stack.pop()
            self.starts.append(match.start() + 1)
            self.blocks.append(stack[-1])
        self._chains = {}

    def block(self, at):
        return self.blocks[bisect.bisect_right(self.starts, at) - 1]

    def chain(self, block):
        found = self._chains.get(block)
        if found is None:
            found, b = set(), block
            while b is not None:
                found.add(b)
                b = self.parent[b]
            self._chains[block] = found
        return found


class Source:
    """One file: its code, scopes and functions, and what its variables hold."""

    def __init__(self, path, text):
        self.path, self.text = path, text
        self.code = code_of(text)
        self.scopes = Scopes(self.code)
        self.lines = [m.start() for m in re.finditer(r'\n', self.code)]
        self.stems = ({os.path.splitext(os.path.basename(name))[0] for name in _INCLUDE.findall(text)} |
                      {os.path.splitext(os.path.basename(path))[0]})
        # name -> [(offset, block, kind, taint)]: kind "wx", "bytes", "path",
        # "wide" or None; taint a set of "bytes", "text", "locale", "name" (a
        # name as the system gave it) and "param:<function>:<index>" (what a
        # caller handed in).
        self.values = {}
        self.param_kinds = {}  # (function, index) -> "wide", "bytes" or None
        # (name, [(start, end)] of its parameters, body start, body end, result type text,
        # (start, end) of what stands between its parameters and its body: a constructor's initialisers)
        self.functions = list(functions_of(self.code))
        self.events = events_of(self)
        self.bytes_calls = list(calls(self.code, bytes_calls(self.code, False)))
        self.toolkit_calls = list(calls(self.code, bytes_calls(self.code, True)))
        self.text_calls = list(calls(self.code, ((m.start(), m.end()) for m in TEXT_CALL.finditer(self.code))))

    def line_of(self, at):
        return bisect.bisect_left(self.lines, at) + 1

    def line_text(self, at):
        line = self.line_of(at)
        begin = self.lines[line - 2] + 1 if line >= 2 else 0
        end = self.lines[line - 1] if line - 1 < len(self.lines) else len(self.text)
        return self.text[begin:end].strip()

    def nearest(self, name, at):
        """The assignment of `name` that holds at `at`: (offset, block, kind, taint), or None."""
        entries = self.values.get(name)
        if not entries:
            return None
        if _is_member(name):
            taint, kind = set(), None
            for entry in entries:
                taint |= entry[3]
                kind = kind or entry[2]
            return (-1, 0, kind, taint)
        chain = self.scopes.chain(self.scopes.block(at))
        best = None
        for entry in entries:
            if entry[0] < at and entry[1] in chain and (best is None or entry[0] >= best[0]):
                best = entry
        return best

    def define(self, name, at, kind, taint, declared=False, block=None):
        name = _plain(name)
        earlier = None if declared else self.nearest(name, at)
        if kind is None and earlier is not None:
            kind = earlier[2]
        # A variable holds only what its kind can: wide text made of bytes is no longer those bytes.
        kept = _HOLDS.get(kind)
        if kept is not None:
            taint = {label for label in taint if label in kept or label.startswith('param:')}
        if _is_member(name):
            at, block = -1, 0
        elif block is None:
            # An assignment changes the variable for the whole of its scope.
            block = earlier[1] if earlier is not None else self.scopes.block(at)
        self.values.setdefault(name, []).append((at, block, kind, set(taint)))


def taint_of(source, start, end, wrappers, wanted):
    """What code[start:end] carries where `wanted` ("bytes", "wide" or None) is expected."""
    code = source.code
    expression = code[start:end]
    taint = set()
    if BYTES_CONVERSION.search(expression):
        taint.add('bytes')
    for match in TEXT_CONVERSION.finditer(expression):
        # Wrong only for the name of a file as the system gave it: text the
        # program wrote as UTF-8 (its database, its settings) comes back whole.
        open_at = start + match.end() - 1
        if 'name' in taint_of(source, open_at + 1, balanced(code, open_at) - 1, wrappers, None):
            taint.add('text')
    if _SYSTEM_NAME.search(expression):
        taint.add('name')
    for match in re.finditer(r'\bwxString\s*(?=[({])', expression):
        open_at = start + match.end()
        if is_bytes(source, open_at + 1, balanced(code, open_at) - 1, wrappers):
            taint.add('locale')
    # What a conversion is given is looked at above; what comes out is its own.
    skipped = []
    for pattern in (_ONE_CONVERSION, BYTES_CONVERSION, TEXT_CONVERSION):
        for match in pattern.finditer(expression):
            open_at = start + match.end() - 1
            skipped.append((match.end(), balanced(code, open_at) - start))
    for match in IDENTIFIER.finditer(expression):
        name = match.group('name')
        if name in _KEYWORDS or any(begin <= match.start() < stop for begin, stop in skipped):
            continue
        after = expression[match.end():].lstrip()
        if after.startswith('('):
            taint |= wrappers.get(name, set())
            continue
        if after.startswith('::') or after.startswith('['):
            continue
        member = re.match(r'(?:\.|->)\s*([A-Za-z_]\w*)', after)
        if member is not None and member.group(1) not in _HANDED_ON:
            continue
        entry = source.nearest(name, start + match.start())
        if entry is None:
            continue
        _, _, kind, held = entry
        taint |= held
        if kind == 'path':
            taint.add('name')
        # A toolkit string, or its c_str(), where bytes are wanted: the locale encodes it.
        if kind == 'wx' and wanted in ('bytes', 'toolkit') and (member is None or member.group(1) in ('c_str', 'data')):
            taint.add('locale')
        # Bytes handed to the toolkit's file call become its string by the locale.
        if kind in ('bytes', 'path') and wanted == 'toolkit':
            taint.add('locale')
    return taint


def is_bytes(source, start, end, wrappers):
    """Whether code[start:end] is bytes (not wide text, not a plain literal) that the toolkit would decode."""
    expression = source.code[start:end]
    if not expression.strip() or re.search(r'\bL"|\bL\'|\bwxT\s*\(|\bwstring\b|\bwchar_t\b', expression):
        return False
    if BYTES_CONVERSION.search(expression) or _BYTES_HINT.search(expression):
        return True
    for match in IDENTIFIER.finditer(expression):
        name = match.group('name')
        after = expression[match.end():].lstrip()
        if after.startswith('('):
            if wrappers.get(name, set()) & {'bytes'}:
                return True
            continue
        member = re.match(r'(?:\.|->)\s*([A-Za-z_]\w*)', after)
        if member is not None and member.group(1) not in ('c_str', 'data', 'substr'):
            continue
        entry = source.nearest(name, start + match.start())
        if entry is not None and entry[2] == 'bytes':
            return True
    return False


def events_of(source):
    """The file's assignments in order: (offset, order, what, data)."""
    code = source.code
    events = []
    declared_at = set()
    for match in DECLARATION.finditer(code):
        events.append((match.start('name'), 0, 'declaration', match))
        declared_at.add(match.start('name'))
    for match in ASSIGNMENT.finditer(code):
        if match.start('name') not in declared_at and match.group('name') not in _KEYWORDS:
            events.append((match.start('name'), 1, 'assignment', match))
    if '.append' in code or '.assign' in code or '.insert' in code:
        for match in GROWTH.finditer(code):
            events.append((match.start('name'), 1, 'growth', match))
    if 'Utf8' in code:
        for match in OUT_PARAMETER.finditer(code):
            events.append((match.start(), 1, 'out', match))
    for name, params, body, _, _, between in source.functions:
        for index, (p_start, p_end) in enumerate(params):
            found = re.search(r'([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)?(?:=[^,]*)?$', code[p_start:p_end])
            if found is not None:
                events.append((body, 2, 'param', (found.group(1), 'param:%s:%d' % (name, index), body)))
                declared = code[p_start:found.start() + p_start]
                source.param_kinds[(name, index)] = (
                    'wide' if re.search(r'\bw(?:string|char)|\bwxString', declared) else
                    'bytes' if re.search(r'\b(?:string|char|path)\b', declared) else None)
        # A constructor's initialisers, after its parameters.
        for item in re.finditer(r'(?<![\w.>:])([A-Za-z_]\w*)\s*(?=[({])', code[between[0]:between[1]]):
            if _is_member(item.group(1)):
                events.append((body, 3, 'initialiser', (item.group(1), between[0] + item.end())))
    events.sort(key=lambda event: (event[0], event[1]))
    return events


def follow(source, wrappers):
    """Goes through the file's assignments in order, recording what each variable holds."""
    code = source.code
    source.values = {}
    for at, _, what, match in source.events:
        if what == 'declaration':
            kind = kind_of(match.group('type'))
            value = set()
            open_at = match.end()
            while open_at < len(code) and code[open_at].isspace():
                open_at += 1
            if open_at < len(code) and code[open_at] in '=({':
                if code[open_at] == '=':
                    v_start, v_end = open_at + 1, expression_end(code, open_at + 1)
                else:
                    v_start, v_end = open_at + 1, balanced(code, open_at) - 1
                value = taint_of(source, v_start, v_end, wrappers, kind)
                if kind == 'wx' and is_bytes(source, v_start, v_end, wrappers):
                    value.add('locale')
            source.define(match.group('name'), at, kind, value, declared=True)
        elif what == 'assignment':
            name = _plain(match.group('name'))
            entry = source.nearest(name, at)
            kind = entry[2] if entry is not None else None
            v_start = match.end()
            v_end = expression_end(code, v_start)
            value = taint_of(source, v_start, v_end, wrappers, kind)
            if kind == 'wx' and is_bytes(source, v_start, v_end, wrappers):
                value.add('locale')
            if match.group('op') == '+=' and entry is not None:
                value |= entry[3]
            source.define(name, at, None, value)
        elif what == 'growth':
            name = match.group('name')
            entry = source.nearest(name, at)
            close = balanced(code, match.end())
            value = taint_of(source, match.end() + 1, close - 1, wrappers, entry[2] if entry else None)
            if entry is not None:
                value |= entry[3]
            source.define(name, at, None, value)
        elif what == 'out':
            close = balanced(code, match.end())
            arguments = split_arguments(code, match.end() + 1, close - 1)
            if len(arguments) >= 2:
                out = code[arguments[1][0]:arguments[1][1]].strip().lstrip('&').strip()
                if re.fullmatch(r'(?:this\s*->\s*)?[A-Za-z_]\w*', out):
                    if match.group('way') == 'To':
                        source.define(out, at + 1, None, {'bytes'})
                    elif 'name' in taint_of(source, arguments[0][0], arguments[0][1], wrappers, None):
                        source.define(out, at + 1, None, {'text'})
        elif what == 'initialiser':
            name, open_at = match
            while code[open_at].isspace():
                open_at += 1
            value = taint_of(source, open_at + 1, balanced(code, open_at) - 1, wrappers, None)
            source.define(name, at, None, value)
        else:
            name, label, body = match
            entry = source.nearest(name, body)
            source.define(name, body, entry[2] if entry else None, {label}, declared=True,
                          block=source.scopes.block(body + 1))


def calls(code, places):
    """(offset of the name, start and end of the arguments) of each place (offset of the name, end of the name)
    that is a call, not a declaration of parameters."""
    for start, end in places:
        open_at = end
        while open_at < len(code) and code[open_at].isspace():
            open_at += 1
        if open_at < len(code) and code[open_at] in '({':
            close = balanced(code, open_at) - 1
            if not DECLARATION.search(code, open_at + 1, close + 1):
                yield start, open_at + 1, close


# What a file call must not be given, by what it takes.
_WRONG = {'bytes': {'bytes', 'locale'}, 'toolkit': {'bytes', 'locale', 'text'}, 'wide': {'text', 'locale'}}


def analyse(source, wrappers, sinks):
    """(offsets of the places found, the file's functions that return converted
    text, the file's functions that hand an argument to a file call)."""
    follow(source, wrappers)
    code = source.code
    found = set()
    own_sinks = {}

    def check(at, start, end, takes):
        taint = taint_of(source, start, end, wrappers, takes)
        if taint & _WRONG[takes]:
            found.add(at)
        for label in taint:
            if label.startswith('param:'):
                _, function, index = label.split(':')
                # A parameter of the other kind went through a conversion on its way here.
                if source.param_kinds.get((function, int(index))) in (takes, None):
                    own_sinks.setdefault(function, {})[int(index)] = takes

    for at, start, end in source.bytes_calls:
        check(at, start, end, 'bytes')
    for at, start, end in source.toolkit_calls:
        check(at, start, end, 'toolkit')
    for at, start, end in source.text_calls:
        check(at, start, end, 'wide')
    if sinks:
        names = re.compile(r'\b(?:' + '|'.join(map(re.escape, sinks)) + r')\b\s*(?=\()')
        places = ((m.start(), m.end()) for m in names.finditer(code))
        for at, start, end in calls(code, places):
            name = re.match(r'\w+', code[at:end]).group(0)
            arguments = split_arguments(code, start, end)
            for index, takes in sinks[name].items():
                if index < len(arguments):
                    check(at, arguments[index][0], arguments[index][1], takes)
    own_wrappers = {}
    for name, _, body, end, head, _ in source.functions:
        takes = 'bytes' if _BYTES_RESULT.search(head) else 'wide' if _TEXT_RESULT.search(head) else None
        if takes is None:
            continue
        for match in RETURN.finditer(code, body, end):
            taint = taint_of(source, match.end(), expression_end(code, match.end()), wrappers, takes)
            wrong = taint & _WRONG[takes]
            if wrong:
                own_wrappers[name] = own_wrappers.get(name, set()) | wrong
    return found, own_wrappers, own_sinks


# Quick looks: a file without any conversion can hold no finding, and one
# without a file call hands no argument on to one.
_ANY_CONVERSION = re.compile(
    r'ToUtf8|FromUtf8|Utf8ToUtf16|toNarrowString|toWideString|WideCharToMultiByte|MultiByteToWideChar|wxString'
    r'|ToStdString|utf8_str|ToUTF8|ToAscii|char_str|mb_str|fn_str|To8BitData|utf8_string')
_ANY_CALL = re.compile(r'\b(?:' + _FILE_FUNCTIONS + r'|' + _FS_FUNCTIONS + r'|fstream|PathBytes|ToPath)\b')


def stem_of(path):
    return os.path.splitext(os.path.basename(path))[0]


def main(paths):
    texts = {}
    for path in paths:
        try:
            with open(path, encoding='utf-8', errors='surrogateescape') as file:
                texts[path] = file.read()
        except OSError as error:
            print('%s: cannot be read: %s' % (path, error.strerror), file=sys.stderr)
            return 2
    converting = [path for path, text in texts.items() if _ANY_CONVERSION.search(text)]
    included = set()
    for path in converting:
        included |= {stem_of(name) for name in _INCLUDE.findall(texts[path])} | {stem_of(path)}
    # The files whose functions the converting ones may call.
    providers = [path for path, text in texts.items()
                 if path not in set(converting) and stem_of(path) in included and _ANY_CALL.search(text)]
    sources = {path: Source(path, texts[path]) for path in converting + providers}
    by_stem = {}
    for path in sources:
        by_stem.setdefault(stem_of(path), []).append(path)
    # Twice: the first reading finds the functions that convert or take a
    # file name, the second follows their callers. A file sees its own
    # functions and those of the files named as the headers it includes.
    learnt, found_in = {}, {}
    for round_ in range(2):
        now = {}
        for path in (converting + providers if round_ == 0 else converting):
            source = sources[path]
            wrappers, sinks = {}, {}
            for stem in source.stems:
                for other in by_stem.get(stem, []):
                    other_wrappers, other_sinks = learnt.get(other, ({}, {}))
                    for name, taint in other_wrappers.items():
                        wrappers[name] = wrappers.get(name, set()) | taint
                    for name, indexes in other_sinks.items():
                        sinks.setdefault(name, {}).update(indexes)
            # The file's own function of a name is the one it calls.
            own_wrappers, own_sinks = learnt.get(path, ({}, {}))
            for name, *_ in source.functions:
                if name in own_wrappers:
                    wrappers[name] = own_wrappers[name]
                else:
                    wrappers.pop(name, None)
                if name in own_sinks:
                    sinks[name] = own_sinks[name]
                else:
                    sinks.pop(name, None)
            found, file_wrappers, file_sinks = analyse(source, wrappers, sinks)
            found_in[path] = found
            now[path] = (file_wrappers, file_sinks)
        learnt.update(now)
    failed = False
    for path in sorted(found_in):
        source = sources[path]
        for line in sorted({source.line_of(at) for at in found_in[path]}):
            text = source.line_text(source.lines[line - 2] + 1 if line >= 2 else 0)
            # As the bytes they are, whatever the locale: a name need not be UTF-8.
            sys.stdout.buffer.write(b'%s:%d: %s\n' % (os.fsencode(path), line,
                                                        text.encode('utf-8', 'surrogateescape')))
            failed = True
    sys.stdout.flush()
    return 1 if failed else 0


if __name__ == '__main__':
    arguments = sys.argv[1:]
    if arguments[:1] == ['--list'] and len(arguments) == 2:
        # The files' names, each ended by a NUL.
        with open(arguments[1], 'rb') as listing:
            arguments = [os.fsdecode(name) for name in listing.read().split(b'\0') if name]
    try:
        sys.exit(main(arguments))
    except Exception as error:  # a fault of this script is no finding
        print('check-path-rule-flow.py: %r' % error, file=sys.stderr)
        sys.exit(2)
