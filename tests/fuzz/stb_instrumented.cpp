// The picture decoder and encoder compiled into the target itself. The system's stb comes as a
// prebuilt library the fuzzer cannot see into; these definitions, from the same headers, take its
// place in this program, so libFuzzer gets coverage of the decoder and the sanitizers check it.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
