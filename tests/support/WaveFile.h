#pragma once

#include <cstdint>
#include <string>

namespace corvale::test {

// The bytes of a PCM WAV file of silence, its header written by hand, so tests of media
// readers need no sample media: frames / sampleRate seconds long.
inline std::string waveFile(std::uint32_t sampleRate, std::uint16_t channels,
                            std::uint16_t bitsPerSample, std::uint32_t frames) {
    std::string out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&](std::uint16_t v) {
        out += static_cast<char>(v & 0xff);
        out += static_cast<char>(v >> 8);
    };
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * bitsPerSample / 8);
    const std::uint32_t dataSize = frames * blockAlign;
    out += "RIFF";
    u32(36 + dataSize);
    out += "WAVEfmt ";
    u32(16);  // size of the format chunk
    u16(1);   // PCM
    u16(channels);
    u32(sampleRate);
    u32(sampleRate * blockAlign);  // bytes per second
    u16(blockAlign);
    u16(bitsPerSample);
    out += "data";
    u32(dataSize);
    out.append(dataSize, '\0');
    return out;
}

}  // namespace corvale::test
