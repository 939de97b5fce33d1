#pragma once

#include <string>
#include <vector>

// Fills a library database (already made with its tables) with `songs` songs
// of 1,000 artists and 5,000 albums, each an entry of every playlist listed,
// in one transaction. Names come in an order of their own, so that sorting by
// name moves every entry; every tenth title holds "tenth". User playlists
// (ids above 0) are made too, named "Everything".
void FillGeneratedLibrary(const std::string& path, int songs, const std::vector<int>& playlists);
