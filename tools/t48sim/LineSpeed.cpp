#include "LineSpeed.h"

#include <cstdint>

std::string MisreadAtSpeed(const std::string& bytes, int sentBaud, int readBaud)
{
    if (sentBaud <= 0 || readBaud <= 0 || sentBaud == readBaud)
        return bytes;
    // Time in units of 1 / (2 * sentBaud * readBaud) s, so that the sender's
    // bit, the receiver's bit and its half are all whole numbers.
    const long long sentBit = 2LL * readBaud;
    const long long half = sentBaud;
    const long long frame = 10 * sentBit;
    const long long end = static_cast<long long>(bytes.size()) * frame;

    auto level = [&](long long t) {
        if (t < 0 || t >= end)
            return 1;  // idle
        const long long f = t / frame;
        const long long k = (t % frame) / sentBit;
        if (k == 0)
            return 0;  // start bit
        if (k == 9)
            return 1;  // stop bit
        return (static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(f)]) >> (k - 1)) & 1;
    };
    // The first moment from t on at which the line is low; -1 when it stays
    // idle. The line changes only at the sender's bit boundaries.
    auto nextLow = [&](long long t) {
        while (t < end) {
            if (level(t) == 0)
                return t;
            t = (t / sentBit + 1) * sentBit;
        }
        return -1LL;
    };

    std::string read;
    for (long long start = nextLow(0); start >= 0;) {
        unsigned value = 0;
        for (int bit = 0; bit < 8; ++bit)
            value |= static_cast<unsigned>(level(start + (2LL * bit + 3) * half)) << bit;
        read += static_cast<char>(value);
        // After a stop bit that reads low the receiver takes the low line
        // as the next start bit at once.
        start = nextLow(start + 19 * half);
    }
    return read;
}
