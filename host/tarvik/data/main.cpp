// tarvik-content: writes the sample game's generated content (palette, tables,
// tiles, levels, sounds, music, sound bank, model and skin) into a folder at
// build time, for the archive tool to pack.
#include <cstdio>
#include <cstring>
#include <string>

#include "content.h"

int main(int argc, char **argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::puts("usage: tarvik-content DIR\n\nWrites the sample game's generated content into DIR.");
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs("usage: tarvik-content DIR\n", stderr);
        return 2;
    }
    std::string error;
    if (!tarvik::WriteSampleGame(argv[1], &error)) {
        std::fprintf(stderr, "tarvik-content: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
