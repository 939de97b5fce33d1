#pragma once

#include <array>
#include <string>

namespace Sonvia::UI {

// One interface image: its file name, and whether the store keeps it only as
// a tiled brush.
struct ResourceRow {
    const wchar_t* name;
    bool brush;
};

// The interface images in their fixed order: the k-th entry of "sonvia.res"
// is the k-th row, whatever the entry is called.
class ResourceList {
public:
    static constexpr int RowCount = 167;
    static constexpr const wchar_t* FileName = L"sonvia.res";

    static const std::array<ResourceRow, RowCount>& Rows();
    // The row of a file name, -1 when no row has it.
    static int Find(const std::wstring& name);
};

}  // namespace Sonvia::UI
