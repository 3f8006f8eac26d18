#pragma once

#include <string>

// Files of the source tree that tests hand to the code as the application
// would ship them.
class SourceFiles {
public:
    // The XHTML template that TXT books are converted with.
    static std::string xhtmlTemplate();
};
