// A tiny compiled technique set, two state maps and a material over them,
// for the zone material tests and the fuzz program that damages them.
#pragma once

#include <map>
#include <string>

namespace zwmaterialsample
{
inline std::string PassLines(const char *stateMap, const char *extra = "")
{
    return std::string("pass 0 0 ") + (*extra ? "1" : "0") + " 0\nstatemap " + stateMap +
           "\ndecl 0 0\nvs v\nps p\n" + extra;
}

// Techniques: d [q] in the depth prepass, u [q, p] (reading the texture
// colorMap) unlit, e [p, q] emissive, l [p] lit and lit sun.
inline std::string TinySet()
{
    return "techset-compiled 2\ntechset tiny\nshader vs v 1 1 fffe0300\nshader ps p 1 1 ffff0300\n"
           "technique d 0x4\n" + PassLines("q") +
           "technique u 0\n" + PassLines("q", "arg 2 0 0xa0ab1041\n") + PassLines("p") +
           "technique e 0\n" + PassLines("p") + PassLines("q") +
           "technique l 0\n" + PassLines("p") +
           "slot 0 d\nslot 4 u\nslot 5 e\nslot 8 l\nslot 10 l\nend\n";
}

// The ten sections, "default : passthrough ;" but those given.
inline std::string MapText(const std::map<std::string, std::string> &bodies)
{
    std::string text;
    for (const char *section : {"alphaTest", "blendFunc", "separateAlphaBlendFunc", "cullFace", "depthTest",
                                "depthWrite", "colorWrite", "polygonOffset", "stencil", "wireframe"})
    {
        auto found = bodies.find(section);
        text += std::string(section) + " { " +
                (found == bodies.end() ? std::string("default : passthrough ;") : found->second) + " }\n";
    }
    return text;
}

// p: back faces culled, depth written, polygon offset 2. q: Add One One,
// front faces culled, no depth test, a one-sided stencil.
inline std::string MapP()
{
    return MapText({{"cullFace", "default : Back ;"},
                    {"depthWrite", "default : Enable ;"},
                    {"polygonOffset", "default : 2 ;"}});
}
inline std::string MapQ(const char *cull = "default : Front ;")
{
    return MapText({{"blendFunc", "default : Add , One , One ;"},
                    {"cullFace", cull},
                    {"depthTest", "default : Disable ;"},
                    {"stencil", "default : OneSided , Always , Keep , Keep , Keep , Never , Keep , Keep , Keep ;"}});
}

inline const char kTiny[] = "material tiny\n sortKey 30\n stateBits 0x18004912 0xc\n techniqueSet tiny\n"
                            " texture colorMap 0x62 0 $white\nend\n";
} // namespace zwmaterialsample
