/*
 * Builds channels and items from a folder tree as a directory walk reports it. The constructor and
 * OnDir record each folder's channel in a map, and OnFile looks up the file's parent folder there
 * to choose the channel. The map is needed because wxDir::Traverse reports a folder's subfolders
 * before its own files, so the latest channel is often not the right one.
 */
#include "wxDirTraverserRSS.h"

#include "FileSystemPath.h"
#include "RSSSerializer.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/txtstrm.h>
#include <wx/wfstream.h>

#include <cstdio>

namespace Sonvia::IO {
namespace {

// The folder part of a path as the walk builds it (no trailing separator).
wxString FolderOf(const wxString& path)
{
    return wxFileName(path).GetPath();
}

wxString ReadLink(const wxString& path)
{
    std::FILE* opened = std::fopen(sonvia::PathBytes(path.ToStdWstring()).c_str(), "rb");
    if (opened == nullptr)
        return wxString();
    wxFFileInputStream file(opened);
    wxTextInputStream text(file, wxT(" \t"), wxConvUTF8);
    for (int line = 0; line < wxDirTraverserRSS::MaxLines && !file.Eof(); ++line) {
        wxString content = text.ReadLine();
        // A carriage return left at the end would otherwise become part of the link.
        if (content.EndsWith(wxT("\r")))
            content.RemoveLast();
        if (content.StartsWith(wxT("URL"))) {
            const int equals = content.Find(wxT('='));
            // Cuts at the first equals sign only, so "URL=a=b" gives "a=b".
            return equals == wxNOT_FOUND ? content : content.Mid(static_cast<size_t>(equals) + 1);
        }
        if (!file.IsOk())
            break;
    }
    return wxString();
}

}  // namespace

wxDirTraverserRSS::wxDirTraverserRSS(RSSSerializer* serializer, RSSChannel* channel, const wxString& top)
    : mSerializer(serializer), mChannel(channel)
{
    // DirName with GetPath drops a trailing separator, so "/a/b/" and "/a/b" both give the key
    // "/a/b", which is what FolderOf returns for "/a/b/x".
    mFolders[wxFileName::DirName(top).GetPath()] = channel;
}

wxDirTraverseResult wxDirTraverserRSS::OnDir(const wxString& path)
{
    wxString title;
    {
        // Keeps wxWidgets from logging a folder that can't be opened. Such a folder still gets a
        // channel, with an empty title.
        wxLogNull quiet;
        wxDir folder(path);
        if (folder.IsOpened())
            title = folder.GetName();
    }
    auto* channel = new RSSChannel(title.ToStdWstring(), path.ToStdWstring(), std::wstring());
    mSerializer->AddChannel(channel);
    mChannel = channel;
    mFolders[wxFileName::DirName(path).GetPath()] = channel;
    return wxDIR_CONTINUE;
}

wxDirTraverseResult wxDirTraverserRSS::OnFile(const wxString& path)
{
    const auto folder = mFolders.find(FolderOf(path));
    // Falls back to the latest channel when the parent folder isn't in the map.
    RSSChannel* channel = folder != mFolders.end() ? folder->second : mChannel;
    if (channel != nullptr)
        channel->AddItem(new RSSItem(wxFileName(path).GetName().ToStdWstring(), ReadLink(path).ToStdWstring(),
                                     std::wstring()));
    return wxDIR_CONTINUE;
}

}  // namespace Sonvia::IO
