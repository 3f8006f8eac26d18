/*
 * Checks how tag names in a package document are matched against the namespaces bound around them.
 * A recording subclass runs four tests on each start tag from within the parser callback and
 * appends a word for each one that accepts it. Comparing the full list therefore shows the misses
 * as well as the hits.
 */
#include "core/parse/meta/OPFReader.h"

#include "core/foundation/io/StringInputStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records, for every start tag, which package tests accept it.
class RecordingReader : public OPFReader {
public:
    void startElementHandler(const char* tag, const char**) override
    {
        std::string seen = tag;
        if (testOPFTag("item", tag)) {
            seen += " opf-item";
        }
        if (testDCTag("title", tag)) {
            seen += " dc-title";
        }
        if (isMetadataTag(tag)) {
            seen += " metadata";
        }
        if (isNSName(tag, "item", "http://www.idpf.org/2007/opf")) {
            seen += " ns-item";
        }
        tags.push_back(seen);
    }

    std::vector<std::string> read(const std::string& xml)
    {
        // Cleared first, so a reader can be used for more than one document.
        tags.clear();
        StringInputStream stream(xml.data(), xml.size());
        readDocument(&stream);
        return tags;
    }

    std::vector<std::string> tags;
};

TEST(OPFReaderTest, TestsTagsAgainstTheNamespacesInForce)
{
    RecordingReader reader;
    // The unprefixed item passes testOPFTag through the default namespace but not isNSName, which
    // accepts only o:item here. The names x:item (another namespace), o:items (a longer name) and
    // oo:item (an unbound prefix) must match nothing.
    EXPECT_EQ(reader.read("<package xmlns=\"http://www.idpf.org/2007/opf\" xmlns:o=\"http://www.idpf.org/2007/opf\" "
                          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:old=\"http://purl.org/metadata/dublin_core\">"
                          "<metadata/><o:metadata/><dc-metadata/><item/><o:item/><x:item xmlns:x=\"urn:other\"/>"
                          "<dc:title/><old:title/><title/><o:title/><o:items/><oo:item/></package>"),
              (std::vector<std::string>{"package", "metadata metadata", "o:metadata metadata",
                                        "dc-metadata metadata", "item opf-item", "o:item opf-item ns-item", "x:item",
                                        "dc:title dc-title", "old:title dc-title", "title", "o:title", "o:items",
                                        "oo:item"}));
}

TEST(OPFReaderTest, AnUnboundDefaultNamespaceOnlyMatchesExactNames)
{
    RecordingReader reader;
    // Without any binding, item and dc-metadata still pass on their bare names, while a plain
    // metadata tag does not.
    EXPECT_EQ(reader.read("<package><metadata/><item/><dc-metadata/></package>"),
              (std::vector<std::string>{"package", "metadata", "item opf-item", "dc-metadata metadata"}));
}

} // namespace
