#include "tests/support/SourceFiles.h"

// LUMENARY_SOURCE_DIR is the repository root, set by the build: __FILE__ may be
// relative to the build folder (ccache rewrites paths below its base folder),
// while the tests run in folders of their own.
std::string SourceFiles::xhtmlTemplate()
{
    return std::string(LUMENARY_SOURCE_DIR) + "/resources/xhtml.temp";
}
