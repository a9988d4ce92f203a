#include "fw/LogAddress.h"

#include <gtest/gtest.h>

TEST(LogAddressTest, KeepsSchemeHostPortAndPathOnly)
{
    EXPECT_EQ(AddressForLog("http://127.0.0.1:8080/feeds/news-1.xml"), "http://127.0.0.1:8080/feeds/news-1.xml");
    EXPECT_EQ(AddressForLog("https://news.example/report?feed=http%3A%2F%2Fa&link=http%3A%2F%2Fb#top"),
              "https://news.example/report");
    EXPECT_EQ(AddressForLog("https://user:secret@news.example/feed.xml?token=abc"), "https://news.example/feed.xml");
    EXPECT_EQ(AddressForLog("http://news.example?x=1"), "http://news.example");
    EXPECT_EQ(AddressForLog("http://a@b@news.example/p"), "http://news.example/p");
    EXPECT_EQ(HostForLog("https://user:secret@news.example:8443/item/42?ref=mail"), "https://news.example:8443");
    EXPECT_EQ(HostForLog("http://news.example"), "http://news.example");
}

TEST(LogAddressTest, TextThatIsNoAddressIsNotCopied)
{
    for (const char* text : {"", "news.example/feed.xml", "://news.example/", "http://", "http:///path",
                             "1http://news.example/", "private text with a : colon", "ht tp://news.example/"})
        EXPECT_EQ(AddressForLog(text), "(no address)") << text;
    EXPECT_EQ(HostForLog("http://user@/p"), "(no address)");
}

TEST(LogAddressTest, ControlCharactersCannotStartANewLine)
{
    EXPECT_EQ(AddressForLog("http://news.example/a\r\nforged line"), "http://news.example/a??forged?line");
    EXPECT_EQ(HostForLog(std::string("http://news.exa\0mple/", 21)), "http://news.exa?mple");
}
