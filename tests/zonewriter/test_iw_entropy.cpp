// Entropy-coded files of the image writer, read back by a reference decoder
// written here from the stream's rules (plain bytes below 2 x 2, then one
// bit stream, least significant bit first: refinement bit, then per block
// channel 0 in code A, channels 1 and 2 in code B against it, the last
// channel in code C): every level of every face must come back exactly, and
// a file cut at file-size entry p must hold every bit of the levels down to p.
#include <gtest/gtest.h>

#include <map>

#include "tests/support/test_random.h"
#include "tools/imagewriter/imagewriter.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Rebuilds images from the bytes that iw::WriteZqi wrote and compares them with the source pixels.
// Decode walks from the smallest level to the wanted one, pulling plain bytes and then bits
// through a Reader, and uses each rebuilt level as the parent of the next. Channels puts the
// source pixels into the same channel order, so both sides can be compared directly. The codewords
// come from iw::EncodeValue itself, so these tests check the order and arithmetic of the stream,
// not the code tables.
class Reader
{
  public:
    // Keeps a reference to the bytes, so the vector must outlive the reader. The end offset may
    // lie before the end of the data, which is how a cut file is imitated.
    Reader(const Bytes &data, size_t end) : data_(data), end_(end) {}

    bool Byte(uint8_t *out)
    {
        if (pos_ >= end_)
            return failed_ = true, false;
        *out = data_[pos_++];
        return true;
    }
    // Counts bits from pos_, which stays where the last plain byte left it, so no Byte call may
    // follow the first Bit. The level order ensures this: once both sides reach 2, each larger
    // level is coded too. Past the end it returns 0 and sets failed_.
    int Bit()
    {
        const size_t at = pos_ + size_t(bit_ >> 3);
        if (at >= end_)
            return failed_ = true, 0;
        const int v = (data_[at] >> (bit_ & 7)) & 1;
        ++bit_;
        return v;
    }
    // Puts each new bit above those already read and stops at the first codeword of that length.
    // In code B the bits 1, 1 make 0b11 at length 2, which is the value 0. Twenty bits without a
    // match count as a failure.
    int Value(iw::Code code)
    {
        const std::map<std::pair<int, uint32_t>, int> &words = Words(code);
        uint32_t bits = 0;
        for (int length = 1; length <= 20 && !failed_; ++length)
        {
            bits |= uint32_t(Bit()) << (length - 1);
            auto found = words.find({length, bits});
            if (found != words.end())
                return found->second;
        }
        failed_ = true;
        return 0;
    }
    bool Failed() const { return failed_; }

  private:
    // Fills a code's reverse table on first use, keeping the values that EncodeValue accepts; the
    // widest code spans -510 to 513, well inside the loop. The length is part of the key because
    // bits alone cannot show trailing zeros of the stream. The code also serves as the array
    // index, so it must be 0 to 2.
    static const std::map<std::pair<int, uint32_t>, int> &Words(iw::Code code)
    {
        static std::map<std::pair<int, uint32_t>, int> words[3];
        if (words[code].empty())
            for (int v = -600; v <= 600; ++v)
            {
                iw::Codeword w;
                if (iw::EncodeValue(code, v, &w))
                    words[code][{w.length, w.bits}] = v;
            }
        return words[code];
    }

    const Bytes &data_;
    size_t end_;
    // Level data starts after 12 bytes of fields and four 4-byte size entries.
    size_t pos_ = 28;
    uint64_t bit_ = 0;
    bool failed_ = false;
};

int Side(int side, int level)
{
    // A side that shifts down to 0 becomes 1: at level 5, 64 gives 2 but 16 gives 1.
    return side >> level ? side >> level : 1;
}

