/*
 * Collects benchmark figures as text and prints them as aligned tables or as one JSON object per
 * line. A ReportRow formats each value when it is added and marks whether JSON has to quote it, so
 * both printers work on the same strings. Report keeps the rows of all groups in one list, in the
 * order added; a table picks out its group, while the JSON output takes every row and leaves the
 * notes out.
 */
#include "Report.h"

#include <algorithm>
#include <cmath>

namespace {

std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

ReportRow& ReportRow::Text(const std::string& name, const std::string& value)
{
    mFields.push_back({name, value, true});
    return *this;
}

ReportRow& ReportRow::Number(const std::string& name, double value, int decimals)
{
    // JSON has no way to write infinity or NaN, so a ratio with a zero divisor, for example,
    // appears as null.
    if (!std::isfinite(value)) {
        mFields.push_back({name, "null", false});
        return *this;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    mFields.push_back({name, text, false});
    return *this;
}

ReportRow& ReportRow::Integer(const std::string& name, long long value)
{
    mFields.push_back({name, std::to_string(value), false});
    return *this;
}

ReportRow& ReportRow::Flag(const std::string& name, bool value)
{
    mFields.push_back({name, value ? "true" : "false", false});
    return *this;
}

void Report::Add(const std::string& group, const ReportRow& row)
{
    mEntries.push_back({group, row});
}

void Report::Note(const std::string& group, const std::string& text)
{
    mNotes.emplace_back(group, text);
}

void Report::PrintTable(const std::string& group, std::FILE* out) const
{
    std::vector<std::string> columns;
    std::vector<const ReportRow*> rows;
    for (const Entry& entry : mEntries) {
        if (entry.group != group)
            continue;
        rows.push_back(&entry.row);
        for (const auto& field : entry.row.Fields()) {
            // A linear search instead of a set keeps the columns in order of first use.
            if (std::find(columns.begin(), columns.end(), field.name) == columns.end())
                columns.push_back(field.name);
        }
    }
    std::fprintf(out, "\n== %s ==\n", group.c_str());
    std::vector<std::size_t> widths;
    for (const std::string& column : columns) {
        std::size_t width = column.size();
        for (const ReportRow* row : rows) {
            for (const auto& field : row->Fields()) {
                if (field.name == column)
                    width = std::max(width, field.text.size());
            }
        }
        widths.push_back(width);
    }
    // Rows of one group may have different fields; a column the row lacks shows "-". If a row has
    // a name twice, the table shows the first value only, while the JSON line has both.
    auto cell = [&](const ReportRow* row, const std::string& column) -> std::string {
        for (const auto& field : row->Fields()) {
            if (field.name == column)
                return field.text;
        }
        return "-";
    };
    for (std::size_t c = 0; c < columns.size(); ++c)
        std::fprintf(out, "%s%*s", c == 0 ? "" : "  ", static_cast<int>(widths[c]), columns[c].c_str());
    std::fprintf(out, "\n");
    for (const ReportRow* row : rows) {
        // Cells are padded on the left to the column's width, with two spaces between columns.
        for (std::size_t c = 0; c < columns.size(); ++c)
            std::fprintf(out, "%s%*s", c == 0 ? "" : "  ", static_cast<int>(widths[c]), cell(row, columns[c]).c_str());
        std::fprintf(out, "\n");
    }
    for (const auto& note : mNotes) {
        if (note.first == group)
            std::fprintf(out, "  note: %s\n", note.second.c_str());
    }
    std::fflush(out);
}

void Report::PrintJson(std::FILE* out) const
{
    for (const Entry& entry : mEntries) {
        std::string line = "{\"group\":" + JsonText(entry.group);
        // An unquoted text goes in as it stands, so it must already be a JSON number, true, false
        // or null.
        for (const auto& field : entry.row.Fields())
            line += "," + JsonText(field.name) + ":" + (field.quoted ? JsonText(field.text) : field.text);
        std::fprintf(out, "%s}\n", line.c_str());
    }
    std::fflush(out);
}
