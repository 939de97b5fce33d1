#pragma once

#include <wx/dir.h>

#include <map>

namespace Sonvia::IO {

class RSSChannel;
class RSSSerializer;

// Turns a folder tree of internet-shortcut files into channels and items
// while wxDir::Traverse walks it: each folder becomes a channel (title: the
// folder's path; link: the path as reported) appended to the serializer, and
// each file an item (title: the name without folder and extension; link: the
// text after the first '=' of its first line beginning with "URL", the whole
// line without '=', "" without such a line) of its own folder's channel, the
// walk's first channel for the top folder's files. Borrows both pointers.
class wxDirTraverserRSS : public wxDirTraverser {
public:
    // `top` is the folder the walk starts from; `channel` the channel its files go to.
    wxDirTraverserRSS(RSSSerializer* serializer, RSSChannel* channel, const wxString& top);

    wxDirTraverseResult OnFile(const wxString& path) override;
    wxDirTraverseResult OnDir(const wxString& path) override;

    // Lines read from one file at most: a shortcut is a few lines.
    static constexpr int MaxLines = 10000;

private:
    RSSSerializer* mSerializer;
    RSSChannel* mChannel;
    // Folder path (as the walk reports it) to its channel.
    std::map<wxString, RSSChannel*> mFolders;
};

}  // namespace Sonvia::IO
