// What a serial receiver makes of bytes sent at another speed: the model
// behind the simulator's wrong-speed fault.
#pragma once

#include <string>

// `bytes` sent back to back at `sentBaud` (8 data bits, no parity, one stop
// bit, the line idle before and after), as a receiver at `readBaud` reads
// them: it takes a low line as a start bit, samples each bit in the middle
// of its own bit time, and hands on what it sampled even when the stop bit
// was wrong (as a port in raw mode without parity checks does). At equal
// speeds the bytes come through unchanged.
std::string MisreadAtSpeed(const std::string& bytes, int sentBaud, int readBaud);
