/*
 * Tells whether a command line needs GDAL, and can replace this process with the program built
 * with it. NeedsGis scans the raw arguments without parsing them; RunGisProgram looks for the
 * other program relative to the running one and passes the arguments on unchanged. When
 * TESSAL_GIS_PROGRAM is not defined, stubs stand in that never ask for a hand-over.
 */
#include "cli/GisHelper.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(TESSAL_GIS_PROGRAM)
#include <climits>
#include <unistd.h>
#endif

#if defined(TESSAL_GIS_PROGRAM)

bool HandsOnGisCommands() { return true; }

bool NeedsGis(int argc, char** argv)
{
    // Too many is harmless: the other program takes every command line.
    static const char* const Options[] = {"--format", "--crs", "--layer", "--id-field", "--description-field",
                                          "--vertices", "--help", "-h"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "crs")
            return true;
        for (const char* option : Options) {
            const std::size_t length = std::strlen(option);
            // Takes the bare option or option=value: --crs and --crs=X match, --crsx does not.
            if (arg.compare(0, length, option) == 0 && (arg.size() == length || arg[length] == '='))
                return true;
        }
    }
    return false;
}

int RunGisProgram(char** argv)
{
    std::string self(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    // readlink writes no terminating null, so its count sets the length.
    self.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    const std::string folder = self.substr(0, self.find_last_of('/') + 1);
    // Beside this program in a build folder; once installed, in the
    // package's own folder of helper programs.
    const std::string candidates[] = {folder + TESSAL_GIS_PROGRAM, folder + TESSAL_GIS_INSTALLED "/" TESSAL_GIS_PROGRAM};
    int error = ENOENT;
    for (const std::string& path : candidates) {
        ::execv(path.c_str(), argv);
        // A candidate that fails for another reason, such as EACCES, tells the user more than one
        // that is merely absent.
        if (errno != ENOENT)
            error = errno;
    }
    std::fprintf(stderr,
                 "cannot start %s, the part of tessal that reads and writes CAD and GIS files: %s. Reinstalling the "
                 "program puts it back.\n",
                 TESSAL_GIS_PROGRAM, std::strerror(error));
    return 2;
}

#else

bool HandsOnGisCommands() { return false; }

bool NeedsGis(int, char**) { return false; }

int RunGisProgram(char**) { return 2; }

#endif
