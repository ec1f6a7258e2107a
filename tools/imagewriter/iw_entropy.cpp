// The entropy coder of formats 6-10. Levels below 2 × 2 are plain channel
// bytes; from the first level of at least 2 × 2 on, one bit stream (least
// significant bit first) carries every level and face. Each level is rebuilt
// from its parent (the next smaller level) block by block:
//   q = 2 P, top left = ((q + a + b + k) >> 1) + r, top right = (q + a - b - k) >> 1,
//   bottom left = (q - a + b - k) >> 1, bottom right = (q - a - b + k) >> 1 (mod 256).
// Solving for exact pixels needs P = (sum of the four + 2) / 4; where the
// parent differs, the level starts with the refinement bit and a code C
// correction of every parent byte. The coding is lossless: every choice is
// checked against the rebuild formulas before it is written.
#include "tools/imagewriter/iw_local.h"

namespace iw
{
namespace
{
class BitWriter
{
  public:
    explicit BitWriter(std::vector<uint8_t> *data) : data_(data) {}

    void Start() { started_ = true; }
    bool Started() const { return started_; }

    void Put(uint32_t bits, int length)
    {
        for (int i = 0; i < length; ++i, ++count_)
        {
            if ((count_ & 7) == 0)
                data_->push_back(0);
            data_->back() |= uint8_t(((bits >> i) & 1) << (count_ & 7));
        }
    }
    void Put(Code code, int value)
    {
        Codeword word;
        EncodeValue(code, value, &word); // callers pick values in range
        Put(word.bits, word.length);
    }