// Channel planes of every level and face as each is rebuilt, before a finer
// level's refinement changes it, from the smallest level down to `last`.
bool Decode(const Bytes &file, size_t end, int channels, int last, std::vector<std::vector<Bytes>> *rebuilt)
{
    const int w0 = file[6] | file[7] << 8, h0 = file[8] | file[9] << 8;
    const int count = iw::LevelCount(file[5], w0, h0, 1), faces = iw::FaceCount(file[5]);
    // Refinement changes the parents held in work, while rebuilt gets copies taken before that,
    // and those are what must equal the source.
    std::vector<std::vector<Bytes>> work(static_cast<size_t>(count), std::vector<Bytes>(static_cast<size_t>(faces)));
    std::vector<std::vector<Bytes>> *planes = &work;
    rebuilt->assign(size_t(count), std::vector<Bytes>(size_t(faces)));
    Reader in(file, end);
    for (int level = count - 1; level >= last; --level)
        for (int face = 0; face < faces; ++face)
        {
            const int w = Side(w0, level), h = Side(h0, level);
            Bytes &out = (*planes)[size_t(level)][size_t(face)];
            out.assign(size_t(w) * h * channels, 0);
            if (w < 2 || h < 2)
            {
                for (uint8_t &b : out)
                    if (!in.Byte(&b))
                        return false;
                (*rebuilt)[size_t(level)][size_t(face)] = out;
                continue;
            }
            // A coded level needs a next smaller one. A full chain ends in a 1 x 1 level, which
            // the plain branch takes, so level + 1 stays in range here.
            Bytes &parent = (*planes)[size_t(level + 1)][size_t(face)];
            // One bit per face tells whether the parent is corrected. If so, each of its bytes
            // gets a difference, added modulo 256, before the first block reads it.
            if (in.Bit())
                for (uint8_t &b : parent)
                    b = uint8_t(b + in.Value(iw::CODE_C));
            for (int y = 0; y < h / 2; ++y)
                for (int x = 0; x < w / 2; ++x)
                {
                    int a0 = 0, b0 = 0, k0 = 0;
                    for (int c = 0; c < channels; ++c)
                    {
                        int r = 0, a, b, k;
                        if (c == 0 && channels >= 2)
                        {
                            // The commas fix the order of the reads, which must be that of the
                            // stream.
                            r = in.Bit(), a = in.Value(iw::CODE_A), b = in.Value(iw::CODE_A), k = in.Value(iw::CODE_A);
                            a0 = a, b0 = b, k0 = k;
                        }
                        else if (c <= 2 && channels >= 3)
                        {
                            r = in.Bit();
                            a = a0 + in.Value(iw::CODE_B), b = b0 + in.Value(iw::CODE_B), k = k0 + in.Value(iw::CODE_B);
                        }
                        else
                            r = in.Bit(), a = in.Value(iw::CODE_C), b = in.Value(iw::CODE_C), k = in.Value(iw::CODE_C);
                        // Here a sets the top row against the bottom one, b the left column
                        // against the right, and k the two diagonals. The four sums share one
                        // parity, so halving rounds them alike, and r adds back the unit the
                        // parent's rounding left open. Parent 25 with a = -20, b = -10, k = 0 and
                        // r = 0 gives q = 50 and the pixels 10, 20, 30, 40.
                        const int q = 2 * parent[(size_t(y) * (w / 2) + x) * channels + c];
                        const int v[4] = {((q + a + b + k) >> 1) + r, (q + a - b - k) >> 1, (q - a + b - k) >> 1,
                                          (q - a - b + k) >> 1};
                        for (int i = 0; i < 4; ++i)
                            out[(size_t(2 * y + i / 2) * w + 2 * x + i % 2) * channels + c] = uint8_t(v[i]);
                    }
                }
            // Reads past the end return zeros and do not stop the loops, so failure is checked
            // here before the face is handed out.
            if (in.Failed())
                return false;
            (*rebuilt)[size_t(level)][size_t(face)] = out;
        }
    return !in.Failed();
}

Bytes Channels(uint8_t format, const Bytes &rgba)
{
    const int channels = iw::CodedChannels(format);
    Bytes out;
    for (size_t i = 0; i < rgba.size(); i += 4)
    {
        const uint8_t r = rgba[i], g = rgba[i + 1], b = rgba[i + 2], a = rgba[i + 3];
        // Blue comes first, so it is the channel that green and red are coded against. With three
        // channels the alpha at the end is left off.
        const uint8_t all[4] = {b, g, r, a};
        if (channels >= 3)
            out.insert(out.end(), all, all + channels);
        else if (channels == 2)
            out.insert(out.end(), {r, a});
        else
            out.push_back(format == iw::FORMAT_CODED_A8 ? a : r);
    }
    return out;
}

// Photograph-like pixels (a smooth ramp, an edge and noise) or random bytes.
Bytes Pixels(testrandom::Random &rng, int w, int h, bool random)
{
    Bytes out(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
            {
                // The mask applies to the smooth branch alone, where sums above 255 wrap. The
                // channels differ by a constant step and noise, so their differences within a
                // block are much alike.
                int v = random ? int(rng.Below(256))
                               : (x * 255 / w + y * 128 / h + c * 40 + (x > w / 3 ? 60 : 0) + int(rng.Below(9))) & 255;
                out[(size_t(y) * w + x) * 4 + c] = uint8_t(v);
            }
    return out;
}
} // namespace

