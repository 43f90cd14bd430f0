// Pictures the render tests draw, held against the reference pictures stored
// in tests/render/reference (lossless RGB PNG, rows from the top). A drawn
// picture passes when at most 0.1% of its pixels differ in colour from the
// stored one: where two surfaces meet at exactly the same depth the depth test
// keeps whichever came last, and an edge pixel can change hands when the
// drawing sends its buckets in another order.
//
// With KELVOR_WRITE_REFERENCE_PICTURES set to a folder (a full path), the tests
// store what they draw there instead of comparing: for drawing the pictures
// anew when a change is meant to change them (look at every one before
// replacing the stored ones).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render_test {

struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3 bytes, top row first
};

// The frame just drawn (the back buffer) at 0, 0.
Picture ReadFrame(int32_t width, int32_t height);

// Pixels whose colours differ; every pixel when the sizes differ.
int64_t DifferingPixels(const Picture &a, const Picture &b);

// True when the tests store their pictures instead of comparing them.
bool WritingReferencePictures();

// Holds `drawn` against the stored picture `name` (a test failure, with `what`,
// when it is missing or differs in more than 0.1% of its pixels), or stores
// it. Returns the differing pixels (0 when storing).
int64_t CheckReferencePicture(const std::string &name, const Picture &drawn, const std::string &what);

// The sky a frame names stays for the frames after it, also across contexts;
// this draws one frame under a parallax ceiling of tile 0, which names none,
// so that a test's pictures do not depend on the tests before it.
void ForgetTheSky();

}  // namespace render_test
