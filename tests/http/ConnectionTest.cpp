#include <optional>

#include "http/SessionFixture.h"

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
    const std::vector<Case> cases{
        {"a JSON POST",
         {{"Content-Type", "application/json"},
          {"X-ClientId", "id"},
          {"User-Agent", "Quorvel/1 (macOS 14.2.1)"}},
         "{\"a\":1}",
         line + "Content-Type: application/json\r\nX-ClientId: id\r\nUser-Agent: Quorvel/1 (macOS 14.2.1)\r\n"
                "Accept-Encoding: gzip, deflate\r\nContent-Length: 7\r\n\r\n{\"a\":1}"},
        {"a POST without body",
         {{"X-ClientId", "id"}, {"User-Agent", "u"}},
         "",
         line + "X-ClientId: id\r\nUser-Agent: u\r\nAccept-Encoding: gzip, deflate\r\nContent-Length: "
                "0\r\n\r\n"},
        {"any order",
         {{"User-Agent", "u"}, {"Accept", "a/b"}, {"B", ""}, {"A", "1"}},
         "",
         line + "User-Agent: u\r\nAccept: a/b\r\nB:\r\nA: 1\r\nAccept-Encoding: gzip, "
                "deflate\r\nContent-Length: 0\r\n\r\n"},
        {"a body too long for the first packet",
         {},
         std::string(200'000, 'x'),
         line + "Accept-Encoding: gzip, deflate\r\nContent-Length: 200000\r\n\r\n" +
             std::string(200'000, 'x')},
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

/// Two requests in a row; the second finds that the server has thought better of the connection.
struct ReuseCase {
    const char* name;
    Resend resend;
    Reply second;
    std::string outcome;
    std::size_t requests;
    /// Missing where the last connection carried no request: the server may not have accepted it yet.
    std::optional<std::size_t> connections;
};

TEST(Connection, carriesARequestTwiceOnlyWhenAllowedAndNoByteOfAnAnswerCame) {
    const Reply dies{.pieces = {}, .then = Then::close, .pause = {}};
    const Reply resets{.pieces = {}, .then = Then::reset, .pause = {}};
    const Reply begins{.pieces = {"H"}, .then = Then::close, .pause = {}};
    const Reply beginsAndResets{.pieces = {"HTTP/1.1 200 O"}, .then = Then::reset, .pause = {}};
    const Reply lively = ScriptedServer::answer("2");
    const std::vector<ReuseCase> cases{
        {"reused when it lives", Resend::onDeadConnection, lively, "200 2", 2, 1},
        {"fresh when nothing may be repeated", Resend::never, lively, "200 2", 2, 2},
        {"sent again after an end", Resend::onDeadConnection, dies, "200 3", 3, 2},
        {"sent again after a reset", Resend::onDeadConnection, resets, "200 3", 3, 2},
        {"not after the first byte", Resend::onDeadConnection, begins, "connectionLost", 2, {}},
        {"not after half a status line", Resend::onDeadConnection, beginsAndResets, "connectionLost", 2, {}},
        {"never, after an end", Resend::never, dies, "connectionLost", 2, 2},
        {"never, after a reset", Resend::never, resets, "connectionLost", 2, 2},
    };
    for (const int family : {AF_INET, AF_INET6}) {
        for (const auto& row : cases) {
            ScriptedServer server({ScriptedServer::answer("1"), row.second, ScriptedServer::answer("3")},
                                  Greeting::serve, {}, family);
            CurlSession session;
            ASSERT_EQ(text(exchange(session, post(server.url("/")))), "200 1") << row.name;
            const std::string outcome = text(exchange(session, post(server.url("/"), "{}", row.resend)));
            EXPECT_EQ(outcome.substr(0, outcome.find(':')), row.outcome) << row.name;
            EXPECT_EQ(server.requests().size(), row.requests) << row.name;
            if (row.connections) {
                EXPECT_EQ(server.connections(), *row.connections) << row.name;
            }
        }
    }
}

TEST(Connection, isClosedWhenNothingWasSentForAWhile) {
    ScriptedServer server({ScriptedServer::answer("1"), ScriptedServer::answer("2")});
    CurlSession session({.moreAuthorities = {}, .keepAlive = std::chrono::milliseconds(20)});
    EXPECT_EQ(text(exchange(session, post(server.url("/")))), "200 1");
    EXPECT_TRUE(server.waitForEnded(1));
    EXPECT_EQ(text(exchange(session, post(server.url("/")))), "200 2");
}

struct SilenceCase {
    const char* name;
    std::vector<Reply> script;
    Greeting greeting;
    const char* scheme;
};

TEST(Connection, timesOutWhereverTheServerFallsSilent) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n";
    const std::vector<SilenceCase> cases{
        {"before the handshake", {}, Greeting::stall, "https"},
        {"before the answer", {{.pieces = {}, .then = Then::stall, .pause = {}}}, Greeting::serve, "http"},
        {"in the status line",
         {{.pieces = {"HTTP/1."}, .then = Then::stall, .pause = {}}},
         Greeting::serve,
         "http"},
        {"in the head",
         {{.pieces = {"HTTP/1.1 200 OK\r\nA: b"}, .then = Then::stall, .pause = {}}},
         Greeting::serve,
         "http"},
        {"in the body",
         {{.pieces = {head + "abc"}, .then = Then::stall, .pause = {}}},
         Greeting::serve,
         "http"},
    };
    CurlSession session;
    for (const auto& [name, script, greeting, scheme] : cases) {
        ScriptedServer server(script, greeting);
        HttpRequest request = post(server.url("/", scheme));
        request.idleTimeout = shortIdle;
        const auto outcome = exchange(session, std::move(request));
        ASSERT_TRUE(outcome.error) << name;
        EXPECT_EQ(outcome.error->code, Code::timedOut) << name;
        EXPECT_EQ(outcome.error->description, "The connection to 127.0.0.1:" + std::to_string(server.port()) +
                                                  " timed out: nothing arrived for 0.3 seconds.")
            << name;
    }
}

TEST(Connection, toleratesASlowAnswerThatKeepsMoving) {
    // Every pause is far below the longest silence, the sum of those inside one header line above it.
    std::vector<std::string> pieces{"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nX: "};
    pieces.insert(pieces.end(), 10, "x");
    for (const char* piece : {"\r\n\r\n", "1", "2", "3"})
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
