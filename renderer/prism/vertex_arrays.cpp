// What the fast drawing's vertex arrays share: where a point lands in clip
// space, and how the quads of a run become triangles.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>

#include "drawing.h"

namespace kelvor::prism {

// Computes m as projection times model-view in OpenGL's column-major layout (element row r, column
// c at c*4+r), so m takes a point straight to clip space.
void ClipSpace::Load()
{
    double projection[16], modelView[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += projection[k * 4 + r] * modelView[c * 4 + k];
            m[c * 4 + r] = sum;
        }
}

// Six indices per quad, two triangles: 0-1-2 and 0-2-3 split along the 0–2 diagonal, while a run
// with any corner outside the view volume splits along 1–3.
const int *QuadTriangles(bool runClipped)
{
    static constexpr int kInside[6] = {0, 1, 2, 0, 2, 3};
    static constexpr int kClipped[6] = {0, 1, 3, 1, 2, 3};
    return runClipped ? kClipped : kInside;
}

void DrawQuadTriangles(const char *indices, int32_t count)
{
    // 1020 is a multiple of 6, so each piece holds 170 whole quads; quad q owns vertices 4q to
    // 4q+3, so a piece starting at index 1020 spans vertices 680 to 1359.
    constexpr int32_t kPiece = 1020;  // whole quads
    for (int32_t done = 0; done < count; done += kPiece) {
        const int32_t n = std::min(kPiece, count - done);
        const GLuint first = static_cast<GLuint>(done / 6 * 4), last = static_cast<GLuint>((done + n) / 6 * 4 - 1);
        // Indices are 32-bit, so the byte offset is the index count times four.
        glDrawRangeElements(GL_TRIANGLES, first, last, n, GL_UNSIGNED_INT, indices + done * sizeof(uint32_t));
    }
}

void DrawIndexedTriangles(const char *indices, int32_t count)
{
    // 1020 is also a multiple of 3: 340 whole triangles a draw.
    constexpr int32_t kPiece = 1020;  // whole triangles
    for (int32_t done = 0; done < count; done += kPiece)
        glDrawElements(GL_TRIANGLES, std::min(kPiece, count - done), GL_UNSIGNED_INT,
                       indices + done * sizeof(uint32_t));
}

namespace {

GLenum Target(bool indices) { return indices ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER; }

bool BufferObjects()
{
    int major = 0, minor = 0;
    const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    // Buffer objects are core from 1.5, so a version string of "1.5" or "2.1" passes and "1.4"
    // does not.
    return version && std::sscanf(version, "%d.%d", &major, &minor) == 2 && (major > 1 || minor >= 5);
}

}  // namespace

void StreamBuffer::Begin(size_t bytes, bool clientArrays)
{
    used_ = 0;
    bound_ = false;
    if (clientArrays || bytes == 0) return;
    if (name_ == 0) {
        if (!BufferObjects()) return;
        glGenBuffers(1, &name_);
        capacity_ = 0;
    }
    glBindBuffer(Target(indices_), name_);
    bound_ = true;
    if (bytes > capacity_) {
        // Growth at least doubles: capacity 1000 asked for 1500 becomes 2000. A null upload
        // reallocates, discarding earlier contents.
        capacity_ = std::max(bytes, capacity_ * 2);
        glBufferData(Target(indices_), static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
    }
}

const char *StreamBuffer::Put(const void *data, size_t bytes)
{
    // Unbound, the caller's own pointer goes to OpenGL, so its data must outlive the draw.
    if (!bound_) return static_cast<const char *>(data);
    const size_t offset = used_;
    if (bytes > 0) glBufferSubData(Target(indices_), static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
    used_ += bytes;
    return reinterpret_cast<const char *>(offset);
}

void StreamBuffer::Bind()
{
    bound_ = name_ != 0;
    if (bound_) glBindBuffer(Target(indices_), name_);
}

void StreamBuffer::Unbind() const
{
    if (bound_) glBindBuffer(Target(indices_), 0);
}

// Drops the name without deleting it, for when the context that owned it is gone.
void StreamBuffer::Forget()
{
    name_ = 0;
    capacity_ = 0;
    used_ = 0;
    bound_ = false;
}

void StreamBuffer::Release()
{
    if (name_ != 0) glDeleteBuffers(1, &name_);
    Forget();
}

}  // namespace kelvor::prism