  private:
    std::vector<uint8_t> *data_;
    uint64_t count_ = 0;
    bool started_ = false;
};

constexpr int kOutOfRange = 1 << 20;

// The length of a value's code, or kOutOfRange beyond the code's escape.
int Cost(Code code, int value)
{
    Codeword word;
    return EncodeValue(code, value, &word) ? word.length : kOutOfRange;
}

int Rebuild(int q, int a, int b, int k, int r, int corner)
{
    switch (corner)
    {
    case 0:
        return (((q + a + b + k) >> 1) + r) & 255;
    case 1:
        return ((q + a - b - k) >> 1) & 255;
    case 2:
        return ((q - a + b - k) >> 1) & 255;
    default:
        return ((q - a - b + k) >> 1) & 255;
    }
}

// One channel of one block: the bit r and the values a, b, k before any wrap.
struct Detail
{
    int r, a, b, k;
};

Detail Solve(const int t[4], int parent)
{
    const int sum = t[0] + t[1] + t[2] + t[3];
    Detail d;
    d.r = sum & 1;
    const int y0 = t[0] - d.r;
    const int e = ((sum - d.r) & 3) ? 1 : 0;
    d.a = y0 + t[1] + e - 2 * parent;
    d.b = y0 + t[2] + e - 2 * parent;
    d.k = y0 + t[3] + e - 2 * parent;
    return d;
}

// The required parent byte of four pixel bytes.
int ParentOf(const int t[4])
{
    return (t[0] + t[1] + t[2] + t[3] + 2) >> 2;
}

// Wrapped forms of a detail: each value moved by a multiple of 256, the
// moves summing to an even count, which leaves the rebuilt bytes as they are.
template <typename Visit> void ForEachWrap(const Detail &d, Visit visit)
{
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j)
            for (int l = -2; l <= 2; ++l)
                if (((i + j + l) & 1) == 0)
                    visit(Detail{d.r, d.a + 256 * i, d.b + 256 * j, d.k + 256 * l});
}

int Cost3(Code code, int a, int b, int k)
{
    const int cost = Cost(code, a) + Cost(code, b) + Cost(code, k);
    return cost >= kOutOfRange ? kOutOfRange : cost;
}

// The cheapest wrap of a channel coded alone (code A or C).
bool BestAlone(Code code, const Detail &d, Detail *best)
{
    int bestCost = kOutOfRange;
    ForEachWrap(d, [&](const Detail &w) {
        const int cost = Cost3(code, w.a, w.b, w.k);
        if (cost < bestCost)
            bestCost = cost, *best = w;
    });
    return bestCost < kOutOfRange;
}

// The cheapest wrap of a channel coded against channel 0 (code B).
int BestAgainst(const Detail &base, const Detail &d, Detail *best)
{
    int bestCost = kOutOfRange;
    ForEachWrap(d, [&](const Detail &w) {
        const int cost = Cost3(CODE_B, w.a - base.a, w.b - base.b, w.k - base.k);
        if (cost < bestCost)
            bestCost = cost, *best = w;
    });
    return bestCost;
}

bool Rebuilds(const Detail &d, int parent, const int t[4])
{
    for (int corner = 0; corner < 4; ++corner)
        if (Rebuild(2 * parent, d.a, d.b, d.k, corner == 0 ? d.r : 0, corner) != t[corner])
            return false;
    return true;
}

// The cheapest representative of a byte correction in code C.
int Correction(int delta)
{
    delta &= 255;
    int best = delta, bestCost = Cost(CODE_C, delta);
    for (int v : {delta - 256, delta + 256})
        if (Cost(CODE_C, v) < bestCost)
            best = v, bestCost = Cost(CODE_C, v);
    return best;
}

struct Plane
{
    int width, height, channels;
    std::vector<uint8_t> bytes; // channel bytes in the file's order
    uint8_t *At(int x, int y) { return &bytes[(size_t(y) * width + x) * channels]; }
};

Plane ChannelsOf(uint8_t format, const std::vector<uint8_t> &rgba, int width, int height)
{
    Plane plane{width, height, CodedChannels(format), {}};
    plane.bytes.resize(size_t(width) * height * plane.channels);
    for (size_t i = 0; i < size_t(width) * height; ++i)
        PixelChannels(format, &rgba[i * 4], &plane.bytes[i * plane.channels]);
    return plane;
}

bool Fail(std::string *error, const std::string &why)
{
    *error = why;
    return false;
}

bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

bool EncodeBlocks(Plane &level, Plane &parent, BitWriter &bits, std::string *error)
{
    const int channels = level.channels;
    // The parent each block needs, and whether the stored one differs.
    bool refine = false;
    std::vector<uint8_t> wanted(parent.bytes.size());
    for (int y = 0; y < parent.height; ++y)
        for (int x = 0; x < parent.width; ++x)
            for (int c = 0; c < channels; ++c)
            {
                const int t[4] = {level.At(2 * x, 2 * y)[c], level.At(2 * x + 1, 2 * y)[c],
                                  level.At(2 * x, 2 * y + 1)[c], level.At(2 * x + 1, 2 * y + 1)[c]};
                const size_t at = (size_t(y) * parent.width + x) * channels + c;
                wanted[at] = uint8_t(ParentOf(t));
                refine |= wanted[at] != parent.bytes[at];
            }
    bits.Put(refine ? 1 : 0, 1);
    if (refine)
    {
        for (size_t i = 0; i < wanted.size(); ++i)
            bits.Put(CODE_C, Correction(int(wanted[i]) - int(parent.bytes[i])));
        parent.bytes = wanted;
    }

    for (int y = 0; y < parent.height; ++y)
        for (int x = 0; x < parent.width; ++x)
        {
            Detail details[4];
            int t[4][4];
            for (int c = 0; c < channels; ++c)
            {
                t[c][0] = level.At(2 * x, 2 * y)[c], t[c][1] = level.At(2 * x + 1, 2 * y)[c];
                t[c][2] = level.At(2 * x, 2 * y + 1)[c], t[c][3] = level.At(2 * x + 1, 2 * y + 1)[c];
                details[c] = Solve(t[c], parent.At(x, y)[c]);
            }
            Detail chosen[4] = {};
            if (channels >= 2)
            {
                // Channel 0 in code A; with 3 or 4 channels, channels 1 and 2
                // in code B as differences from it: take the cheapest sum.
                int bestCost = kOutOfRange;
                ForEachWrap(details[0], [&](const Detail &w) {
                    int cost = Cost3(CODE_A, w.a, w.b, w.k);
                    Detail others[2] = {};
                    for (int c = 1; c <= 2 && channels >= 3 && cost < kOutOfRange; ++c)
                        cost += BestAgainst(w, details[c], &others[c - 1]);
                    if (cost < bestCost)
                    {
                        bestCost = cost;
                        chosen[0] = w;
                        chosen[1] = others[0], chosen[2] = others[1];
                    }
                });
                if (bestCost >= kOutOfRange)
                    return Fail(error, "a block's colour differences are beyond the codes' range");
            }
            const int last = channels == 3 ? -1 : channels - 1;
            if (last >= 0 && !BestAlone(CODE_C, details[last], &chosen[last]))
                return Fail(error, "a block's differences are beyond code C's range");
            for (int c = 0; c < channels; ++c)
                if (!Rebuilds(chosen[c], parent.At(x, y)[c], t[c]))
                    return Fail(error, "internal: a block does not rebuild exactly");

            if (channels >= 2)
            {
                bits.Put(uint32_t(chosen[0].r), 1);
                bits.Put(CODE_A, chosen[0].a), bits.Put(CODE_A, chosen[0].b), bits.Put(CODE_A, chosen[0].k);
            }
            for (int c = 1; c <= 2 && channels >= 3; ++c)
            {
                bits.Put(uint32_t(chosen[c].r), 1);
                bits.Put(CODE_B, chosen[c].a - chosen[0].a);
                bits.Put(CODE_B, chosen[c].b - chosen[0].b);
                bits.Put(CODE_B, chosen[c].k - chosen[0].k);
            }
            if (last >= 0)
            {
                bits.Put(uint32_t(chosen[last].r), 1);
                bits.Put(CODE_C, chosen[last].a), bits.Put(CODE_C, chosen[last].b), bits.Put(CODE_C, chosen[last].k);
            }
        }
    return true;
}
} // namespace

