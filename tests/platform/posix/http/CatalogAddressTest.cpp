#include <gtest/gtest.h>

#include "platform/ProgramInfo.h"
#include "platform/posix/http/CatalogAddress.h"
#include "support/ScopedVariable.h"

namespace quorvel {
namespace {

TEST(CatalogAddress, knowsWhichAddressesLeadToThisMachine) {
    const std::pair<const char*, bool> rows[] = {
        {"https://127.255.0.9/v1", true}, {"http://LOCALHOST:1/v1", true},
        {"http://[::1]:8080/v1", true},   {"http://128.0.0.1/v1", false},
        {"http://[::2]:8080/v1", false},  {"https://localhost.catalog.example/v1", false},
    };
    for (const auto& [url, expected] : rows)
        EXPECT_EQ(isOnThisMachine(url), expected) << url;
}

TEST(CatalogAddress, isTheOptionsElseTheEnvironmentsElseTheBuildsOwn) {
    const std::string noAddress = " is no https or http address.";
    const std::string credentials = ": an address with a user name or a password is not asked.";
    const std::optional<std::string> none;
    const struct {
        std::optional<std::string> option, variable;
        std::string expected;
    } rows[] = {
        {none, none, std::string(catalogURL)},
        {none, "", std::string(catalogURL)},
        {none, "http://a/v1", "http://a/v1"},
        {"https://b/v1", "http://a/v1", "https://b/v1"},
        {none, "nonsense:", "QUORVEL_CATALOG_URL: nonsense:" + noAddress},
        {"http://a:0/v1", none, "--catalog: http://a:0/v1" + noAddress},
        {"https://me:secret@catalog.example/v1", none, "--catalog" + credentials},
    };
    for (const auto& [option, variable, expected] : rows) {
        const ScopedVariable environment("QUORVEL_CATALOG_URL", variable);
        const auto address = catalogAddress(option);
        EXPECT_EQ(address ? *address : address.error(), expected);
    }
}

}  // namespace
}  // namespace quorvel
