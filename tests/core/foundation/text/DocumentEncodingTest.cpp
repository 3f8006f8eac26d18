/*
 * Tests how a book's text finds its character set and becomes UTF-8. The set may come from an XML
 * head, from an HTML meta or from the language; an empty answer means that nothing needs
 * converting or that no usable set was named. The last tests cover the count that tells UTF-8 from
 * other bytes, and the conversion, which leaves text alone when that count favours UTF-8.
 */
#include "core/foundation/text/DocumentEncoding.h"

#include <gtest/gtest.h>

#include <string>

TEST(DocumentEncoding, XmlHeadNamesTheSetOnlyWhenTheTokenizerLacksIt)
{
    // A plain literal ends at its first NUL when it becomes a std::string, so the two cases with a
    // byte order mark pass just the mark, plus "<" in the first. The cases without a mark need
    // their NULs to show the byte order, and therefore give a length.
    const struct {
        std::string head;
        const char* charset;
    } cases[] = {
        {"\xFF\xFE<\0?\0", "UTF-16LE"},
        {std::string("<\0?\0x\0", 6), "UTF-16LE"},
        {"\xFE\xFF\0<", "UTF-16BE"},
        {std::string("\0<\0?", 4), "UTF-16BE"},
        {"<?xml version=\"1.0\" encoding=\"GB2312\"?><p/>", "GB18030"},
        {"\xEF\xBB\xBF<?xml version='1.0' encoding = 'shift_jis' ?><p/>", "CP932"},
        {"<?xml version=\"1.0\" encoding=\"koi8-r\"?>", "KOI8-R"},
        {"<?xml version=\"1.0\" encoding=\"euc-kr\"?>", "UHC"},
        // Read by the tokenizer itself, or nothing named.
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><p/>", ""},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><p/>", ""},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><p/>", ""},
        {"<?xml version=\"1.0\"?><p encoding=\"gbk\"/>", ""},
        // A declaration in single bytes belies a 16-bit set it names.
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><p/>", ""},
        {"<html><meta charset=\"gbk\"/>", ""},
        {"", ""},
        // A name that is no set's never reaches the converter.
        {"<?xml version=\"1.0\" encoding=\"../../etc/x\"?>", ""},
        {"<?xml version=\"1.0\" encoding=\"GBK//IGNORE\"?>", ""},
        {"<?xml version=\"1.0\" encoding=\"" + std::string(41, 'a') + "\"?>", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DocumentEncoding::ofXml(c.head.data(), c.head.size()), c.charset) << c.head;
    }
}

TEST(DocumentEncoding, HtmlNamesItsSetInAMetaOfItsFirstKilobyte)
{
    // With "<html>" before them the spaces put the meta at byte 1106, past the first 1024. The
    // other empty answers come from UTF-8, from "charset=" outside a meta, and from a 16-bit set
    // that a page readable as single bytes cannot be in.
    const std::string far(1100, ' ');
    const struct {
        std::string document;
        const char* charset;
    } cases[] = {
        {"<html><head><meta charset=\"gb2312\"><title>t</title>", "GB18030"},
        {"<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Big5\"></HEAD>", "BIG5"},
        {"<head><meta name=\"x\" content=\"y\"/><meta charset=utf-8></head>", ""},
        {"<head><title>charset=gbk</title></head>", ""},
        {"<head><meta charset=\"utf-16\"></head>", ""},
        {"<html>" + far + "<meta charset=\"gbk\">", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DocumentEncoding::ofHtml(c.document), c.charset) << c.document;
    }
}

