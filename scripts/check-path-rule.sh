#!/usr/bin/env bash
# check-path-rule.sh: does every file name go through the one helper
# (common/FileSystemPath.h)? Run by CTest as "file_system_path_rule".
#
#   1. No object file of the build converts wide text through the C++
#      library or the C library's locale: std::filesystem::path made from
#      wide text (or read back with wstring()), wstring_convert, wide file
#      streams and mbstowcs/wcstombs all pull in std::codecvt<wchar_t, char>
#      or those functions, whatever the code looks like.
#   2. No source file reads or writes a file through the toolkit's name
#      conversion, which follows the locale: fn_str, mb_str, wxConvLibc,
#      wxConvCurrent, wxConvLocal, and the toolkit's own file calls.
#
#   bash scripts/check-path-rule.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir="${1:?source folder}"
build_dir="${2:?build folder}"
failed=0

# 1. Objects. Mangled names: std::codecvt<wchar_t, char, __mbstate_t>, the
# codecvt_utf8/utf16 facets, and the C library's locale conversions.
objects=$(find "$build_dir" -name '*.o' -not -path '*/_deps/*' | wc -l)
if [ "$objects" -eq 0 ]; then
  echo "no object files under $build_dir: build first" >&2
  exit 1
fi
# A page's address (no file name) is repaired as the locale would have
# written it: FoundStream may ask the locale.
found=$(find "$build_dir" -name '*.o' -not -path '*/_deps/*' -not -path '*/sonvia_web_rules.dir/rules/FoundStream.cpp.o' -print0 |
  xargs -0 nm -A 2>/dev/null |
  grep -E 'St7codecvtIwc11__mbstate_tE|codecvt_utf(8|16)Iw| U (mbstowcs|wcstombs|mbsrtowcs|wcsrtombs|mbrtowc|wcrtomb)$' |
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
pattern='\b(fn_str|mb_str|wxConvLibc|wxConvCurrent|wxConvLocal|wxConvFileName|wxFileExists|wxDirExists|wxRemoveFile|wxRenameFile|wxCopyFile|wxMkdir|wxRmdir|wxFileInputStream|wxFileOutputStream|wxTextFile|wxFileName|wxDir|wxGetHomeDir|wxGetCwd|wxStandardPaths|u8path|u8string)\b'
allowed='^(player/online/wxDirTraverserRSS\.(cpp|h)|player/online/tests/RssTest\.cpp):|^player/ui/shell/SonviaApp\.cpp:[0-9]+: *wxConvFileName = &fileNames;$|^player/playback/manager/UnnamedFile\.cpp:[0-9]+: *return std::make_unique<wxFileInputStream>\(copy\);$'
cd "$source_dir" || exit 1
sources=$(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.c')
hits=$(echo "$sources" | grep -v '^scripts/' | xargs grep -nE "$pattern" 2>/dev/null |
  grep -vE "$allowed" | grep -vE '^[^:]+:[0-9]+:\s*//')
if [ -n "$hits" ]; then
  echo "A file name through the toolkit's locale-bound conversion:"
  echo "$hits" | sed 's/^/  /'
  failed=1
fi

[ "$failed" -eq 0 ] && echo "every file name goes through common/FileSystemPath.h ($objects objects)"
exit "$failed"
