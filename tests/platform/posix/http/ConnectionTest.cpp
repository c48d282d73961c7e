#include <chrono>
#include <deque>
#include <memory>

#include "platform/posix/http/SessionFixture.h"

namespace quorvel {
namespace {

TEST(Connection, sendsTheseBytesAndNoOthers) {
    const std::string start = "POST /v1/a HTTP/1.1\r\nHost: HOST\r\nAccept-Encoding: gzip, deflate\r\n";
    const struct {
        const char* name;
        std::vector<HttpHeader> headers;
        std::string body, expected;
    } rows[] = {
        {"a JSON POST",
         {{"Content-Type", "application/json"}, {"X-ClientId", "id"}, {"User-Agent", "Quorvel/1"}},
         "{\"a\":1}",
         "Content-Type: application/json\r\nX-ClientId: id\r\nUser-Agent: Quorvel/1\r\n"
         "Content-Length: 7\r\n\r\n{\"a\":1}"},
        {"without a body, headers in any order",
         {{"User-Agent", "u"}, {"Accept", "a/b"}, {"B", ""}, {"A", "1"}},
         "",
         "User-Agent: u\r\nAccept: a/b\r\nB:\r\nA: 1\r\nContent-Length: 0\r\n\r\n"},
        {"a body too long for the first packet",
         {},
         std::string(200'000, 'x'),
         "Content-Length: 200000\r\n\r\n" + std::string(200'000, 'x')},
    };
    CurlSession session;
    for (const auto& [name, headers, body, expected] : rows) {
        ScriptedServer server({ScriptedServer::answer("{}")});
        HttpRequest request = post(server.url("/v1/a"), body);
        request.headers = headers;
        EXPECT_EQ(exchange(session, std::move(request)), "200 {}") << name;
        EXPECT_EQ(server.requests(), std::vector{withHost(start, server.host()) + expected}) << name;
    }
}

TEST(Connection, carriesOneRequestAndIsNeverMadeAgainForIt) {
    for (const auto then : {Then::keepOpen, Then::close, Then::reset}) {
        Reply second{.pieces = {}, .then = then};
        if (then == Then::keepOpen) second = ScriptedServer::answer("2");
        ScriptedServer server({ScriptedServer::answer("1"), second, ScriptedServer::answer("3")});
        CurlSession session;
        EXPECT_EQ(exchange(session, post(server.url("/"))), "200 1");
        EXPECT_TRUE(exchange(session, post(server.url("/")))
                        .starts_with(then == Then::keepOpen ? "200 2" : "connectionLost: "));
        EXPECT_TRUE(server.waitForEnded(2)) << "no connection outlives its request";
        EXPECT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(server.connections(), 2u);
    }
}

TEST(Connection, timesOutOneIdleTimeAfterTheLastByteWhereverTheServerFallsSilent) {
    using std::chrono::milliseconds;
    constexpr milliseconds idle{1000};
    constexpr milliseconds rounding{2};  // libcurl bounds the connect phase in whole milliseconds
    constexpr milliseconds late{700};
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n";
    const std::string timedOut = "timedOut: The connection to HOST timed out: nothing arrived for 1 second.";
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        Then then = Then::stall;
        milliseconds pause{0}, lastByte{0};
        Greeting greeting = Greeting::serve;
        std::string body = {};
    } rows[] = {
        {.name = "before anything", .pieces = {}, .greeting = Greeting::stall},
        {.name = "before the answer", .pieces = {}},
        {.name = "in the status line", .pieces = {"HTTP/1."}},
        {.name = "in the head", .pieces = {"HTTP/1.1 200 OK\r\nA: b"}},
        {.name = "in the body", .pieces = {head + "abc"}},
        {.name = "late in the body", .pieces = {head + "abc", "def"}, .pause = late, .lastByte = late},
        {.name = "slow but never silent",
         .pieces = {head + "a", "b", "c", "d", "e", "f", "g", "h", "i"},
         .then = Then::keepOpen,
         .pause = milliseconds(150),
         .lastByte = milliseconds(1200),
         .body = "abcdefghi"},
    };
    struct Exchange {
        std::unique_ptr<ScriptedServer> server;
        std::string outcome = {};
        milliseconds elapsed{0};
    };
    CurlSession session({.moreAuthorities = ScriptedServer::certificateFile("itself")});
    std::deque<Exchange> exchanges;
    for (const std::string certificate : {"", "itself"}) {
        for (const auto& row : rows) {
            auto& one = exchanges.emplace_back(std::make_unique<ScriptedServer>(
                std::vector<Reply>{{row.pieces, row.then, row.pause}},
                ScriptedServer::Options{.greeting = row.greeting, .certificate = certificate}));
            HttpRequest request = post(one.server->url("/"));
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
    for (std::size_t index = 0; index < exchanges.size(); ++index) {
        const auto& row = rows[index % std::size(rows)];
        const auto& [server, outcome, elapsed] = exchanges[index];
        const auto end = row.lastByte + (row.body.empty() ? idle : milliseconds(0));
        EXPECT_TRUE(outcome.ends_with(row.body.empty() ? withHost(timedOut, server->host()) : row.body))
            << row.name << ": " << outcome;
        EXPECT_GE(elapsed, end - rounding) << row.name;
        EXPECT_LT(elapsed, end + idle) << row.name;
    }
}

TEST(Connection, thatCannotBeMadeIsExplained) {
    const std::string noHost(64, 'x');  // longer than a label may be, so that no server is asked
    ScriptedServer dropping({}, {.greeting = Greeting::drop});
    const std::pair<std::string, std::string> rows[] = {
        {"http://127.0.0.1:1/", "cannotConnect: Could not connect to 127.0.0.1:1: connection refused."},
        {"http://" + noHost + "/", "cannotFindHost: Could not find the host " + noHost + "."},
        {dropping.url("/"), "connectionLost: The connection to " + dropping.host() +
                                " was lost before the answer was complete."},
        {"ftp://127.0.0.1/", "badURL: The address \"ftp://127.0.0.1/\" is not an https URL."},
        {"", "badURL: The address \"\" is not an https URL."},
        {"https://me:secret@127.0.0.1/", "badURL: The address of 127.0.0.1 carries a user name or password."},
    };
    CurlSession session;
    for (const auto& [url, expected] : rows)
        EXPECT_EQ(exchange(session, post(url)), expected) << url;
}

TEST(Connection, namesTheProxyAtFaultWithoutItsPassword) {
    ScriptedServer proxy({{.pieces = {"HTTP/1.1 407 No\r\nContent-Length: 0\r\n\r\n"}, .then = Then::close}});
    const std::string noHost(64, 'x');
    const struct {
        const char* variable;
        std::string value;
        const char* url;
        std::string expected;
    } rows[] = {
        {"http_proxy", "http://me:secret@127.0.0.1:1", "http://api.orbisto.example/",
         "cannotConnect: Could not connect to the proxy 127.0.0.1:1: connection refused."},
        {"all_proxy", "me:secret@" + noHost + ":3128", "https://api.orbisto.example/",
         "cannotFindHost: Could not find the proxy " + noHost + ":3128."},
        {"https_proxy", "http://" + proxy.host(), "https://api.orbisto.example/",
         "cannotConnect: The proxy " + proxy.host() +
             " answered HTTP 407 when asked to connect to api.orbisto.example."},
    };
    for (const auto& [variable, value, url, expected] : rows) {
        const ScopedVariable proxyVariable(variable, value);
        CurlSession session;
        HttpRequest request = post(url);
        request.headers = {{"X-ClientId", "id"}};
        EXPECT_EQ(exchange(session, std::move(request)), expected) << variable;
    }
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_FALSE(proxy.requests().front().contains("X-ClientId")) << proxy.requests().front();
}

TEST(Connection, refusesAHeaderThatWouldBreakTheRequest) {
    ScriptedServer server({});
    CurlSession session;
    for (const HttpHeader& header :
         {HttpHeader{"A", "b\r\nC: d"}, HttpHeader{"A\n", "b"}, HttpHeader{"", "b"}}) {
        HttpRequest request = post(server.url("/"));
        request.headers = {header};
        EXPECT_TRUE(exchange(session, std::move(request)).contains(": The request to "));
    }
    EXPECT_EQ(server.connections(), 0u);
}

}  // namespace
}  // namespace quorvel
