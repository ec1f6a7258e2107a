// Long runs of damaged weapon files, flame tables and player animation type
// lists through the real load path (the file system, the weapon loader with
// its fall-back to the default weapon, the flame-table loader and the
// animation type reader): fuzz_weapon_files [seed [count]]. Each case damages
// the three samples once each (see tests/support/weapon_file_damage.h),
// writes them as loose files and loads them afresh. A case refused with a
// message other than the loaders', or that loads a record that is not sound,
// ends the run; so does a crash or a hang.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "script/script.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"
#include "tests/support/weapon_file_damage.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader("fuzz_weapon_files", {"weapons\\sp", "mp"});
    Dvar_RegisterBool("useFastFile", false, 0, "");
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);

    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    const std::string shared = fuzzfs::Root() + "\\base\\main_shared\\";
    const std::string weaponPath = shared + "weapons\\sp\\" + weapondamage::kWeaponName;
    const std::string flamePath = shared + "weapons\\sp\\" + weapondamage::kFlameName;
    const std::string animTypesPath = shared + "mp\\playeranimtypes.txt";
    if (!testfiles::WriteWholeFile(shared + "weapons\\sp\\defaultweapon", weapondamage::DefaultWeaponFile()))
        return 1;
    const std::string weapon = weapondamage::SampleWeaponFile();
    const std::string flame = weapondamage::SampleFlameTable();
    const std::string animTypes = weapondamage::SampleAnimTypes();
    long refused = 0;
    for (long i = 0; i < count; ++i)
    {
        testrandom::Random weaponRng = testrandom::Stream(seed + (unsigned)i, "weapon file");
        testrandom::Random flameRng = testrandom::Stream(seed + (unsigned)i, "flame table");
        testrandom::Random animTypesRng = testrandom::Stream(seed + (unsigned)i, "player animation types");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        const std::string damagedWeapon = weapondamage::Damage(weaponRng, weapon, 10);
        const std::string damagedFlame = weapondamage::Damage(flameRng, flame, 14);
        const std::string damagedTypes = weapondamage::Damage(animTypesRng, animTypes, 0);

        // The weapon reads the good flame table; then the damaged one alone.
        if (!testfiles::WriteWholeFile(flamePath, flame) || !testfiles::WriteWholeFile(weaponPath, damagedWeapon))
        {
            printf("seed %u case %ld: cannot write the weapon\n", seed, i);
            return 1;
        }
        const weapondamage::Outcome outcome = weapondamage::LoadWeapon();
        std::string problem = weapondamage::CheckWeapon(outcome);
        refused += outcome.message.empty() ? 0 : 1;
        if (problem.empty())
        {
            if (!testfiles::WriteWholeFile(flamePath, damagedFlame))
                return 1;
            problem = weapondamage::CheckFlame(weapondamage::LoadFlame());
        }
        if (problem.empty())
        {
            if (!testfiles::WriteWholeFile(animTypesPath, damagedTypes))
                return 1;
            problem = weapondamage::CheckAnimTypes(weapondamage::LoadAnimTypes());
        }
        if (!problem.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
            return 1;
        }
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases, %ld weapons refused with the loader's messages, the rest loaded soundly\n", seed, count,
           refused);
    return 0;
}
