#include "app/ApplicationName.h"
#include "app/ErrorText.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace wtarvel;

TEST(ApplicationName, FromProgramPath) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"wTarvel.exe", "wtarvel"},
        {"ABC.Def.exe", "Abc"},
        {"C:\\Program Files\\Tez\\wTarvel.exe", "wtarvel"},
        {"/usr/local/bin/wTarvel", "wtarvel"},
        {"/opt/x.y/wTarvel", "wtarvel"},
        {"a", "a"},
        {"Ab", "Ab"},
        {"ÉCOLE.exe", "École"},
        {".hidden", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applicationNameFromPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.name))
            << c.path;
}

TEST(ErrorText, ClosingPeriodRule) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Companie inexistenta", "Companie inexistenta."},
        {"Nu aveti inregistrari, apasati butonul \"Cauta\"",
         "Nu aveti inregistrari, apasati butonul \"Cauta\""},
        {"Gata.", "Gata."},
        {"cod 7", "cod 7."},
        {"ends in slash/", "ends in slash/."},
        {"ends in comma,", "ends in comma,"},
        {"ends in dash -", "ends in dash -"},
        {"line\n", "line\n"},
        {"", ""},
        {"ţară", "ţară."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withClosingPeriod(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown))
            << c.message;
}

TEST(ErrorText, InnermostNonEmptyMessageOfNestedErrors) {
    auto nested = [](const char* outer, const char* inner) {
        try {
            try {
                throw std::runtime_error(inner);
            } catch (...) {
                std::throw_with_nested(std::runtime_error(outer));
            }
        } catch (...) {
            return std::current_exception();
        }
    };
    EXPECT_EQ(errorBoxText(nested("outer", "Companie inexistenta")), "Companie inexistenta.");
    EXPECT_EQ(errorBoxText(nested("outer", "")), "outer.");
    EXPECT_EQ(errorBoxText(std::make_exception_ptr(std::runtime_error("plain"))), "plain.");
}
