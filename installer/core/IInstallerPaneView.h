#pragma once

#include <cstdint>
#include <string>

namespace sonvia::installer {

// How the error alert ended.
enum class AlertAnswer { Retry, Skip, Other };

// What the pane shows: the yes/no question, the progress sheet and the
// error alert. Called on the view's thread only.
class IInstallerPaneView {
public:
    virtual ~IInstallerPaneView() = default;

    // Whether the question is answered yes.
    virtual bool YesSelected() const = 0;

    virtual void ShowProgress() = 0;
    // A maximum of zero or less means the size is not known.
    virtual void SetProgress(int64_t maximum, int64_t value) = 0;
    virtual void SetSizeText(const std::string& text) = 0;
    virtual void CloseProgress() = 0;

    // Shown until the user answers; the default button is Retry.
    virtual AlertAnswer ShowErrorAlert(const std::string& title, const std::string& message,
                                       const std::string& retry, const std::string& skip) = 0;
};

} // namespace sonvia::installer
