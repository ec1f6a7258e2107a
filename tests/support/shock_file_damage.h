// Damaged shell-shock files for the seeded mutation test and the long fuzz
// runs: a sample file of every shock dvar, one damage at a time (cuts, odd
// bytes, quotes, comments, long tokens, values out of range, unknown names),
// and the check that a load left every shock dvar inside its domain and the
// record built from them terminated.
#pragma once

#include <string.h>

#include <string>

#include "core/core.h"
#include "gameshared/gameshared.h"
#include "gameshared/bg_shock_local.h"
#include "tests/support/test_random.h"

namespace shockdamage
{
// Every dvar a shock file names, at values other than the defaults.
inline std::string SampleFile()
{
    return "bg_shock_screenType \"flashed\"\n"
           "bg_shock_screenBlurBlendTime \"0.5\"\n"
           "bg_shock_screenBlurBlendFadeTime \"2\"\n"
           "bg_shock_screenFlashWhiteFadeTime \"1\"\n"
           "bg_shock_screenFlashShotFadeTime \"1.5\"\n"
           "bg_shock_viewKickPeriod \"0.5\"\n"
           "bg_shock_viewKickRadius \"0.1\"\n"
           "bg_shock_viewKickFadeTime \"4\"\n"
           "bg_shock_soundLoop \"loop_a\"\n"
           "bg_shock_soundLoopSilent \"loop_b\"\n"
           "bg_shock_soundEnd \"end_a\"\n"
           "bg_shock_soundEndAbort \"end_b\"\n"
           "bg_shock_sound \"0\"\n"
           "bg_shock_soundFadeInTime \"0.5\"\n"
           "bg_shock_soundFadeOutTime \"3\"\n"
           "bg_shock_soundLoopFadeTime \"1\"\n"
           "bg_shock_soundLoopEndDelay \"-2\"\n"
           "bg_shock_soundRoomType \"hangar\"\n"
           "bg_shock_soundDryLevel \"0.75\"\n"
           "bg_shock_soundWetLevel \"0.25\"\n"
           "bg_shock_soundModEndDelay \"1\"\n"
           "bg_shock_lookControl \"0\"\n"
           "bg_shock_lookControl_maxpitchspeed \"45\"\n"
           "bg_shock_lookControl_maxyawspeed \"60\"\n"
           "bg_shock_lookControl_mousesensitivityscale \"0.25\"\n"
           "bg_shock_lookControl_fadeTime \"3\"\n"
           "bg_shock_movement \"0\"\n"
           "bg_shock_volume_music \"0.2\"\n"
           "bg_shock_volume_voice \"0.8\"\n";
}

// Texts that make a file interesting where they land.
inline const char *const kInserts[] = {
    "\"",
    "\n",
    "//",
    "/*",
    "*/",
    "\\",
    ";",
    "\r",
    "\t",
    " ",
    "bg_shock_screenType",
    "bg_shock_screenType \"sideways\"",
    "bg_shock_screenType \"7\"",
    "bg_shock_viewKickPeriod \"0\"",
    "bg_shock_viewKickPeriod \"-1e30\"",
    "bg_shock_viewKickRadius \"1e39\"",
    "bg_shock_soundLoopEndDelay \"nan\"",
    "bg_shock_lookControl_maxyawspeed \"inf\"",
    "bg_shock_sound \"x\"",
    "bg_shock_volume_music \"7\"",
    "bg_shock_volume_voice \"-3\"",
    "bg_shock_volume_nothing \"1\"",
    "unknown_dvar \"1\"",
    "bg_shock_soundLoop",
    "bg_shock_soundRoomType \"\"",
};

// One damaged copy of good.
inline std::string Damage(testrandom::Random &rng, const std::string &good)
{
    std::string bytes = good;
    switch (rng() % 6)
    {
    case 0:   // cut short
        bytes.resize(rng() % (bytes.size() + 1));
        break;
    case 1:   // odd bytes, a zero among them
        for (int n = 1 + (int)(rng() % 8); n > 0; --n)
            bytes[rng() % bytes.size()] = (char)(rng() % 256);
        break;
    case 2:   // an interesting text somewhere
        bytes.insert(rng() % (bytes.size() + 1), kInserts[rng() % (sizeof(kInserts) / sizeof(kInserts[0]))]);
        break;
    case 3:   // a token longer than the parser keeps, or a value longer than a dvar holds
        bytes.insert(rng() % (bytes.size() + 1), std::string(1000 + rng() % 3000, (char)('a' + rng() % 26)));
        break;
    case 4:   // an unterminated quote or comment at the end
        bytes += (rng() % 2) ? "bg_shock_soundEnd \"never ends" : "/* open";
        break;
    default:   // a line repeated many times
    {
        size_t start = rng() % bytes.size();
        size_t end = bytes.find('\n', start);
        std::string line = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        for (int n = 0; n < 200; ++n)
            bytes += line;
        break;
    }
    }
    return bytes;
}

// Empty when every shock dvar lies in its domain and the parameter record is
// sound; else what is wrong.
inline std::string Check()
{
    const char *names[SHELLSHOCK_DVAR_COUNT + SHELLSHOCK_MAX_BUSSES];
    int count = BG_GetShellShockDvarNames(names, (int)(sizeof(names) / sizeof(names[0])));
    for (int i = 0; i < count; ++i)
    {
        const Dvar *dvar = Dvar_FindVar(names[i]);
        if (!dvar)
            return std::string("dvar missing: ") + names[i];
        switch (dvar->type)
        {
        case DVAR_TYPE_FLOAT:
            if (!(dvar->current.value >= dvar->domain.value.min && dvar->current.value <= dvar->domain.value.max))
                return std::string("float out of its range: ") + names[i];
            break;
        case DVAR_TYPE_ENUM:
            if (dvar->current.integer < 0 || dvar->current.integer >= dvar->domain.enumeration.stringCount)
                return std::string("enum out of its range: ") + names[i];
            break;
        case DVAR_TYPE_STRING:
            if (!dvar->current.string || strlen(dvar->current.string) > DVAR_MAX_STRING_LENGTH)
                return std::string("string too long: ") + names[i];
            break;
        default:
            break;
        }
    }
    ShellShockParams params;
    BG_GetShellShockParamsFromDvars(&params);
    if (!memchr(params.soundLoop, 0, sizeof(params.soundLoop)) ||
        !memchr(params.soundRoomType, 0, sizeof(params.soundRoomType)))
        return "alias name not terminated";
    if (params.screenType < 0 || params.screenType > 2)
        return "screen type out of range";
    if (!(params.viewKickRate > 0.0f))
        return "view kick rate not positive";
    for (int bus = 0; bus < SHELLSHOCK_MAX_BUSSES; ++bus)
    {
        if (!(params.soundVolumes[bus] >= 0.0f && params.soundVolumes[bus] <= 1.0f))
            return "bus volume out of 0 .. 1";
    }
    return "";
}
}   // namespace shockdamage
