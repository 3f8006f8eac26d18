// Build-time tool: writes the loading animation, a looping GIF89a spinner.
//
//   lumenary_spinner_gif OUTPUT.gif
//
// Eight dots on a circle; in each frame the dots fade from the leading one, and
// the lead moves one dot clockwise per frame. Colour 0 is the transparent
// background. Plain C++ so the tool needs nothing but a compiler.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kSize = 40;
constexpr int kDots = 8;
constexpr double kRingRadius = 14.0;
constexpr double kDotRadius = 3.6;
constexpr int kFrameDelay = 10;  // hundredths of a second
constexpr int kColourBits = 4;   // a 16-entry colour table
constexpr double kPi = 3.14159265358979323846;

// Index 0: background (transparent); 1..8: the accent from faint to full.
std::vector<uint8_t> colourTable() {
    std::vector<uint8_t> table(3 << kColourBits, 0xFF);
    const int accent[3] = {0x2E, 0xBE, 0x60};
    for (int shade = 1; shade <= kDots; ++shade) {
        const double strength = double(shade) / kDots;
        for (int c = 0; c < 3; ++c)
            table[shade * 3 + c] = uint8_t(std::lround(255 - (255 - accent[c]) * strength));
    }
    return table;
}

// Colour indexes of one frame, row by row.
std::vector<uint8_t> renderFrame(int frame) {
    std::vector<uint8_t> pixels(kSize * kSize, 0);
    const double centre = (kSize - 1) / 2.0;
    for (int dot = 0; dot < kDots; ++dot) {
        // Dot 0 stands at the top; the lead dot of frame f is dot f.
        const double angle = 2 * kPi * dot / kDots - kPi / 2;
        const double cx = centre + kRingRadius * std::cos(angle);
        const double cy = centre + kRingRadius * std::sin(angle);
        const int behind = (frame - dot + kDots) % kDots;
        const auto shade = uint8_t(kDots - behind);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (std::hypot(x - cx, y - cy) <= kDotRadius) pixels[y * kSize + x] = shade;
    }
    return pixels;
}

// Packs variable-width codes least significant bit first.
class BitWriter {
public:
    void write(int code, int width) {
        buffer |= uint32_t(code) << bits;
        bits += width;
        while (bits >= 8) {
            bytes.push_back(uint8_t(buffer & 0xFF));
            buffer >>= 8;
            bits -= 8;
        }
    }
    std::vector<uint8_t> finish() {
        if (bits > 0) bytes.push_back(uint8_t(buffer & 0xFF));
        buffer = 0;
        bits = 0;
        return std::move(bytes);
    }

private:
    std::vector<uint8_t> bytes;
    uint32_t buffer = 0;
    int bits = 0;
};

// GIF's LZW: codes widen when the table outgrows them, up to 12 bits, after
// which the table is cleared.
std::vector<uint8_t> lzwEncode(const std::vector<uint8_t>& pixels, int minCodeSize) {
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    std::unordered_map<uint32_t, int> table;
    int codeSize = minCodeSize + 1;
    int lastCode = endCode;
    BitWriter out;
    out.write(clearCode, codeSize);

    int prefix = pixels.front();
    for (size_t i = 1; i < pixels.size(); ++i) {
        const uint32_t key = uint32_t(prefix) << 8 | pixels[i];
        const auto found = table.find(key);
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        out.write(prefix, codeSize);
        table.emplace(key, ++lastCode);
        if (lastCode >= (1 << codeSize) && codeSize < 12) ++codeSize;
        if (lastCode == 4095) {
            out.write(clearCode, codeSize);
            table.clear();
            codeSize = minCodeSize + 1;
            lastCode = endCode;
        }
        prefix = pixels[i];
    }
    out.write(prefix, codeSize);
    out.write(endCode, codeSize);
    return out.finish();
}

void put16(std::vector<uint8_t>& out, int value) {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}

std::vector<uint8_t> makeGif() {
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    put16(gif, kSize);
    put16(gif, kSize);
    gif.push_back(uint8_t(0x80 | (kColourBits - 1) << 4 | (kColourBits - 1)));
    gif.push_back(0);  // background colour
    gif.push_back(0);  // square pixels
    const std::vector<uint8_t> table = colourTable();
    gif.insert(gif.end(), table.begin(), table.end());

    // Loop for ever.
    const uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                            '2',  '.',  '0',  0x03, 0x01, 0x00, 0x00, 0x00};
    gif.insert(gif.end(), std::begin(loop), std::end(loop));

    for (int frame = 0; frame < kDots; ++frame) {
        // Graphic control: restore to background, colour 0 transparent.
        gif.insert(gif.end(), {0x21, 0xF9, 0x04, 0x09});
        put16(gif, kFrameDelay);
        gif.insert(gif.end(), {0x00, 0x00});

        gif.push_back(0x2C);
        put16(gif, 0);
        put16(gif, 0);
        put16(gif, kSize);
        put16(gif, kSize);
        gif.push_back(0);  // no local colour table, not interlaced

        const int minCodeSize = kColourBits < 2 ? 2 : kColourBits;
        gif.push_back(uint8_t(minCodeSize));
        const std::vector<uint8_t> data = lzwEncode(renderFrame(frame), minCodeSize);
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t length = data.size() - at < 255 ? data.size() - at : 255;
            gif.push_back(uint8_t(length));
            gif.insert(gif.end(), data.begin() + long(at), data.begin() + long(at + length));
        }
        gif.push_back(0);
    }
    gif.push_back(0x3B);
    return gif;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumenary_spinner_gif OUTPUT.gif\n");
        return 2;
    }
    const std::vector<uint8_t> gif = makeGif();
    FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(gif.data(), 1, gif.size(), file) == gif.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "lumenary_spinner_gif: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
