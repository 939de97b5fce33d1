#pragma once

// The shared test HTTP server, under the names these tests have always used.
#include "support/LocalHttpServer.h"

namespace sonvia::bass::test {

using sonvia::test::closedPort;
using sonvia::test::HttpHandler;
using sonvia::test::HttpReply;
using sonvia::test::HttpRequest;
using sonvia::test::LocalHttpServer;
using sonvia::test::UnansweredPort;

} // namespace sonvia::bass::test
