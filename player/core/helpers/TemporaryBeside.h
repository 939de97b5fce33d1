#pragma once

#include <string>

namespace Sonvia::Helpers {

// The file a write goes to before it is renamed onto the file it makes:
// ".<name>.sonvia-XXXXXX" beside it (six letters or digits drawn at
// random), a name that only the program makes. So a run that did not end
// leaves nothing under a name a user or another program may also give a
// file (as "<name>.part" or "<name>.tmp"), and a start removes such files
// by that name alone (UI::LeftoverFiles). Hidden, it is no file a folder's
// listing of packages or pictures takes.
namespace TemporaryBeside {

// Makes a new, empty file of such a name beside `target` (exclusively,
// never through a link), with `mode` less the umask; its descriptor open for
// writing (close-on-exec), its path in `path`. -1, errno set and `path`
// empty, when it could not.
int Make(const std::string& target, unsigned int mode, std::string& path);

// Whether `name` (a file name, no folder) is one that Make gives a file
// beside a file named `of`; beside any file when `of` is empty.
bool IsOne(const std::string& name, const std::string& of = std::string());

}  // namespace TemporaryBeside
}  // namespace Sonvia::Helpers
