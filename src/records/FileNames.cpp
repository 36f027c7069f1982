/*
 * Cuts a path down to its last component; a drive prefix matters only when the path has no
 * separator.
 */
#include "records/FileNames.h"

std::string FileNamePart(const std::string& path)
{
    std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos)
        return path.substr(slash + 1);
    const bool drive = path.size() >= 2 && path[1] == ':'
        && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return drive ? path.substr(2) : path;
}
