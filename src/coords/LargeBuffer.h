// A hint for the large buffers of a big coordinate file (its points, its
// line table, the text written out): on Linux they are backed by huge pages
// where the system allows it, which makes first touching them several times
// cheaper. Elsewhere, and for small buffers, it does nothing.
#pragma once

#include <cstddef>

// `data` .. `data + bytes` must be memory this process owns and has not yet
// written to; its contents are not changed.
void AdviseLargeBuffer(const void* data, std::size_t bytes);
