/*
 * Carries NUL-terminated messages between the scene page and a TCP port on the loopback address.
 * Once PageReady has been called, TryConnect opens the socket and starts a reader thread, which
 * cuts the byte stream into messages and queues them to the GUI thread, where Deliver passes them
 * to the page as a script call. The other way, FromPage queues a message and Flush writes as much
 * as the socket takes. A generation number ties queued calls to their connection, so those of a
 * dropped one do nothing.
 */
#include "MovieLinkShim.h"

#include "JsonText.h"
#include "WebKitView.h"

#include "helpers/Utf8Text.h"
#include "services/LogManager.h"

#include <wx/webview.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Sonvia::UI::Controls {
namespace {

// Page messages kept while no link is connected; older ones go first.
constexpr size_t MostWaitingMessages = 1000;
constexpr int RetryMilliseconds = 200;
// One message from the link larger than this ends the connection.
constexpr size_t LargestMessage = 1 << 20;

}  // namespace

MovieLinkShim::MovieLinkShim(wxWebView* view, PortSource port)
    : mView(view), mPort(std::move(port)), mAlive(std::make_shared<Alive>())
{
    // One timer serves both waits: without a socket it makes the next connection attempt, with one
    // it resumes a write that found the socket full.
    mRetry.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (mSocket < 0)
            TryConnect();
        else
            Flush();
    });
}

MovieLinkShim::~MovieLinkShim()
{
    // Calls the reader has queued may run after this object is gone; they share the flag and look
    // at it before touching the shim.
    mAlive->alive = false;
    mRetry.Stop();
    Disconnect();
}

void MovieLinkShim::PageReady()
{
    mPageReady = true;
    if (mSocket < 0)
        TryConnect();
}

void MovieLinkShim::PageGone()
{
    mPageReady = false;
    mRetry.Stop();
    mOutgoing.clear();
    Disconnect();
}

void MovieLinkShim::TryConnect()
{
    if (!mPageReady || mSocket >= 0)
        return;
    const int port = mPort ? mPort() : 0;
    int socket = -1;
    if (port > 0 && port < 65536) {
        socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (socket >= 0 && ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(socket);
            socket = -1;
        }
    }
    if (socket < 0) {
        mRetry.StartOnce(RetryMilliseconds);
        return;
    }
    mSocket = socket;
    ++mGeneration;
    // The thread gets copies of the socket and the number, so it reads none of the fields that the
    // GUI thread changes.
    mReader = std::thread(&MovieLinkShim::Read, socket, mGeneration, mAlive, mView, this);
    Flush();
}

void MovieLinkShim::Disconnect()
{
    // The shutdown makes the reader's blocking recv return, without which the join could wait
    // forever. The close comes after the join, since the system could give a closed descriptor's
    // number to another file while the reader still used it.
    if (mSocket >= 0)
        ::shutdown(mSocket, SHUT_RDWR);
    if (mReader.joinable())
        mReader.join();
    if (mSocket >= 0)
        ::close(mSocket);
    mSocket = -1;
    // Makes the ended reader's queued calls stale, its final Lost included, so they cannot drop
    // the next connection.
    ++mGeneration;
}

void MovieLinkShim::Lost(unsigned generation)
{
    if (generation != mGeneration)
        return;
    Disconnect();
    if (mPageReady)
        mRetry.StartOnce(RetryMilliseconds);
}

void MovieLinkShim::Deliver(unsigned generation, const std::string& message)
{
    if (generation != mGeneration)
        return;
    ++mDelivered;
    WebKitView::Evaluate(mView,
                         "window.snMovie && snMovie.invoke(" + Web::JsonText::Quote(Helpers::FromUtf8(message)) + ");",
                         std::string(), WebKitView::Done());
}

void MovieLinkShim::FromPage(const std::string& message)
{
    if (mOutgoing.size() >= MostWaitingMessages)
        mOutgoing.pop_front();
    mOutgoing.push_back(message + '\0');
    if (mSocket >= 0)
        Flush();
}

void MovieLinkShim::Flush()
{
    while (mSocket >= 0 && !mOutgoing.empty()) {
        std::string& bytes = mOutgoing.front();
        const ssize_t sent = ::send(mSocket, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The link is busy; the rest goes a moment later.
            mRetry.StartOnce(20);
            return;
        }
        if (sent <= 0) {
            Lost(mGeneration);
            return;
        }
        // A partial write keeps its unsent tail in front: with 4 of 10 bytes sent, the other 6 go
        // before any later message.
        if (static_cast<size_t>(sent) < bytes.size())
            bytes.erase(0, static_cast<size_t>(sent));
        else
            mOutgoing.pop_front();
    }
}

void MovieLinkShim::Read(int socket, unsigned generation, std::shared_ptr<Alive> alive, wxWebView* view,
                         MovieLinkShim* shim)
{
    std::string pending;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(count));
        size_t end;
        // One read may hold several messages or part of one: from "a", NUL, "b", "a" is queued and
        // "b" waits in pending for its NUL.
        while ((end = pending.find('\0')) != std::string::npos) {
            std::string message = pending.substr(0, end);
            pending.erase(0, end + 1);
            view->CallAfter([alive, shim, generation, message = std::move(message)] {
                if (alive->alive)
                    shim->Deliver(generation, message);
            });
        }
        if (pending.size() > LargestMessage) {
            Services::LogManager::GetInstance()->LogError(L"Scene page: a message of the link was too long.");
            break;
        }
    }
    view->CallAfter([alive, shim, generation] {
        if (alive->alive)
            shim->Lost(generation);
    });
}

}  // namespace Sonvia::UI::Controls
