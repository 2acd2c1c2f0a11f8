// resave_gif SOURCE DESTINATION: calls SaveGifAsGif of HandWriteDll and exits with its result.
#include <cstdio>

#include "HandWriteDll.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: resave_gif SOURCE DESTINATION\n");
        return 100;
    }
    const int result = SaveGifAsGif(argv[1], argv[2]);
    std::printf("%d\n", result);
    return result;
}
