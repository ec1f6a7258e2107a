// AI accuracy graphs: the file text and the graphs the game ships.
#include "tools/defwriter/defwriter.h"

#include <stdlib.h>

namespace afw
{
using dfw::FloatText;

const char *const folderNames[FOLDER_COUNT] = {"aivsai", "aivsplayer"};

std::string WriteAccuracyFile(const Graph &graph)
{
    std::string text = "WEAPONACCUFILE\n";
    text += std::to_string(graph.count ? *graph.count : (int)graph.knots.size()) + "\n";
    for (const Knot &knot : graph.knots)
        text += FloatText(knot.x) + " " + FloatText(knot.y) + "\n";
    text += graph.extra;
    return text;
}

namespace
{
const char kHeader[] = "WEAPONACCUFILE";
const size_t kHeaderLength = sizeof(kHeader) - 1;
const size_t kBodyLimit = 8192;

const size_t kTokenLimit = 1023;   // the game's tokens hold at most this many bytes

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// The next token from `at` as the game's tokenizer reads it: bytes up to the
// space and comments skipped, then a quoted text, or a word of the bytes
// above the space and below 0x80 (a byte from 0x80 on ends a word, and one
// that starts a token is a token of its own); empty at the end.
std::string NextToken(const std::string &text, size_t *at)
{
    size_t i = *at;
    auto byte = [&text](size_t n) { return n < text.size() ? (int)(unsigned char)text[n] : 0; };
    for (;;)
    {
        while (i < text.size() && byte(i) <= ' ')
            ++i;
        if (byte(i) == '/' && byte(i + 1) == '/')
        {
            while (i < text.size() && text[i] != '\n')
                ++i;
            continue;
        }
        if (byte(i) == '/' && byte(i + 1) == '*')
        {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 2;
            continue;
        }
        break;
    }
    std::string token;
    auto add = [&token](int c) {
        if (token.size() < kTokenLimit)
            token += (char)c;
    };
    int c = byte(i);
    if (c == '"')
    {
        for (++i; (c = byte(i)) != 0;)
        {
            ++i;
            if (c == '\\' && (byte(i) == '"' || byte(i) == '\\'))
                c = byte(i++);
            else if (c == '"')
                break;
            add(c);
        }
    }
    else if (c)
    {
        do
        {
            add(c);
            c = byte(++i);
        } while (c > ' ' && c < 128);
    }
    *at = i;
    return token;
}

// A token's number as the game's C library reads it: leading blanks, a sign,
// digits with one point and an exponent; anything else (words such as "inf")
// ends the number, so a token without one reads as 0 on every machine.
double Number(const std::string &token)
{
    size_t i = 0;
    while (i < token.size() && (token[i] == ' ' || (token[i] >= '\t' && token[i] <= '\r')))
        ++i;
    size_t j = i;
    if (j < token.size() && (token[j] == '+' || token[j] == '-'))
        ++j;
    while (j < token.size() && IsDigit((unsigned char)token[j]))
        ++j;
    if (j < token.size() && token[j] == '.')
        for (++j; j < token.size() && IsDigit((unsigned char)token[j]);)
            ++j;
    if (j < token.size() && (token[j] == 'e' || token[j] == 'E'))
    {
        size_t k = j + 1;
        if (k < token.size() && (token[k] == '+' || token[k] == '-'))
            ++k;
        if (k < token.size() && IsDigit((unsigned char)token[k]))
        {
            while (k < token.size() && IsDigit((unsigned char)token[k]))
                ++k;
            j = k;
        }
    }
    const std::string number = token.substr(i, j - i);
    return number.empty() ? 0.0 : strtod(number.c_str(), nullptr);
}

// The count as the game's integer reading takes it: blanks, a sign, digits.
int Count(const std::string &token)
{
    size_t i = 0;
    while (i < token.size() && (token[i] == ' ' || (token[i] >= '\t' && token[i] <= '\r')))
        ++i;
    const bool negative = i < token.size() && token[i] == '-';
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        ++i;
    long long value = 0;
    for (; i < token.size() && IsDigit((unsigned char)token[i]); ++i)
    {
        value = value * 10 + (token[i] - '0');
        if (value > 2147483648LL)
            value = 2147483648LL;   // far outside any count; never wraps
    }
    value = negative ? -value : value;
    return value > 2147483647LL ? 2147483647 : (int)value;
}

bool Refuse(std::string *error, const std::string &message)
{
    *error = message;
    return false;
}

bool Ends(const std::string &token)
{
    return token.empty() || token[0] == '}';
}
}   // namespace

bool ReadAccuracyFile(const std::string &text, Graph *graph, std::string *error)
{
    if (text.compare(0, kHeaderLength, kHeader) != 0)
        return Refuse(error, "not an accuracy file (no \"WEAPONACCUFILE\")");
    if (text.size() - kHeaderLength >= kBodyLimit)
        return Refuse(error, "the text after the header is 8192 bytes or more");
    // The game reads the body as a terminated text: a zero byte ends it.
    const std::string body = text.substr(kHeaderLength, text.find('\0', kHeaderLength) - kHeaderLength);
    size_t at = 0;
    const int declared = Count(NextToken(body, &at));
    graph->knots.clear();
    graph->count.reset();
    graph->extra.clear();
    for (;;)
    {
        const std::string x = NextToken(body, &at);
        if (Ends(x))
            break;
        const std::string y = NextToken(body, &at);
        if (Ends(y))
            break;
        if (graph->knots.size() == MAX_KNOTS)
            return Refuse(error, "more than 15 knots");
        graph->knots.push_back({(float)Number(x), (float)Number(y)});
    }
    if ((int)graph->knots.size() != declared)
        return Refuse(error, "the count says " + std::to_string(declared) + " knots, the file has " +
                                 std::to_string(graph->knots.size()));
    const std::vector<Knot> &k = graph->knots;
    bool rises = !k.empty() && k.front().x == 0.0f && k.back().x == 1.0f;
    for (size_t i = 1; i < k.size() && rises; ++i)
        rises = k[i].x > k[i - 1].x;
    if (!rises)
        return Refuse(error, "the knots' x must rise from 0 to 1");
    return true;
}

std::vector<ShippedGraph> ShippedAccuracyGraphs()
{
    // Values that are exact in binary, so every machine writes the same bytes.
    const Graph none = {{{0.0f, 0.0f}, {1.0f, 0.0f}}, {}, ""};
    // The bolt-action rifle: sure close in, falling off over its range.
    const Graph boltVsAi = {{{0.0f, 1.0f}, {0.25f, 0.875f}, {0.5f, 0.625f}, {0.75f, 0.375f}, {1.0f, 0.25f}}, {}, ""};
    const Graph boltVsPlayer = {{{0.0f, 0.75f}, {0.25f, 0.5f}, {0.5f, 0.3125f}, {1.0f, 0.125f}}, {}, ""};
    // The burst rifle: less sure far out, each round of a burst drawing apart.
    const Graph burstVsAi = {{{0.0f, 0.875f}, {0.25f, 0.75f}, {0.5f, 0.5f}, {1.0f, 0.125f}}, {}, ""};
    const Graph burstVsPlayer = {{{0.0f, 0.625f}, {0.25f, 0.375f}, {0.5f, 0.25f}, {1.0f, 0.0625f}}, {}, ""};
    return {
        {"aivsai", "noweapon.accu", none},          {"aivsplayer", "noweapon.accu", none},
        {"aivsai", "boltrifle.accu", boltVsAi},     {"aivsplayer", "boltrifle.accu", boltVsPlayer},
        {"aivsai", "burstrifle.accu", burstVsAi},   {"aivsplayer", "burstrifle.accu", burstVsPlayer},
    };
}

bool FindShippedAccuracyGraph(const std::string &folder, const std::string &name, Graph *graph)
{
    for (const ShippedGraph &shipped : ShippedAccuracyGraphs())
    {
        if (folder == shipped.folder && name == shipped.name)
        {
            *graph = shipped.graph;
            return true;
        }
    }
    return false;
}
}   // namespace afw
