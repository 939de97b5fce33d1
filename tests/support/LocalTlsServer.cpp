#include "support/LocalTlsServer.h"

#include <arpa/inet.h>
#include <csignal>
#include <pthread.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>

namespace sonvia::test {
namespace {

// A key and a certificate for 127.0.0.1 valid for a day, signed with that key.
SSL_CTX* SelfSignedContext()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    bool made = key != nullptr && certificate != nullptr && context != nullptr;
    if (made) {
        // The field counts from zero, so 2 means X.509 version 3, which extensions require.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Starts a minute in the past, so a small clock difference does not make it "not yet
        // valid".
        X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, as a self-signed certificate needs.
        X509_set_issuer_name(certificate, name);
        X509V3_CTX extensions;
        X509V3_set_ctx_nodb(&extensions);
        X509V3_set_ctx(&extensions, certificate, certificate, nullptr, nullptr, 0);
        // Clients that check the host match an IP address against this entry, not against the
        // common name.
        if (X509_EXTENSION* names = X509V3_EXT_conf_nid(nullptr, &extensions, NID_subject_alt_name, "IP:127.0.0.1")) {
            X509_add_ext(certificate, names, -1);
            X509_EXTENSION_free(names);
        }
        // Signed after all fields are set, since the signature covers them. X509_sign returns the
        // signature's length, hence the test for above 0.
        made = X509_sign(certificate, key, EVP_sha256()) > 0 && SSL_CTX_use_certificate(context, certificate) == 1 &&
               SSL_CTX_use_PrivateKey(context, key) == 1;
    }
    // The context keeps its own references to both, so these can go on success as well as on
    // failure; the free calls accept null.
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (!made) {
        SSL_CTX_free(context);
        throw std::runtime_error("no self-signed certificate");
    }
    return context;
}

} // namespace

LocalTlsServer::LocalTlsServer(std::string answer) : mAnswer(std::move(answer))
{
    mContext = SelfSignedContext();
    mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(mListener, 16) != 0 ||
        ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when a constructor throws, so socket and context are
        // released here.
        if (mListener >= 0)
            ::close(mListener);
        SSL_CTX_free(static_cast<SSL_CTX*>(mContext));
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    mPort = ntohs(address.sin_port);
    mThread = std::thread([this] { acceptLoop(); });
}

LocalTlsServer::~LocalTlsServer()
{
    // Set before the shutdown, so that the accept loop finds it when its accept fails and returns.
    mStopping = true;
    // Wakes the accept.
    ::shutdown(mListener, SHUT_RDWR);
    // Joined before the socket and context are freed, as the thread may still be serving a client;
    // a silent one can delay this by its 5 s time-out.
    mThread.join();
    ::close(mListener);
    SSL_CTX_free(static_cast<SSL_CTX*>(mContext));
}

std::string LocalTlsServer::url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(mPort) + path;
}

void LocalTlsServer::acceptLoop()
{
    // A client gone before the answer ends a write, not the test.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Blocks the signal for this thread alone. OpenSSL does the socket writes itself, so there is
    // no send call here to give MSG_NOSIGNAL to.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!mStopping) {
        const int socket = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            if (mStopping)
                return;
            continue;
        }
        // A client that stops talking holds the server no longer than this.
        timeval limit{5, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        // Counted before the handshake, so a client that rejects the certificate counts too.
        ++mConnections;
        SSL* tls = SSL_new(static_cast<SSL_CTX*>(mContext));
        if (tls != nullptr && SSL_set_fd(tls, socket) == 1 && SSL_accept(tls) == 1) {
            char request[4096];
            // One read is enough to start the answer: the request is not parsed, and the answer
            // goes out exactly as given, so it must hold any status line and headers the client
            // expects.
            if (SSL_read(tls, request, sizeof request) > 0)
                SSL_write(tls, mAnswer.data(), static_cast<int>(mAnswer.size()));
            // Tells the client that the data ended on purpose and was not cut off; it does not
            // wait for the client's own notice.
            SSL_shutdown(tls);
        }
        // Accepts null, and leaves the socket open because SSL_set_fd does not take it over; hence
        // the separate close.
        SSL_free(tls);
        ::close(socket);
    }
}

} // namespace sonvia::test
