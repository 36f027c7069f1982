// A hint for the large buffers of a big coordinate file (its points, its
// line table, the text written out): on Linux they are backed by huge pages
// where the system allows it, which makes first touching them several times
// cheaper. Elsewhere, and for small buffers, it does nothing.
#pragma once

#include <cstddef>

// `data` .. `data + bytes` must be memory this process owns and has not yet
// written to; its contents are not changed.
void AdviseLargeBuffer(const void* data, std::size_t bytes);

#include <cstring>
#include <memory>

// Room for bytes that are written before they are read: unlike a vector's,
// room added is not filled in first, so room never written costs no memory.
class ByteBuffer {
public:
    char* data() { return bytes_.get(); }
    const char* data() const { return bytes_.get(); }
    std::size_t capacity() const { return capacity_; }
    // At least `room` bytes, the first `keep` kept.
    void Grow(std::size_t keep, std::size_t room)
    {
        if (room <= capacity_)
            return;
        std::unique_ptr<char[]> more(new char[room]);
        if (keep > 0)
            std::memcpy(more.get(), bytes_.get(), keep);
        bytes_.swap(more);
        capacity_ = room;
    }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;
};
