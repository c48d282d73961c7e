#include <chrono>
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
    for (const auto then : {Then::keepOpen, Then::close}) {
        Reply second{.pieces = {}, .then = then};
        if (then == Then::keepOpen) second = ScriptedServer::answer("2");
        ScriptedServer server({ScriptedServer::answer("1"), second, ScriptedServer::answer("3")});
        CurlSession session;
        EXPECT_EQ(exchange(session, post(server.url("/"))), "200 1");
        EXPECT_TRUE(exchange(session, post(server.url("/")))
                        .starts_with(then == Then::keepOpen ? "200 2" : "connectionLost: "));
        EXPECT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(server.connections(), 2u);
    }
}

TEST(Connection, timesOutOneIdleTimeAfterTheLastByteWhereverTheServerFallsSilent) {
    using std::chrono::milliseconds;
    constexpr milliseconds idle{1000}, late{700};
    constexpr milliseconds rounding{2};  // libcurl bounds the connect phase in whole milliseconds
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n", body = "abcdefghi";
    const std::string timedOut = "timedOut: The connection to HOST timed out: nothing arrived for 1 second.";
    struct Row {
        const char* name;
        Reply reply;
        milliseconds lastByte{0};
        bool fallsSilent = true;
        ScriptedServer::Options options = {};
        std::unique_ptr<ScriptedServer> server = {};
        std::string outcome = {};
        milliseconds elapsed{0};
    };
    Row rows[] = {
        {.name = "before the handshake", .reply = {}, .options = {.certificate = "itself", .isSilent = true}},
        {.name = "before the answer", .reply = {.pieces = {}, .then = Then::stall}},
        {.name = "late in the body",
         .reply = {.pieces = {head + "abc", "def"}, .then = Then::stall, .pause = late},
         .lastByte = late},
        {.name = "late over TLS",
         .reply = {.pieces = {head + "abc", "def"}, .then = Then::stall, .pause = late},
         .lastByte = late,
         .options = {.certificate = "itself"}},
        {.name = "slow but never silent",
         .reply = {.pieces = {head + "a", "b", "c", "d", "e", "f", "g", "h", "i"}, .pause = idle / 6},
         .lastByte = idle / 6 * 8,
         .fallsSilent = false},
    };
    CurlSession session({.moreAuthorities = ScriptedServer::certificateFile("itself")});
    for (auto& row : rows) {
        row.server = std::make_unique<ScriptedServer>(std::vector{row.reply}, row.options);
        HttpRequest request = post(row.server->url("/"));
        request.idleTimeout = idle;
        session.dataTask(
            std::move(request), [&row, start = std::chrono::steady_clock::now()](const HttpOutcome& outcome) {
                row.outcome = text(outcome);
                row.elapsed =
                    std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
            });
    }
    ASSERT_TRUE(session.finish(std::chrono::seconds(30)));
    for (const auto& row : rows) {
        const auto end = row.lastByte + (row.fallsSilent ? idle : milliseconds(0));
        EXPECT_TRUE(row.outcome.ends_with(row.fallsSilent ? withHost(timedOut, row.server->host()) : body))
            << row.name << ": " << row.outcome;
        EXPECT_GE(row.elapsed, end - rounding) << row.name;
        EXPECT_LT(row.elapsed, end + idle) << row.name;
    }
}

TEST(Connection, thatCannotBeMadeIsExplained) {
    ScriptedServer proxy({{.pieces = {"HTTP/1.1 407 No\r\nContent-Length: 0\r\n\r\n"}, .then = Then::close}});
    const std::string noHost(64, 'x');  // longer than a label may be, so that no server is asked
    const std::string beyond = "https://api.orbisto.example/";
    const struct {
        std::optional<std::string> proxy;
        std::string url, expected;
    } rows[] = {
        {{}, "http://127.0.0.1:1/", "cannotConnect: Could not connect to 127.0.0.1:1: connection refused."},
        {{}, "http://" + noHost + "/", "cannotFindHost: Could not find the host " + noHost + "."},
        {"http://me:secret@127.0.0.1:1", beyond,
         "cannotConnect: Could not connect to the proxy 127.0.0.1:1: connection refused."},
        {"me:secret@" + noHost + ":3128", beyond,
         "cannotFindHost: Could not find the proxy " + noHost + ":3128."},
        {"http://" + proxy.host(), beyond,
         "cannotConnect: The proxy " + proxy.host() +
             " answered HTTP 407 when asked to connect to api.orbisto.example."},
    };
    for (const auto& [proxyAddress, url, expected] : rows) {
        const ScopedVariable variable("https_proxy", proxyAddress);
        CurlSession session;
        HttpRequest request = post(url);
        request.headers = {{"X-ClientId", "id"}};
        EXPECT_EQ(exchange(session, std::move(request)), expected);
    }
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_FALSE(proxy.requests().front().contains("X-ClientId")) << proxy.requests().front();
}

}  // namespace
}  // namespace quorvel
