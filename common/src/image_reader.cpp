#include "common/image_reader.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace kelvor::common {
namespace {

// What the decoder may hold at once while it decodes one image on this
// thread; its allocations fail (and the decode with them) past the limit.
struct Budget {
    size_t used = 0;
    size_t limit = 0;
    bool exceeded = false;     // more asked for than the limit
    bool outOfMemory = false;  // within the limit, but the system had no more
};

thread_local Budget *budget = nullptr;

// Each block carries its size in front, so that a release knows what it gives
// back. 16 bytes keep the caller's part aligned as malloc's is.
constexpr size_t kHeader = 16;

void *BudgetAllocate(size_t size)
{
    Budget *b = budget;
    if (!b || size > b->limit - b->used) {
        if (b) b->exceeded = true;
        return nullptr;
    }
    void *block = std::malloc(kHeader + size);
    if (!block) {
        b->outOfMemory = true;
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    b->used += size;
    return static_cast<char *>(block) + kHeader;
}

size_t BlockSize(void *pointer)
{
    size_t size;
    std::memcpy(&size, static_cast<char *>(pointer) - kHeader, sizeof size);
    return size;
}

void BudgetFree(void *pointer)
{
    if (!pointer) return;
    if (budget) budget->used -= BlockSize(pointer);
    std::free(static_cast<char *>(pointer) - kHeader);
}

void *BudgetReallocate(void *pointer, size_t size)
{
    if (!pointer) return BudgetAllocate(size);
    Budget *b = budget;
    size_t old = BlockSize(pointer);
    if (!b || (size > old && size - old > b->limit - b->used)) {
        if (b) b->exceeded = true;
        return nullptr;
    }
    void *block = std::realloc(static_cast<char *>(pointer) - kHeader, kHeader + size);
    if (!block) {
        b->outOfMemory = true;
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    b->used = b->used - old + size;
    return static_cast<char *>(block) + kHeader;
}

}  // namespace
}  // namespace kelvor::common

// The decoder is compiled here, private to this file, with its allocations
// going through the budget; the formats are the ones the tools document.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
#define STBI_ONLY_PSD
#define STBI_MALLOC(size) kelvor::common::BudgetAllocate(size)
#define STBI_REALLOC(pointer, size) kelvor::common::BudgetReallocate(pointer, size)
#define STBI_FREE(pointer) kelvor::common::BudgetFree(pointer)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wtype-limits"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace kelvor::common {
namespace {

uint32_t Big32(const uint8_t *p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint32_t Little16(const uint8_t *p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t Little32(const uint8_t *p) { return Little16(p) | Little16(p + 2) << 16; }

bool IsPng(const uint8_t *bytes, size_t size)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= 8 && std::memcmp(bytes, kSignature, 8) == 0;
}

std::string SizeText(uint32_t width, uint32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

bool ReadImageSize(const uint8_t *bytes, size_t size, uint32_t *width, uint32_t *height, std::string *reason)
{
    // The formats whose size stands at a fixed place are read here, so that a
    // size the decoder would refuse (0, or beyond what it handles) is still
    // reported as a size.
    if (IsPng(bytes, size)) {
        if (size < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0) {
            *reason = "it is damaged: its PNG header is missing";
            return false;
        }
        *width = Big32(bytes + 16), *height = Big32(bytes + 20);
        return true;
    }
    if (size >= 10 && (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0)) {
        *width = Little16(bytes + 6), *height = Little16(bytes + 8);
        return true;
    }
    if (size >= 26 && bytes[0] == 'B' && bytes[1] == 'M') {
        if (Little32(bytes + 14) == 12) {  // the old, short header: 16-bit sizes
            *width = Little16(bytes + 18), *height = Little16(bytes + 20);
        } else {
            int32_t w = static_cast<int32_t>(Little32(bytes + 18)), h = static_cast<int32_t>(Little32(bytes + 22));
            // A negative height stores the rows from the top.
            *width = w < 0 ? 0u - static_cast<uint32_t>(w) : static_cast<uint32_t>(w);
            *height = h < 0 ? 0u - static_cast<uint32_t>(h) : static_cast<uint32_t>(h);
        }
        return true;
    }
    int w = 0, h = 0, channels = 0;
    if (size > static_cast<size_t>(INT32_MAX) ||
        !stbi_info_from_memory(bytes, static_cast<int>(size), &w, &h, &channels)) {
        *reason = "it is not an image that can be read (PNG, JPEG, BMP, TGA, GIF or PSD)";
        return false;
    }
    *width = static_cast<uint32_t>(w), *height = static_cast<uint32_t>(h);
    return true;
}

bool DecodeImage(const uint8_t *bytes, size_t size, const ImageLimits &limits, DecodedImage *image,
                 std::string *reason)
{
    *image = DecodedImage{};
    uint32_t width = 0, height = 0;
    if (!ReadImageSize(bytes, size, &width, &height, reason)) return false;
    if (width == 0 || height == 0) {
        *reason = "its size is " + SizeText(width, height) + " pixels: an image needs at least 1 pixel a side";
        return false;
    }
    const uint64_t maxBytes = uint64_t{limits.maxSide} * limits.maxSide * 4;
    if (width > limits.maxSide || height > limits.maxSide) {
        *reason = "its size is " + SizeText(width, height) + " pixels, more than the " +
                  SizeText(limits.maxSide, limits.maxSide) + " that can be read (" +
                  std::to_string(maxBytes >> 20) + " MiB)";
        return false;
    }
    if (size > static_cast<size_t>(INT32_MAX)) {
        *reason = "it is too large to be read";
        return false;
    }
    // The decoder holds the file's compressed data, its inflated rows and the
    // picture in one or two forms: 16 bytes a pixel cover every format, with
    // room for rows padded to whole blocks.
    Budget local;
    local.limit = size + 16 * (uint64_t{width} + 16) * (uint64_t{height} + 16) + (4u << 20);
    budget = &local;
    int w = 0, h = 0, channels = 0;
    uint8_t *pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &channels, 4);
    if (!pixels) {
        budget = nullptr;
        if (local.exceeded && IsPng(bytes, size))
            *reason = "its image data inflates to more than its size of " + SizeText(width, height) + " pixels needs";
        else if (local.exceeded)
            *reason = "decoding it needs more memory than its size of " + SizeText(width, height) + " pixels allows";
        else if (local.outOfMemory)
            *reason = "there is not enough memory for its " + SizeText(width, height) + " pixels";
        else
            *reason = std::string("it is damaged (") + stbi_failure_reason() + ")";
        return false;
    }
    bool copied = false;
    if (static_cast<uint32_t>(w) == width && static_cast<uint32_t>(h) == height) {
        try {
            image->rgba.assign(pixels, pixels + 4 * size_t{width} * height);
            copied = true;
        } catch (const std::bad_alloc &) {
            *reason = "there is not enough memory for its " + SizeText(width, height) + " pixels";
        }
    } else {
        *reason = "it is damaged: its size changes from " + SizeText(width, height) + " to " +
                  SizeText(static_cast<uint32_t>(w), static_cast<uint32_t>(h)) + " while it is read";
    }
    stbi_image_free(pixels);
    budget = nullptr;
    if (!copied) return false;
    image->width = width;
    image->height = height;
    return true;
}

}  // namespace kelvor::common
