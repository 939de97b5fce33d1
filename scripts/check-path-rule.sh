#!/usr/bin/env bash
# check-path-rule.sh: does every file name go through the one helper
# (common/FileSystemPath.h)? Run by CTest as "file_system_path_rule".
#
#   1. No object file of the build converts wide text through the C++
#      library, the C library's locale or iconv: std::filesystem::path made
#      from wide text (or read back with wstring()), wstring_convert, wide
#      file streams, the C library's conversions (mbstowcs, wcrtomb, mbtowc,
#      c16rtomb, ..., and their checked forms) and iconv all pull in
#      std::codecvt<wchar_t, char> or those functions, whatever the code
#      looks like.
#   2. No source file reads or writes a file through the toolkit's name
#      conversion, which follows the locale: fn_str, mb_str, wxConvLibc,
#      wxConvCurrent, wxConvLocal, and the toolkit's own file calls.
#   3. No source file hands a file call a name made by another conversion:
#      the UTF-8 helpers (ToUtf8, TryToUtf8, ...), the toolkit's (a wxString
#      made from bytes, ToStdString(), a wxString's c_str() where bytes are
#      wanted), or wide text the UTF-8 helpers made of a name the system
#      gave (scripts/check-path-rule-flow.py).
#
#   bash scripts/check-path-rule.sh SOURCE_DIR BUILD_DIR
#   bash scripts/check-path-rule.sh --sources SOURCE_DIR   (2 and 3 only)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
objects_too=1
if [ "${1:-}" = --sources ]; then
  objects_too=0
  shift
fi
source_dir="${1:?source folder}"
build_dir=""
[ "$objects_too" = 0 ] || build_dir="${2:?build folder}"
failed=0
# Debian's own (scripts/packages.txt), not whatever else is first on PATH.
python="$(command -v /usr/bin/python3 || command -v python3)"
source_dir="$(cd -- "$source_dir" && pwd)" || exit 2
[ "$objects_too" = 0 ] || build_dir="$(cd -- "$build_dir" && pwd)" || exit 2
work="$(mktemp -d)" || exit 2
trap 'rm -rf "$work"' EXIT

# The tree's sources (this folder's own, with its checks' sample sources, left
# out); any folder's sources outside a git tree. NUL-separated: a name may hold anything.
if (cd "$source_dir" && git rev-parse --is-inside-work-tree >/dev/null 2>&1); then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' '*.c') |
    grep -zv '^scripts/' >"$work/sources"
else
  (cd "$source_dir" && find . -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -printf '%P\0') |
    sort -z >"$work/sources"
fi
# 3 takes longest: it runs while 1 and 2 do.
(cd "$source_dir" && "$python" "$here/check-path-rule-flow.py" --list "$work/sources" >"$work/flow" 2>&1
 echo "$?" >"$work/flow.status") &
flow=$!

# 1. Objects. Mangled names: std::codecvt<wchar_t, char, __mbstate_t>, the
# codecvt_utf8/utf16 facets; every conversion of the C library between
# multibyte and wide or UTF-16/32 text (with _FORTIFY_SOURCE a call becomes
# __<name>_chk), and iconv.
conversions='mbstowcs|wcstombs|mbsrtowcs|wcsrtombs|mbsnrtowcs|wcsnrtombs|mbrtowc|wcrtomb|mbtowc|wctomb|btowc|wctob'
conversions+='|mbrtoc8|c8rtomb|mbrtoc16|c16rtomb|mbrtoc32|c32rtomb|iconv|iconv_open'

objects=0
[ "$objects_too" = 0 ] || objects=$(find "$build_dir" -name '*.o' -not -path '*/_deps/*' | wc -l)
if [ "$objects_too" = 1 ] && [ "$objects" -eq 0 ]; then
  echo "no object files under $build_dir: build first" >&2
  wait "$flow"
  exit 1
fi
# A page's address (no file name) is repaired as the locale would have
# written it: FoundStream may ask the locale.
found=$([ "$objects_too" = 0 ] || find "$build_dir" -name '*.o' -not -path '*/_deps/*' -not -path '*/sonvia_web_rules.dir/rules/FoundStream.cpp.o' -print0 |
  xargs -0 nm -A 2>/dev/null |
  grep -E "St7codecvtIwc11__mbstate_tE|codecvt_utf(8|16)Iw| U (__)?($conversions)(_chk)?\$" |
  sed -E 's/^([^:]*):.* ([^ ]+)$/\1 \2/' | sort -u -k1,1)
if [ -n "$found" ]; then
  echo "Wide text converted to or from a file name without common/FileSystemPath.h (one use named each):"
  while read -r object symbol; do
    echo "  ${object#"$build_dir"/}: $(echo "$symbol" | c++filt)"
  done <<<"$found"
  failed=1
fi

# 2. Sources. The toolkit's own file calls take its string and convert it by
# the locale's rules; the program opens files itself. The RSS walker is a
# wxDirTraverser by design (the toolkit walks, its names follow the rule the
# program sets for the toolkit at start), and the program sets that rule.
# A stream over a descriptor (an unnamed file) converts no name.
pattern='\b(fn_str|mb_str|wxConvLibc|wxConvCurrent|wxConvLocal|wxConvFileName|wxFileExists|wxDirExists|wxRemoveFile|wxRenameFile|wxCopyFile|wxMkdir|wxMkDir|wxRmdir|wxFileInputStream|wxFileOutputStream|wxTextFile|wxFileName|wxDir|wxGetHomeDir|wxGetCwd|wxStandardPaths|wxFile|wxTempFile|wxTempFFile|wxFileConfig|wxGetTempFileName|wxFileModificationTime|wxPathExists|wxIsWritable|wxIsReadable|wxIsExecutable|wxSetWorkingDirectory|wxFindFirstFile|wxFindNextFile|wxFileSystem|u8path|u8string)\b'
allowed='^(player/online/wxDirTraverserRSS\.(cpp|h)|player/online/tests/RssTest\.cpp):|^player/ui/shell/SonviaApp\.cpp:[0-9]+: *wxConvFileName = &fileNames;$|^player/playback/manager/UnnamedFile\.cpp:[0-9]+: *return std::make_unique<wxFileInputStream>\(copy\);$'
hits=$(cd "$source_dir" && xargs -0 -r grep -nE "$pattern" <"$work/sources" 2>/dev/null |
  grep -vE "$allowed" | grep -vE '^[^:]+:[0-9]+:\s*//')
if [ -n "$hits" ]; then
  echo "A file name through the toolkit's locale-bound conversion:"
  echo "$hits" | sed 's/^/  /'
  failed=1
fi

# 3. Sources: what reaches a file call, followed through the code.
wait "$flow"
case "$(cat "$work/flow.status" 2>/dev/null)" in
  0) ;;
  1)
    echo "A file name made by another conversion than common/FileSystemPath.h:"
    sed 's/^/  /' "$work/flow"
    failed=1
    ;;
  *)
    echo "the sources could not be followed:" >&2
    sed 's/^/  /' "$work/flow" >&2
    failed=1
    ;;
esac

if [ "$failed" -eq 0 ]; then
  [ "$objects_too" = 1 ] && seen="$objects objects and the sources" || seen="the sources"
  echo "every file name goes through common/FileSystemPath.h ($seen)"
fi
exit "$failed"
