// gen_crd FILE [POINTS] [comma|space]: writes a large coordinate file
// (default 1,000,000 points, about 55 MB) for the benchmarks.
#include "CrdSample.h"
#include "records/TextFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: gen_crd FILE [POINTS] [comma|space]\n");
        return 2;
    }
    std::size_t points = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;
    char separator = argc > 3 && std::string(argv[3]) == "space" ? ' ' : ',';
    std::string error;
    if (!WriteFileAtomically(argv[1], CrdSample::MakeFile(points, separator), error)) {
        std::fprintf(stderr, "gen_crd: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
