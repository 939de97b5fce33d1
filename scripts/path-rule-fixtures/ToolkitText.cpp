// The toolkit's conversions, which follow the locale.
#include "FileSystemPath.h"

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <wx/filedlg.h>
#include <wx/string.h>

void Toolkit(const std::string& bytes, const wxString& chosen, wxFileDialog& dialog, dirent* entry)
{
    wxString fromBytes(bytes);
    std::FILE* a = std::fopen(sonvia::PathBytes(fromBytes.ToStdWstring()).c_str(), "rb");  // caught
    const int b = ::open(chosen.c_str(), O_RDONLY);  // caught
    const std::string narrow = chosen.ToStdString();
    std::FILE* c = std::fopen(narrow.c_str(), "rb");  // caught
    std::FILE* d = std::fopen(chosen.utf8_str(), "rb");  // caught
    const auto e = sonvia::ToPath(wxString(entry->d_name).ToStdWstring());  // caught
    const std::wstring listed = Helpers::FromUtf8(entry->d_name);
    std::FILE* f = std::fopen(sonvia::PathBytes(listed).c_str(), "rb");  // caught

    // What the toolkit holds as wide text goes through the one conversion.
    std::FILE* g = std::fopen(sonvia::PathBytes(chosen.ToStdWstring()).c_str(), "rb");
    const wxString wide(L"songs");
    std::FILE* h = std::fopen(sonvia::PathBytes(wide.ToStdWstring()).c_str(), "rb");
    std::FILE* i = std::fopen(sonvia::PathBytes(dialog.GetPath().ToStdWstring()).c_str(), "rb");
    const std::wstring listedRight = sonvia::PathText(entry->d_name);
    std::FILE* j = std::fopen(sonvia::PathBytes(listedRight).c_str(), "rb");
    // Text the program stored as UTF-8 comes back whole.
    const std::wstring stored = Helpers::FromUtf8(bytes);
    std::FILE* k = std::fopen(sonvia::PathBytes(stored).c_str(), "rb");
    const wxString label = wxString("Open");
    (void)a, (void)b, (void)c, (void)d, (void)e, (void)f, (void)g, (void)h, (void)i, (void)j, (void)k, (void)label;
}

// The toolkit's own file calls given its string: the locale names the file.
void ToolkitFiles(const wxString& name, const std::wstring& path)
{
    const wxImage image(name, wxBITMAP_TYPE_PNG);  // caught
    wxFFileInputStream in(name);  // caught
    const std::string bytes = sonvia::PathBytes(path);
    const wxBitmap icon(bytes, wxBITMAP_TYPE_PNG);  // caught
    // Opened by the program, read by the toolkit.
    std::FILE* file = std::fopen(sonvia::PathBytes(path).c_str(), "rb");
    wxFFileInputStream stream(file);
    wxImage read;
    read.LoadFile(stream, wxBITMAP_TYPE_ANY);
    const wxImage sized(32, 32);
}
