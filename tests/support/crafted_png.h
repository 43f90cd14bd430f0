// PNG files made byte by byte, so that a test can give one a header and data
// that disagree: a 1 x 1 picture whose compressed data inflates to megabytes,
// a header of 60000 x 60000 over a few bytes. Needs zlib (ZLIB::ZLIB).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor::test {

inline void PutBig32(std::vector<uint8_t> &out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

inline void PutPngChunk(std::vector<uint8_t> &out, const char type[4], const std::vector<uint8_t> &body)
{
    PutBig32(out, static_cast<uint32_t>(body.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBig32(out, static_cast<uint32_t>(::crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// An 8-bit RGBA PNG whose header says width x height and whose image data is
// `inflated` zero bytes, compressed (rows of filter 0 and black, transparent
// pixels when inflated is what the size needs: (4 * width + 1) * height).
inline std::vector<uint8_t> CraftedPng(uint32_t width, uint32_t height, size_t inflated)
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, width);
    PutBig32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PutPngChunk(out, "IHDR", header);

    z_stream stream{};
    ::deflateInit(&stream, 9);
    std::vector<uint8_t> zeros(1 << 16, 0), data, buffer(1 << 16);
    size_t left = inflated;
    int flush;
    do {
        size_t now = left < zeros.size() ? left : zeros.size();
        left -= now;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = zeros.data();
        stream.avail_in = static_cast<uInt>(now);
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            ::deflate(&stream, flush);
            data.insert(data.end(), buffer.data(), buffer.data() + (buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    ::deflateEnd(&stream);
    PutPngChunk(out, "IDAT", data);
    PutPngChunk(out, "IEND", {});
    return out;
}

// The bytes a well-made PNG of that size inflates to.
inline size_t PngRowBytes(uint32_t width, uint32_t height) { return (4 * size_t{width} + 1) * height; }

}  // namespace kelvor::test
