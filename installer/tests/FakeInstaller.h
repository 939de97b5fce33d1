/*
 * Stands in for the installer's host and window so that a pane can run without either. A test sets
 * the public fields that the pane reads, such as the installation state and the yes or no choice,
 * and the calls the pane makes are counted or recorded in order for checking afterwards. Nothing
 * here blocks: an alert is answered at once from a script.
 */
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "IInstallerHost.h"
#include "IInstallerPaneView.h"

namespace sonvia::installer::test {

class FakeHost : public IInstallerHost {
public:
    bool started = true;
    bool succeeded = true;
    int nextPaneCalls = 0;
    // One entry per call, so a repeated or contradictory call shows as well as the last value.
    std::vector<bool> previousEnabled;

    bool InstallationStarted() const override { return started; }
    bool InstallationSucceeded() const override { return succeeded; }
    void GotoNextPane() override { ++nextPaneCalls; }
    void SetPreviousEnabled(bool enabled) override { previousEnabled.push_back(enabled); }
};

class FakeView : public IInstallerPaneView {
public:
    struct Alert {
        std::string title, message, retry, skip;
    };

    bool yes = true;
    int progressShown = 0;
    int progressClosed = 0;
    std::vector<std::pair<int64_t, int64_t>> progress;
    std::vector<std::string> sizeTexts;
    std::vector<Alert> alerts;
    // How the alerts end, in turn; Other once the script runs out.
    std::deque<AlertAnswer> answers;

    bool YesSelected() const override { return yes; }
    void ShowProgress() override { ++progressShown; }
    void SetProgress(int64_t maximum, int64_t value) override { progress.emplace_back(maximum, value); }
    void SetSizeText(const std::string& text) override { sizeTexts.push_back(text); }
    void CloseProgress() override { ++progressClosed; }
    // Records the texts before choosing the answer, so an alert counts even when the script is
    // empty. Answers are used up from the front: {Retry, Skip} gives Retry, then Skip.
    AlertAnswer ShowErrorAlert(const std::string& title, const std::string& message, const std::string& retry,
                               const std::string& skip) override
    {
        alerts.push_back({title, message, retry, skip});
        if (answers.empty())
            return AlertAnswer::Other;
        const AlertAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Compares counts, so a sheet shown twice and closed once is still up.
    bool SheetUp() const { return progressShown > progressClosed; }
};

} // namespace sonvia::installer::test
