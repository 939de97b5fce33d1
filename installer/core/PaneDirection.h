#pragma once

namespace sonvia::installer {

// The way the installer is moving between its panes.
enum class PaneDirection { Forward, Backward };

} // namespace sonvia::installer
