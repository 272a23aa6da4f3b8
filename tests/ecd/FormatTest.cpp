// The field formats of the ECD file, its encoding, and the SHA-1 of I012.
#include "sped/Format.h"
#include "ecd/HashSHA1.h"

#include <gtest/gtest.h>

using namespace ecd;
using namespace sped;

TEST(EcdFormat, NumbersInTheBooksFormat)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-1.0, "-1"},
        {1234.5, "1234,5"},
        {0.1 + 0.2, "0,3"},              // binary noise below the 15th digit disappears
        {1e15, "1000000000000000"},       // never an exponent
        {123456789012345678.0, "123456789012346000"},
        {0.000001, "0,000001"},
        {1.0 / 3.0, "0,333333333333333"},
        {-2.005, "-2,005"},
        {99999999999.99, "99999999999,99"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
}

TEST(EcdFormat, CentsAndDates)
{
    EXPECT_EQ(formatCents(0), "0");
    EXPECT_EQ(formatCents(50050), "500,5");
    EXPECT_EQ(formatCents(12345), "123,45");
    EXPECT_EQ(formatCents(-5), "-0,05");
    EXPECT_EQ(formatCents(100000), "1000");
    EXPECT_EQ(toCents(0.1 + 0.2), 30);
    EXPECT_EQ(toCents(-1.005 * 1000), -100500);
    EXPECT_EQ(formatDate(QDate(2014, 3, 5)), "05032014");
    EXPECT_EQ(formatDate(QDate()), "");
    EXPECT_EQ(indicator(-1), "C");
    EXPECT_EQ(indicator(0), "D");
}

TEST(EcdFormat, FieldTextNeverSplitsTheRecord)
{
    EXPECT_EQ(fieldText("A|B"), "A B");
    EXPECT_EQ(encodeLatin1("A|B", TextKind::Field), QByteArray("A B"));
    EXPECT_EQ(encodeLatin1("linha1\r\nlinha2", TextKind::Field), QByteArray("linha1  linha2"));
    EXPECT_EQ(encodeLatin1("a|b\r\nc", TextKind::Document), QByteArray("a b\r\nc"));
}

TEST(EcdFormat, EncodingIsLatin1SharedWithWindows1252)
{
    EXPECT_EQ(encodeLatin1(QString::fromUtf8("Ação é º")), QByteArray("A\xE7\xE3o \xE9 \xBA"));
    // The euro sign is Windows-1252 but not ISO-8859-1; C1 controls are neither in common.
    EXPECT_EQ(encodeLatin1(QString::fromUtf8("€")), QByteArray("?"));
    EXPECT_EQ(encodeLatin1(QString(QChar(0x85))), QByteArray("?"));
    // A character outside the Basic Multilingual Plane is one character, one "?".
    EXPECT_EQ(encodeLatin1(QString::fromUtf8("a😀b")), QByteArray("a?b"));
}

TEST(EcdFormat, HashSha1OfTheUtf16Text)
{
    // Digests of the UTF-16LE bytes, computed independently.
    EXPECT_EQ(HashSHA1(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(HashSHA1("abc"), "9f04f41a848514162050e3d68c1a7abb441dc2b5");
    EXPECT_EQ(HashSHA1(QString::fromUtf8("José")), "833435ad2dafdfd53ea424b190061413c6070cf0");
}
