// Makes the sample game's second level with the editing library and saves it:
//   kelvor_make_level OUT.MAP
#include <cstdio>
#include <cstring>
#include <string>

#include "sample_level.h"

int main(int argc, char **argv)
{
    // "--help" given alone prints usage to stdout and exits 0. Any other argument count, or an
    // argument beginning with '-', is a usage error with status 2.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: kelvor_make_level OUT.MAP\n"
                    "Builds the sample game's second level with the editing library and saves it.\n");
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: kelvor_make_level OUT.MAP\n");
        return 2;
    }
    kelvor::edit::Editor editor;
    std::string error;
    // Status 1 means the level could not be built; status 2 is kept for usage and save failures.
    if (!kelvor::edit::MakeSampleLevel(&editor, &error)) {
        std::fprintf(stderr, "kelvor_make_level: %s\n", error.c_str());
        return 1;
    }
    if (!kelvor::edit::SaveMap(argv[1], editor.map(), &error)) {
        std::fprintf(stderr, "kelvor_make_level: %s\n", error.c_str());
        return 2;
    }
    return 0;
}
