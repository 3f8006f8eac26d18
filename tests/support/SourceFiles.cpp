#include "tests/support/SourceFiles.h"

// The build names the source tree: __FILE__ can be relative to the build folder (a compiler cache
// rewrites paths), and tests run from folders of their own.
std::string SourceFiles::xhtmlTemplate()
{
    return std::string(LUMENARY_SOURCE_DIR) + "/resources/xhtml.temp";
}