bool EncodeLevels(const Image &image, std::vector<uint8_t> *data, size_t sizes[kMaxLevels], std::string *error)
{
    if (image.stored)
        return Fail(error, "entropy-coded levels are made from RGBA pixels, not stored bytes");
    if (image.flags & FLAG_VOLUME)
        return Fail(error, "an entropy-coded image is not a volume");
    if (!IsPowerOfTwo(image.width) || !IsPowerOfTwo(image.height))
        return Fail(error, "an entropy-coded image has power-of-two sides");
    if ((image.flags & FLAG_ONE_LEVEL) && image.width >= 2 && image.height >= 2)
        return Fail(error, "an entropy-coded level of 2 x 2 or more needs its parent level");
    const int count = int(image.levels.size());
    const int faces = FaceCount(image.flags);
    std::vector<std::vector<Plane>> planes(static_cast<size_t>(count));
    for (int level = 0; level < count; ++level)
        for (const std::vector<uint8_t> &face : image.levels[size_t(level)])
        {
            const int w = LevelSide(image.width, level), h = LevelSide(image.height, level);
            if (face.size() != size_t(w) * h * 4)
                return Fail(error, "level " + std::to_string(level) + " holds " + std::to_string(face.size()) +
                                       " bytes, not " + std::to_string(size_t(w) * h * 4) + " of RGBA pixels");
            planes[size_t(level)].push_back(ChannelsOf(image.format, face, w, h));
        }

    BitWriter bits(data);
    for (int level = count - 1; level >= 0; --level)
    {
        for (int face = 0; face < faces; ++face)
        {
            Plane &plane = planes[size_t(level)][size_t(face)];
            if (plane.width < 2 || plane.height < 2)
            {
                data->insert(data->end(), plane.bytes.begin(), plane.bytes.end());
                continue;
            }
            if (!bits.Started())
                bits.Start();
            if (!EncodeBlocks(plane, planes[size_t(level + 1)][size_t(face)], bits, error))
                return false;
        }
        sizes[level] = data->size();
    }
    return true;
}
} // namespace iw
