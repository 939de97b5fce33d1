/*
 * Hands out a RoomLog whose hook stores each line that passes the threshold, for tests to search
 * afterwards.
 */
#pragma once

#include <string>
#include <vector>

#include "RoomLog.h"

// Collects what the DSP classes log, for checking messages and levels.
struct LogCapture {
    struct Line {
        int moduleId;
        int level;
        std::wstring text;
    };

    sonvia::room::RoomLog Make(int threshold)
    {
        // The hook keeps a pointer to this capture, so the capture must outlive the log and must
        // not be moved.
        return sonvia::room::RoomLog(
            [this](int moduleId, int level, const std::wstring& text) { lines.push_back({moduleId, level, text}); },
            threshold);
    }

    int CountAtLevel(int level) const
    {
        int count = 0;
        for (const Line& line : lines)
            count += line.level == level ? 1 : 0;
        return count;
    }

    // Matches the whole text, not a part of it.
    bool Contains(int level, const std::wstring& text) const
    {
        for (const Line& line : lines)
            if (line.level == level && line.text == text)
                return true;
        return false;
    }

    std::vector<Line> lines;
};