// Script and region matter for Chinese, where Hant and TW select the traditional set, and "_"
// separates as well as "-". A language without a set of its own, or none at all, falls back to
// CP1252.
TEST(DocumentEncoding, LanguageGivesTheSetItsOlderToolsWrote)
{
    EXPECT_EQ(DocumentEncoding::ofLanguage("zh-CN"), "GB18030");
    EXPECT_EQ(DocumentEncoding::ofLanguage("zh"), "GB18030");
    EXPECT_EQ(DocumentEncoding::ofLanguage("zh-Hant"), "BIG5-HKSCS");
    EXPECT_EQ(DocumentEncoding::ofLanguage("zh_TW"), "BIG5-HKSCS");
    EXPECT_EQ(DocumentEncoding::ofLanguage("ja"), "CP932");
    EXPECT_EQ(DocumentEncoding::ofLanguage("ru-RU"), "CP1251");
    EXPECT_EQ(DocumentEncoding::ofLanguage("en"), "CP1252");
    EXPECT_EQ(DocumentEncoding::ofLanguage(""), "CP1252");
}

TEST(DocumentEncoding, TextWithMoreUtf8CharactersThanStrayBytesIsMostlyUtf8)
{
    // Two quotation marks outweigh the one stray E9.
    EXPECT_TRUE(DocumentEncoding::mostlyUtf8("\xE2\x80\x9Cq\xE2\x80\x9D caf\xE9"));
    EXPECT_TRUE(DocumentEncoding::mostlyUtf8("\xE4\xB8\xAD"));
    // GB bytes can form UTF-8 by chance: D2 BB is a valid pair here, but the other eight high
    // bytes are stray, so one stands against eight.
    EXPECT_FALSE(DocumentEncoding::mostlyUtf8("\xD6\xD0\xCE\xC4 \xB5\xDA\xD2\xBB\xD5\xC2"));
    EXPECT_FALSE(DocumentEncoding::mostlyUtf8("caf\xE9"));
    // ASCII counts for neither side, and none against none is not more.
    EXPECT_FALSE(DocumentEncoding::mostlyUtf8("plain"));
}

TEST(DocumentEncoding, ConvertsToUtf8WithoutAMarkAndReplacesWhatTheSetLacks)
{
    // Shared by all the calls below, which shows that each conversion replaces the earlier content
    // rather than adding to it.
    std::string text;
    ASSERT_TRUE(DocumentEncoding::toUtf8("GB18030", "\xD6\xD0\xCE\xC4", text));
    EXPECT_EQ(text, "\xE4\xB8\xAD\xE6\x96\x87");
    ASSERT_TRUE(DocumentEncoding::toUtf8("UTF-16LE", std::string("\xFF\xFE<\0\x2D\x4E", 6), text));
    EXPECT_EQ(text, "<\xE4\xB8\xAD");
    // An odd byte at the end of UTF-16, and bytes no GBK sequence begins with.
    ASSERT_TRUE(DocumentEncoding::toUtf8("UTF-16BE", std::string("\0a\0", 3), text));
    EXPECT_EQ(text, "a\xEF\xBF\xBD");
    ASSERT_TRUE(DocumentEncoding::toUtf8("GB18030", "a\xFF\x80" "b", text));
    // Each bad byte gets its own U+FFFD, and reading resumes at the "b".
    EXPECT_EQ(text, "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
    // UTF-8 bytes are kept whatever set they are said to be in, with a stray
    // byte too.
    ASSERT_TRUE(DocumentEncoding::toUtf8("CP932", "\xEF\xBB\xBF\xE4\xB8\xAD", text));
    EXPECT_EQ(text, "\xE4\xB8\xAD");
    ASSERT_TRUE(DocumentEncoding::toUtf8("GB18030", "\xE4\xB8\xAD\xE6\x96\x87\xFF", text));
    // Two characters against one stray byte keep the text as it is; the FF is neither replaced nor
    // dropped.
    EXPECT_EQ(text, "\xE4\xB8\xAD\xE6\x96\x87\xFF");
    // D6 D0 is not UTF-8, so the text cannot simply be kept and the unknown set has to fail. The
    // output is emptied, not left with the previous text.
    EXPECT_FALSE(DocumentEncoding::toUtf8("X-NO-SUCH-SET", "\xD6\xD0", text));
    EXPECT_EQ(text, "");
}
