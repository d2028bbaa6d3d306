// Writes a square wave to standard output as raw 16-bit little-endian mono
// samples, as the emulator's speaker sounds: RATE samples a second, the
// levels -24576 and 0 taking turns every half period of FREQUENCY_HZ (the
// fractions of a sample carried on, so that the pitch holds on average), for
// SECONDS, or until the output is closed when SECONDS is not given.
// Usage: e2e_square_tone RATE FREQUENCY_HZ [SECONDS]
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::int16_t Sounding = -24576;

// A positive number, the whole argument; 0 when it is not one.
double Positive(const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value) && value > 0 ? value : 0;
}

} // namespace

int main(int argc, char** argv) {
    const double rate = argc >= 3 ? Positive(argv[1]) : 0, frequency = argc >= 3 ? Positive(argv[2]) : 0;
    const double seconds = argc == 4 ? Positive(argv[3]) : 0;
    if ((argc != 3 && argc != 4) || rate == 0 || frequency == 0 || frequency > rate / 2 ||
        (argc == 4 && seconds == 0)) {
        std::fprintf(stderr, "usage: %s RATE FREQUENCY_HZ [SECONDS] (FREQUENCY_HZ at most RATE / 2)\n",
                     argv[0]);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN); // a player that goes away ends the tone, below
    const double halfPeriod = rate / (2 * frequency);
    const long long total = argc == 4 ? std::llround(seconds * rate) : -1;
    std::vector<unsigned char> block(4096);
    long long sample = 0;
    while (total < 0 || sample < total) {
        std::size_t bytes = 0;
        for (; bytes < block.size() && (total < 0 || sample < total); bytes += 2, ++sample) {
            // The level at the sample's middle.
            const bool sounding =
                static_cast<long long>(std::floor((double(sample) + 0.5) / halfPeriod)) % 2 == 0;
            const auto value = static_cast<std::uint16_t>(sounding ? Sounding : 0);
            block[bytes] = static_cast<unsigned char>(value & 0xff);
            block[bytes + 1] = static_cast<unsigned char>(value >> 8);
        }
        for (std::size_t done = 0; done < bytes;) {
            const ssize_t written = write(STDOUT_FILENO, block.data() + done, bytes - done);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return 0; // the player went away
            done += static_cast<std::size_t>(written);
        }
    }
    return 0;
}
