#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace Sonvia::Helpers {

// The temporary files the program's works have under way (a fetch's copy, a
// transfer's ".part", a download on its way to its place): each is noted from
// its making until its work removes it or moves it where it stays. The close
// removes what is still noted, which only a work it let go can hold, and from
// then on no work makes one. Any thread.
namespace TemporaryFiles {

// Runs `make`, which makes the file and gives its path ("" when it made
// none), and notes that path. Once closed nothing is run: "" with errno
// ECANCELED.
std::string Make(const std::function<std::string()>& make);
// The work is done with the file: it removed it, or moved it where it stays.
void Forget(const std::string& path);
// Removes the file and forgets it.
void Remove(const std::string& path);

// The close: every file still noted goes, the one made last first (so that
// a work that renames a later file onto an earlier one brings neither back),
// and none is made from now on. How many went.
std::size_t RemoveAll();
// Closed since RemoveAll.
bool IsClosed();
// A start: files are made again.
void Reopen();

}  // namespace TemporaryFiles
}  // namespace Sonvia::Helpers