TEST(ImageWriterEntropy, EveryLevelOfEveryFaceDecodesExactly)
{
    struct Case
    {
        uint8_t format, flags;
        int w, h;
        bool random;     // random bytes: the largest differences and wraps
        bool ownLevels;  // levels not made from level 0: parents need refinement
    } cases[] = {
        {iw::FORMAT_CODED_L8, 0, 1, 1, false, false},     {iw::FORMAT_CODED_A8, 0, 2, 2, true, false},
        {iw::FORMAT_CODED_LA8, 0, 4, 1, false, false},    {iw::FORMAT_CODED_RGB8, 0, 1, 8, true, false},
        {iw::FORMAT_CODED_ARGB8, 0, 8, 2, true, false},   {iw::FORMAT_CODED_ARGB8, 0, 64, 64, false, false},
        {iw::FORMAT_CODED_RGB8, 0, 64, 16, true, false},  {iw::FORMAT_CODED_LA8, 0, 32, 32, true, true},
        {iw::FORMAT_CODED_L8, 0, 16, 16, false, true},    {iw::FORMAT_CODED_ARGB8, 0, 16, 16, true, true},
        {iw::FORMAT_CODED_RGB8, iw::FLAG_CUBE, 1, 1, true, false},
        {iw::FORMAT_CODED_ARGB8, iw::FLAG_CUBE, 8, 8, true, true},
        {iw::FORMAT_CODED_ARGB8, 0, 512, 512, false, false},
        {iw::FORMAT_CODED_A8, 0, 256, 256, true, false},
    };
    int index = 0;
    for (const Case &c : cases)
    {
        // A stream per case keeps its pixels independent of how many values the earlier cases
        // drew.
        testrandom::Random rng = testrandom::Stream(20261231, "coded image", uint32_t(index++));
        const int faces = iw::FaceCount(c.flags);
        std::vector<Bytes> level0;
        for (int f = 0; f < faces; ++f)
            level0.push_back(Pixels(rng, c.w, c.h, c.random));
        iw::Image image = iw::MakeImage(c.format, c.flags, c.w, c.h, level0);
        // Unrelated random bytes replace the smaller levels, so a parent is no longer the average
        // of its four pixels and has to be corrected through refinement.
        if (c.ownLevels)
            for (size_t level = 1; level < image.levels.size(); ++level)
                for (Bytes &face : image.levels[level])
                    face = Pixels(rng, Side(c.w, int(level)), Side(c.h, int(level)), true);
        Bytes file;
        std::string error;
        ASSERT_TRUE(iw::WriteZqi(image, &file, &error)) << error;
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " format " +
                                 std::to_string(c.format) + " flags " + std::to_string(c.flags);
        const int count = int(image.levels.size());
        const int channels = iw::CodedChannels(c.format);
        for (int p = 0; p < 4 && p < count; ++p)
        {
            // Only the bytes up to entry p: levels from the smallest to p.
            const size_t end = size_t(file[12 + 4 * p] | file[13 + 4 * p] << 8 | file[14 + 4 * p] << 16);
            ASSERT_LE(end, file.size()) << what;
            if (p == 0)
            {
                EXPECT_EQ(end, file.size()) << what;
            }
            std::vector<std::vector<Bytes>> planes;
            ASSERT_TRUE(Decode(file, end, channels, p, &planes)) << what << " to entry " << p;
            for (int level = p; level < count; ++level)
                for (int f = 0; f < faces; ++f)
                    ASSERT_EQ(planes[size_t(level)][size_t(f)], Channels(c.format, image.levels[size_t(level)][size_t(f)]))
                        << what << " level " << level << " face " << f << " to entry " << p;
        }
    }
}

TEST(ImageWriterEntropy, SmoothPixelsTakeFewerBytesThanPlainOnes)
{
    testrandom::Random rng = testrandom::Stream(20261231, "smooth image");
    const iw::Image coded = iw::MakeImage(iw::FORMAT_CODED_RGB8, 0, 128, 128, {Pixels(rng, 128, 128, false)});
    iw::Image plain = coded;
    plain.format = iw::FORMAT_RGB8;
    Bytes codedFile, plainFile;
    std::string error;
    ASSERT_TRUE(iw::WriteZqi(coded, &codedFile, &error)) << error;
    ASSERT_TRUE(iw::WriteZqi(plain, &plainFile, &error)) << error;
    // The 8 levels hold 21845 texels, so the plain file takes 28 + 65535 = 65563 bytes and the
    // coded one may take 32781 at most.
    EXPECT_LT(codedFile.size() * 2, plainFile.size());
}
