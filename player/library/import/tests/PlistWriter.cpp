/*
 * Builds property list XML as plain text. AddTrack and AddPlaylist append finished fragments to
 * two separate strings, and Text() puts the header and leading keys before them, so tracks precede
 * playlists whatever the order of the calls. The two public settings are read only in Text(), so
 * they may be changed until then. Nothing checks ids or keys for duplicates, which lets tests
 * write odd libraries on purpose.
 */
#include "PlistWriter.h"

#include <cstdio>
#include <fstream>

namespace Sonvia::Testing
{

namespace
{

std::string Field(const PlistField& field)
{
    std::string text = "<key>" + PlistWriter::Escape(field.key) + "</key>";
    // Booleans are empty elements whose name is the value, so the text is ignored.
    if (field.type == "true" || field.type == "false")
        return text + "<" + field.type + "/>";
    return text + "<" + field.type + ">" + PlistWriter::Escape(field.text) + "</" + field.type + ">";
}

} // namespace

PlistField String(const std::string& key, const std::string& text)
{
    return {key, "string", text};
}

PlistField Integer(const std::string& key, long value)
{
    return {key, "integer", std::to_string(value)};
}

PlistField Date(const std::string& key, const std::string& text)
{
    return {key, "date", text};
}

PlistField Flag(const std::string& key, bool value)
{
    return {key, value ? "true" : "false", ""};
}

// Handles the three characters that matter in element content; quotes can stay, as no value goes
// into an attribute. Going through the input once keeps the added ampersands from being escaped
// again: "a&<" gives "a&amp;&lt;".
std::string PlistWriter::Escape(const std::string& text)
{
    std::string escaped;
    for (char character : text)
    {
        switch (character)
        {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += character; break;
        }
    }
    return escaped;
}

void PlistWriter::AddTrack(long id, const std::vector<PlistField>& fields)
{
    // The id is written twice, as the key of the entry and as its "Track ID" field. The fragment
    // starts with a line break and ends without one, which Text() supplies.
    mTracks += "\n\t\t<key>" + std::to_string(id) + "</key>\n\t\t<dict>\n";
    mTracks += "\t\t\t" + Field(Integer("Track ID", id)) + "\n";
    for (const PlistField& field : fields)
        mTracks += "\t\t\t" + Field(field) + "\n";
    mTracks += "\t\t</dict>";
}

void PlistWriter::AddPlaylist(const std::string& name, const std::vector<PlistField>& fields,
                              const std::vector<long>& items, bool withItems)
{
    mPlaylists += "\n\t\t<dict>\n\t\t\t" + Field(String("Name", name)) + "\n";
    for (const PlistField& field : fields)
        mPlaylists += "\t\t\t" + Field(field) + "\n";
    // Without items the key is left out altogether, while an empty list with withItems set writes
    // an empty array.
    if (withItems)
    {
        mPlaylists += "\t\t\t<key>Playlist Items</key>\n\t\t\t<array>\n";
        for (long item : items)
            mPlaylists += "\t\t\t\t<dict>" + Field(Integer("Track ID", item)) + "</dict>\n";
        mPlaylists += "\t\t\t</array>\n";
    }
    mPlaylists += "\t\t</dict>";
}

std::string PlistWriter::Text() const
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Example//DTD PLIST 1.0//EN\" "
                       "\"http://127.0.0.1/PropertyList-1.0.dtd\">\n"
                       "<plist version=\"1.0\">\n<dict>\n";
    const PlistField before[] = {Integer("Major Version", 1),          Integer("Minor Version", 1),
                                 String("Application Version", "7.0"), Integer("Features", 5),
                                 Flag("Show Content Ratings", true),   String("Music Folder", "file://localhost/m/"),
                                 String("Library Persistent ID", "0123456789ABCDEF")};
    for (int n = 0; n < keysBeforeTracks; ++n)
    {
        // The seven fields are reused in turn. With the default of 6 the last is never written; n
        // = 7 wraps to the first and becomes "Major Version 7", the number keeping keys distinct.
        const PlistField& field = before[static_cast<size_t>(n) % (sizeof before / sizeof before[0])];
        PlistField numbered = field;
        if (n >= static_cast<int>(sizeof before / sizeof before[0]))
            numbered.key += " " + std::to_string(n);
        text += "\t" + Field(numbered) + "\n";
    }
    text += "\t<key>Tracks</key>\n\t<dict>" + mTracks + "\n\t</dict>\n";
    // When this is off, playlists already added are left out along with their key.
    if (withPlaylists)
        text += "\t<key>Playlists</key>\n\t<array>" + mPlaylists + "\n\t</array>\n";
    text += "</dict>\n</plist>\n";
    return text;
}

void PlistWriter::Write(const std::string& path) const
{
    // Binary mode keeps line breaks as they are. The folder must exist already, since a stream
    // does not create it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << Text();
}

std::string FileUrl(const std::string& path)
{
    std::string url = "file://localhost";
    // The byte must be unsigned: a negative char would be widened and print as more than two hex
    // digits. In UTF-8, "one é" becomes "one%20%C3%A9".
    for (unsigned char byte : path)
    {
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '/' || byte == '.' || byte == '-' || byte == '_';
        if (plain)
        {
            url += static_cast<char>(byte);
        }
        else
        {
            // Room for the percent sign, two digits and the closing null.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            url += escaped;
        }
    }
    return url;
}

} // namespace Sonvia::Testing
