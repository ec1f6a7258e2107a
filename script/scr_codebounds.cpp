// The compiler's record of function bounds and resume points. Entries come
// in code order; code that is emitted and then dropped again (developer
// code of a non-developer build) takes its entries along, since a later
// entry never starts before an earlier one.
#include "script/scr_local.h"

#include <algorithm>
#include <vector>

namespace
{
struct ScrFunctionBounds
{
    uint32_t start;
    uint32_t end;
};

struct ScrResumePoint
{
    uint32_t opcode;
    unsigned locals;
    int depth;
};

struct ScrCodeBounds
{
    std::vector<ScrFunctionBounds> functions;
    std::vector<ScrResumePoint> resumes;
};
ScrCodeBounds scr_codeBounds[SCRIPTINSTANCE_COUNT];
} // namespace

void Scr_ClearCodeBounds(int inst)
{
    scr_codeBounds[inst].functions.clear();
    scr_codeBounds[inst].resumes.clear();
}

void Scr_AddFunctionBounds(int inst, uint32_t start, uint32_t end)
{
    std::vector<ScrFunctionBounds> &f = scr_codeBounds[inst].functions;
    while (!f.empty() && f.back().end > start)
        f.pop_back();
    std::vector<ScrResumePoint> &r = scr_codeBounds[inst].resumes;
    while (!r.empty() && r.back().opcode >= end)
        r.pop_back();
    f.push_back({start, end});
}

void Scr_AddResumePoint(int inst, uint32_t opcode, unsigned locals, int depth)
{
    std::vector<ScrResumePoint> &r = scr_codeBounds[inst].resumes;
    while (!r.empty() && r.back().opcode >= opcode)
        r.pop_back();
    r.push_back({opcode, locals, depth});
}

bool Scr_FindFunctionBounds(int inst, uint32_t offset, uint32_t *start, uint32_t *end)
{
    const std::vector<ScrFunctionBounds> &f = scr_codeBounds[inst].functions;
    auto it = std::upper_bound(f.begin(), f.end(), offset,
                               [](uint32_t at, const ScrFunctionBounds &b) { return at < b.end; });
    if (it == f.end() || offset < it->start)
        return false;
    *start = it->start;
    *end = it->end;
    return true;
}

bool Scr_GetResumePoint(int inst, uint32_t opcode, unsigned *locals, int *depth)
{
    const std::vector<ScrResumePoint> &r = scr_codeBounds[inst].resumes;
    auto it = std::lower_bound(r.begin(), r.end(), opcode,
                               [](const ScrResumePoint &p, uint32_t at) { return p.opcode < at; });
    if (it == r.end() || it->opcode != opcode)
        return false;
    *locals = it->locals;
    *depth = it->depth;
    return true;
}
