#pragma once

#include "BrowserControl.h"
#include "BrowserPanel.h"

#include "ICookieSource.h"
#include "LoginCookies.h"
#include "OnlineSettings.h"
#include "api/IEventHandler.h"
#include "core/CoreImp.h"
#include "events/StatusEventArgs.h"
#include "helpers/Utf8Text.h"
#include "services/StatusManager.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Sonvia::Testing {

inline std::string Narrow(const std::wstring& text)
{
    return Helpers::ToUtf8(text);
}

// Login cookies by name, as a logged-in browser would hold them.
class CookieJar : public Net::ICookieSource {
public:
    // One jar at a time: the destructor passes null without checking which jar was set last.
    CookieJar() { Net::LoginCookies::SetSource(this); }
    ~CookieJar() override { Net::LoginCookies::SetSource(nullptr); }

    // The first argument is ignored, so a cookie matches by name alone; an unknown name gives an
    // empty string.
    std::wstring GetCookieValue(const std::wstring&, const std::wstring& name) override
    {
        std::lock_guard<std::mutex> guard(mLock);
        const auto found = mValues.find(name);
        // The result is copied while the lock is held, so a later LogOut cannot touch it.
        return found == mValues.end() ? std::wstring() : found->second;
    }
    void LogIn(const std::wstring& user)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mValues[Net::LoginCookies::UserNameCookie()] = user;
    }
    void LogOut()
    {
        std::lock_guard<std::mutex> guard(mLock);
        mValues.clear();
    }

private:
    std::mutex mLock;
    std::map<std::wstring, std::wstring> mValues;
};

// Answers the status service's boxes and keeps what they said.
class StatusBoxes : public API::IEventHandler {
public:
    StatusBoxes() { CoreImp::Get().GetStatusManager()->StatusChanged.Subscribe(this); }
    ~StatusBoxes() override { CoreImp::Get().GetStatusManager()->StatusChanged.Unsubscribe(this); }

    int Invoke(API::IBase*, API::IEventArgs* args) override
    {
        auto* status = dynamic_cast<StatusEventArgs*>(args);
        if (status == nullptr || status->Kind == StatusEventArgs::StatusText)
            return 0;
        // Plain status text never gets here. An entry is the kind's number, a space and the text.
        shown.push_back(std::to_wstring(status->Kind) + L" " + status->Text);
        if (status->Kind == StatusEventArgs::Question) {
            status->Result = questionAnswer;
            // Grows only for questions, so its indexes do not line up with those of shown.
            noByDefault.push_back(status->NoByDefault);
        }
        if (status->Kind == StatusEventArgs::Prompt)
            status->Reply = promptReply;
        return 0;
    }
    SONVIA_RESERVED_SLOTS

    std::vector<std::wstring> shown;
    // Whether each question was asked with No as its default.
    std::vector<bool> noByDefault;
    int questionAnswer = 1;
    std::wstring promptReply = L"typed";
};

// The reachability of the online service, as the test says.
class Reachability {
public:
    using State = Net::ServiceReachability::State;
    Reachability()
    {
        // The lambda reads both flags at each call, so a test can change them after construction.
        UI::Panels::BrowserPanel::SetReachabilityCheck([this] {
            // known is tested first: while it is false the answer is Unknown, even with reachable
            // true.
            return !known ? State::Unknown : reachable ? State::Reachable : State::Unreachable;
        });
    }
    ~Reachability() { UI::Panels::BrowserPanel::SetReachabilityCheck(nullptr); }
    bool reachable = true;
    // False: no answer yet (the check is under way).
    bool known = true;
};

}  // namespace Sonvia::Testing
