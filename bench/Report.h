#pragma once

#include <cstdio>
#include <string>
#include <vector>

// One configuration's figures, in the order they were added.
class ReportRow {
public:
    ReportRow& Text(const std::string& name, const std::string& value);
    ReportRow& Number(const std::string& name, double value, int decimals);
    ReportRow& Integer(const std::string& name, long long value);
    ReportRow& Flag(const std::string& name, bool value);

    struct Field {
        std::string name;
        std::string text;
        bool quoted;
    };
    const std::vector<Field>& Fields() const { return mFields; }

private:
    std::vector<Field> mFields;
};

// Collects the rows of each benchmark group and prints them as a table per
// group and as one line of JSON per row.
class Report {
public:
    void Add(const std::string& group, const ReportRow& row);
    void Note(const std::string& group, const std::string& text);
    // The group's table (every row's columns, in order of first use) and notes.
    void PrintTable(const std::string& group, std::FILE* out) const;
    void PrintJson(std::FILE* out) const;

private:
    struct Entry {
        std::string group;
        ReportRow row;
    };
    std::vector<Entry> mEntries;
    std::vector<std::pair<std::string, std::string>> mNotes;
};
