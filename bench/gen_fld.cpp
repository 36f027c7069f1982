// gen_fld FILE [LINES]: writes a valid field file of LINES lines (default
// 1,000,000, about 50 MB) for timing `tessal check` and the benchmarks.
#include "FldGenerator.h"
#include "records/TextFile.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: gen_fld FILE [LINES]\n");
        return 2;
    }
    std::size_t count = 1000000;
    if (argc == 3) {
        const char* end = argv[2] + std::strlen(argv[2]);
        auto [ptr, ec] = std::from_chars(argv[2], end, count);
        if (ec != std::errc() || ptr != end || count == 0) {
            std::fprintf(stderr, "gen_fld: LINES must be a positive whole number\n");
            return 2;
        }
    }
    std::string error;
    if (!WriteFileAtomically(argv[1], FldGenerator().Text(count), error)) {
        std::fprintf(stderr, "gen_fld: cannot write %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
