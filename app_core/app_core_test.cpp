#include "app_core/ApplicationName.h"
#include "app_core/ErrorText.h"

#include <gtest/gtest.h>
#include <new>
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

// The library's own text for memory running out ("std::bad_alloc") says
// nothing to an operator: the error box says it in words, also when the
// failure is wrapped in another error.
TEST(ErrorText, MemoryRunningOutIsSaidInWords) {
    const auto wrapped = [](const std::exception_ptr& inner) {
        try {
            try {
                std::rethrow_exception(inner);
            } catch (...) {
                std::throw_with_nested(std::runtime_error("Export failed"));
            }
        } catch (...) {
            return std::current_exception();
        }
    };
    const std::exception_ptr cases[] = {
        std::make_exception_ptr(std::bad_alloc()),
        std::make_exception_ptr(std::bad_array_new_length()),
        wrapped(std::make_exception_ptr(std::bad_alloc())),
    };
    for (const std::exception_ptr& error : cases)
        EXPECT_EQ(errorBoxText(error), "Not enough memory.");
    EXPECT_EQ(errorBoxText(wrapped(std::make_exception_ptr(std::runtime_error("")))),
              "Export failed.");
}
