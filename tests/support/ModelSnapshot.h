#pragma once

#include <string>
#include <vector>

class FakeClientService;
struct Book;

// What a host can see of a parsed book, one fact per line: page starts and
// counts, page numbers, both anchor maps (and which handles they share),
// hyperlinks, image paths, sizes and lists, page styles and the catalog with
// the pages its links lead to. Two opens that tell the host the same give the
// same lines.
std::vector<std::string> modelSnapshot(Book* book);
// What the host was told: finishPart handles, finishAll flags, asynchronous calls.
std::vector<std::string> clientSnapshot(const FakeClientService& client);
// The first line where two snapshots differ (with its number), or "" when they agree.
std::string firstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& actual);
