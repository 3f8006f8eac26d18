#include "tests/support/SourceFiles.h"

#include <filesystem>

std::string SourceFiles::xhtmlTemplate()
{
    return (std::filesystem::path(__FILE__).parent_path() / "../../resources/xhtml.temp").lexically_normal().string();
}
