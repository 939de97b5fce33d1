#pragma once

#include <wx/timer.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class wxWebView;

namespace Sonvia::UI::Controls {

// Stands in for the movie player's side of the scene link. The scene page
// implements the movie's functions in JavaScript; this shim connects to the
// program's movie link on 127.0.0.1 as the movie would (one TCP connection,
// NUL-terminated messages both ways), hands each invoke document to the page
// in order as snMovie.invoke(<the document as a string>) (WebKit's asynchronous
// script call), and sends what the
// page posts to its "snLink" message handler to the link, each followed by a
// NUL. It connects once the page has loaded (trying again until the link
// listens), drops the connection when the page goes away (the link then
// queues calls for the next page) and connects again for the new page.
//
// GUI thread, apart from a reader thread per connection that hands what it
// receives to the GUI thread.
class MovieLinkShim {
public:
    // The link's port, asked afresh at each connection (it is known once the
    // link listens).
    using PortSource = std::function<int()>;

    MovieLinkShim(wxWebView* view, PortSource port);
    ~MovieLinkShim();
    MovieLinkShim(const MovieLinkShim&) = delete;
    MovieLinkShim& operator=(const MovieLinkShim&) = delete;

    void PageReady();
    void PageGone();
    // A message of the page (UTF-8), without the NUL.
    void FromPage(const std::string& message);

    bool IsConnected() const { return mSocket >= 0; }
    // Invoke documents handed to the page so far.
    unsigned long GetDeliveredCount() const { return mDelivered; }

private:
    struct Alive {
        bool alive = true;
    };

    void TryConnect();
    void Disconnect();
    void Lost(unsigned generation);
    void Deliver(unsigned generation, const std::string& message);
    void Flush();
    static void Read(int socket, unsigned generation, std::shared_ptr<Alive> alive, wxWebView* view,
                     MovieLinkShim* shim);

    wxWebView* mView;
    PortSource mPort;
    std::shared_ptr<Alive> mAlive;
    int mSocket = -1;
    unsigned mGeneration = 0;
    std::thread mReader;
    bool mPageReady = false;
    // Bytes for the link not written yet (messages of the page with their NULs).
    std::deque<std::string> mOutgoing;
    wxTimer mRetry;
    unsigned long mDelivered = 0;
};

}  // namespace Sonvia::UI::Controls
