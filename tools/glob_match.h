// Shell globs as --include and --exclude take them: "*" matches any run of characters, "/"
// included, "?" any one character, "[...]" one of a set ("[a-z]", "[!0-9]" or "[^0-9]" for
// one not in it), and "\" makes the next character plain; as POSIX fnmatch matches with no
// flags, on every system (but for the collating forms in brackets, "[.x.]", "[=x=]" and
// "[:class:]", and a "\" or "[" inside brackets, which are plain characters here).
#pragma once

#include <string_view>

namespace vizizovive::tools {

bool GlobMatch(std::string_view pattern, std::string_view subject);

}  // namespace vizizovive::tools
