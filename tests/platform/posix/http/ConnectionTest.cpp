#include <deque>
#include <memory>

#include "platform/posix/http/SessionFixture.h"
#include "support/TemporaryFolder.h"
#include "support/TestCertificates.h"

namespace quorvel {
namespace {

TEST(Connection, sendsTheseBytesAndNoOthers) {
    struct Case {
        const char* name;
        std::vector<HttpHeader> headers;
        std::string body;
        std::string expected;
    };
    const std::string line = "POST /v1/a HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n";
    const std::string coding = "Accept-Encoding: gzip, deflate\r\n";
    const std::vector<Case> cases{
        {"a JSON POST",
         {{"Content-Type", "application/json"},
          {"X-ClientId", "id"},
          {"User-Agent", "Quorvel/1 (macOS 14.2.1)"}},
         "{\"a\":1}",
         line + coding +
             "Content-Type: application/json\r\nX-ClientId: id\r\nUser-Agent: Quorvel/1 (macOS 14.2.1)\r\n"
             "Content-Length: 7\r\n\r\n{\"a\":1}"},
        {"a POST without body",
         {{"X-ClientId", "id"}, {"User-Agent", "u"}},
         "",
         line + coding +
             "X-ClientId: id\r\nUser-Agent: u\r\nContent-Length: "
             "0\r\n\r\n"},
        {"any order",
         {{"User-Agent", "u"}, {"Accept", "a/b"}, {"B", ""}, {"A", "1"}},
         "",
         line + coding + "User-Agent: u\r\nAccept: a/b\r\nB:\r\nA: 1\r\nContent-Length: 0\r\n\r\n"},
        {"a body too long for the first packet",
         {},
         std::string(200'000, 'x'),
         line + coding + "Content-Length: 200000\r\n\r\n" + std::string(200'000, 'x')},
    };
    CurlSession session;
    for (const auto& [name, headers, body, pattern] : cases) {
        ScriptedServer server({ScriptedServer::answer("{}")});
        std::string expected = pattern;
        expected.replace(expected.find("PORT"), 4, std::to_string(server.port()));
        HttpRequest request = post(server.url("/v1/a"), body);
        request.headers = headers;
        EXPECT_EQ(text(exchange(session, std::move(request))), "200 {}") << name;
        EXPECT_EQ(server.requests(), std::vector<std::string>{expected}) << name;
    }
}

TEST(Connection, carriesOneRequestAndIsNeverMadeAgainForIt) {
    for (const auto then : {Then::keepOpen, Then::close, Then::reset}) {
        const bool answers = then == Then::keepOpen;
        const Reply second{
            .pieces = answers ? ScriptedServer::answer("2").pieces : std::vector<std::string>(),
            .then = then,
            .pause = {}};
        ScriptedServer server({ScriptedServer::answer("1"), second, ScriptedServer::answer("3")});
        CurlSession session;
        EXPECT_EQ(text(exchange(session, post(server.url("/")))), "200 1");
        const std::string outcome = text(exchange(session, post(server.url("/"))));
        EXPECT_EQ(outcome.substr(0, outcome.find(':')), answers ? "200 2" : "connectionLost");
        EXPECT_TRUE(server.waitForEnded(2)) << "no connection outlives its request";
        EXPECT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(server.connections(), 2u);
    }
}

/// A server that falls silent, and how long after the start of the request.
struct Silence {
    const char* name;
    std::vector<Reply> script;
    Greeting greeting = Greeting::serve;
    std::chrono::milliseconds lastByte{0};
};

TEST(Connection, timesOutOneIdleTimeAfterTheLastByteWhereverTheServerFallsSilent) {
    using std::chrono::milliseconds;
    constexpr milliseconds idle{1000};
    constexpr milliseconds rounding{2};  // libcurl bounds the connect phase in whole milliseconds
    constexpr milliseconds late{700};
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n";
    const auto silentAfter = [](std::vector<std::string> pieces, milliseconds pause = milliseconds(0)) {
        return std::vector<Reply>{{.pieces = std::move(pieces), .then = Then::stall, .pause = pause}};
    };
    const std::vector<Silence> cases{
        {"before anything", {}, Greeting::stall},
        {"before the answer", silentAfter({})},
        {"in the status line", silentAfter({"HTTP/1."})},
        {"in the head", silentAfter({"HTTP/1.1 200 OK\r\nA: b"})},
        {"in the body", silentAfter({head + "abc"})},
        {"late in the body", silentAfter({head + "abc", "def"}, late), Greeting::serve, late},
    };
    const TestCertificate itself({.commonName = "itself", .alternativeName = "IP:127.0.0.1"});
    const TemporaryFolder folder;
    CurlSession session({.moreAuthorities = folder.write("itself.pem", itself.pem())});

    struct Exchange {
        const Silence& silence;
        std::unique_ptr<ScriptedServer> server;
        std::string outcome = {};
        milliseconds elapsed{0};
    };
    std::deque<Exchange> exchanges;
    for (const std::string scheme : {"http", "https"}) {
        for (const auto& silence : cases) {
            auto& one = exchanges.emplace_back(
                Exchange{silence, std::make_unique<ScriptedServer>(
                                      silence.script, silence.greeting,
                                      scheme == "https" ? itself.wrap() : ScriptedServer::Wrap())});
            HttpRequest request = post(one.server->url("/", scheme));
            request.idleTimeout = idle;
            session.dataTask(std::move(request),
                             [&one, start = std::chrono::steady_clock::now()](const HttpOutcome& outcome) {
                                 one.outcome = text(outcome);
                                 one.elapsed = std::chrono::duration_cast<milliseconds>(
                                     std::chrono::steady_clock::now() - start);
                             });
        }
    }
    ASSERT_TRUE(session.finish(std::chrono::seconds(30)));
    for (const auto& [silence, server, outcome, elapsed] : exchanges) {
        EXPECT_TRUE(
            outcome.ends_with("timedOut: The connection to 127.0.0.1:" + std::to_string(server->port()) +
                              " timed out: nothing arrived for 1 second."))
            << silence.name << ": " << outcome;
        EXPECT_GE(elapsed, silence.lastByte + idle - rounding) << silence.name;
        EXPECT_LT(elapsed, silence.lastByte + 2 * idle) << silence.name;
    }
}

TEST(Connection, toleratesASlowAnswerThatKeepsMoving) {
    // Every pause is far below the longest silence, and their sum above it.
    std::vector<std::string> pieces{"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n"};
    pieces.insert(pieces.end(), 7, "X: x\r\n");
    for (const char* piece : {"\r\n", "1", "2", "3"})
        pieces.emplace_back(piece);
    ScriptedServer server(
        {{.pieces = pieces, .then = Then::keepOpen, .pause = std::chrono::milliseconds(60)}});
    CurlSession session;
    HttpRequest request = post(server.url("/"));
    request.idleTimeout = std::chrono::milliseconds(500);
    EXPECT_EQ(text(exchange(session, std::move(request))), "200 123");
}

TEST(Connection, thatCannotBeMadeIsExplained) {
    const RefusingPort refusing;
    const std::string noHost(64, 'x');  // longer than a label may be, so that no server is asked
    ScriptedServer dropping({}, Greeting::drop);
    const std::string dropped = "127.0.0.1:" + std::to_string(dropping.port());
    const std::vector<std::pair<std::string, std::string>> cases{
        {"http://" + refusing.host() + "/",
         "cannotConnect: Could not connect to " + refusing.host() + ": connection refused."},
        {"https://" + refusing.host() + "/",
         "cannotConnect: Could not connect to " + refusing.host() + ": connection refused."},
        {"http://" + noHost + "/", "cannotFindHost: Could not find the host " + noHost + "."},
        {"http://" + dropped + "/",
         "connectionLost: The connection to " + dropped + " was lost before the answer was complete."},
        {"ftp://127.0.0.1/", "badURL: The address \"ftp://127.0.0.1/\" is not an https URL."},
        {"127.0.0.1/v1", "badURL: The address \"127.0.0.1/v1\" is not an https URL."},
        {"", "badURL: The address \"\" is not an https URL."},
        {"https://me:secret@127.0.0.1/", "badURL: The address of 127.0.0.1 carries a user name or password."},
    };
    CurlSession session;
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(text(exchange(session, post(url))), expected) << url;
}

TEST(Connection, namesTheProxyAtFaultWithoutItsPassword) {
    const RefusingPort refusing;
    ScriptedServer proxy(
        {{.pieces = {"HTTP/1.1 407 No\r\nContent-Length: 0\r\n\r\n"}, .then = Then::close, .pause = {}}});
    const std::string answering = "127.0.0.1:" + std::to_string(proxy.port());
    const std::string noHost(64, 'x');
    struct Case {
        const char* variable;
        std::string value;
        const char* url;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"http_proxy", "http://me:secret@" + refusing.host(), "http://api.orbisto.example/",
         "cannotConnect: Could not connect to the proxy " + refusing.host() + ": connection refused."},
        {"all_proxy", "me:secret@" + noHost + ":3128", "https://api.orbisto.example/",
         "cannotFindHost: Could not find the proxy " + noHost + ":3128."},
        {"https_proxy", "http://" + answering, "https://api.orbisto.example/",
         "cannotConnect: The proxy " + answering +
             " answered HTTP 407 when asked to connect to api.orbisto.example."},
    };
    for (const auto& [variable, value, url, expected] : cases) {
        const ScopedVariable proxyVariable(variable, value);
        CurlSession session;
        HttpRequest request = post(url);
        request.headers = {{"X-ClientId", "id"}};
        EXPECT_EQ(text(exchange(session, std::move(request))), expected) << variable;
    }
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests().front().find("X-ClientId"), std::string::npos) << proxy.requests().front();
}

TEST(Connection, refusesAHeaderThatWouldBreakTheRequest) {
    ScriptedServer server({});
    CurlSession session;
    for (const HttpHeader& header :
         {HttpHeader{"A", "b\r\nC: d"}, HttpHeader{"A\n", "b"}, HttpHeader{"", "b"}}) {
        HttpRequest request = post(server.url("/"));
        request.headers = {header};
        EXPECT_EQ(
            exchange(session, std::move(request)).error.value_or(SessionError{}).description.substr(0, 15),
            "The request to ");
    }
    EXPECT_EQ(server.connections(), 0u);
}

}  // namespace
}  // namespace quorvel
