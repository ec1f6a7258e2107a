// Long runs of damaged ".zqi" image files through both readers on the
// recording device: fuzz_zqi [seed [count]]. Each case damages one of the
// image writer's sample files once (tests/support/image_file_damage.h) and
// reads it four ways: the texture reader and the pixel reader on the file in
// a buffer whose next byte is a no-access page, then both through the file
// system by name. A crash, a read past the file, a temporary block left
// behind or a hang ends the run.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "renderer/image/r_image_file.h"
#include "renderer/r_local.h"
#include "tests/support/fake_d3d9.h"
#include "tests/support/image_file_damage.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_files.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader("fuzz_zqi", {"images"});
    R_RegisterDvars();
    faked3d::Reset();
    faked3d::SetCallLog(false);
    r_dx.device = faked3d::NewDevice();

    const std::vector<imagedamage::Sample> samples = imagedamage::SampleFiles();
    for (const imagedamage::Sample &sample : samples)
    {
        if (sample.file.empty())
        {
            printf("the image writer made no sample file '%s'\n", sample.name);
            return 1;
        }
    }
    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    const std::string path = fuzzfs::Root() + "\\base\\main_shared\\images\\damaged.zqi";
    GfxImage image = {};
    image.name = "damaged";
    for (long i = 0; i < count; ++i)
    {
        const imagedamage::Sample &sample = samples[(size_t)i % samples.size()];
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "zqi file");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        const std::vector<uint8_t> damaged = imagedamage::Damage(rng, sample.file);

        testguard::GuardedBuffer guarded(damaged);
        if (!guarded.ok || !guarded.MakeReadOnly())
        {
            printf("seed %u case %ld: no guarded buffer\n", seed, i);
            return 1;
        }
        Image_LoadFromBuffer(&image, guarded.data, guarded.size);
        R_ReleaseImage(&image);
        ImageRgba rgba;
        if (Image_LoadRgbaFromBuffer(&rgba, "damaged", guarded.data, guarded.size))
            Image_FreeRgba(&rgba);

        if (!testfiles::WriteWholeFile(path, std::string(damaged.begin(), damaged.end())))
        {
            printf("seed %u case %ld: cannot write %s\n", seed, i, path.c_str());
            return 1;
        }
        Image_LoadFromFile(&image);
        R_ReleaseImage(&image);
        testerrors::Raised raised = testerrors::RaiseOf(
            [&]
            {
                Image_LoadRgba(&rgba, "damaged");
                Image_FreeRgba(&rgba);
            });
        if (raised.code != -1 && raised.code != ERR_DROP)
        {
            printf("seed %u case %ld (%s): error %d %s\n", seed, i, sample.name, raised.code, raised.message.c_str());
            return 1;
        }
        if (Image_TempArenaUsed() != 0)
        {
            printf("seed %u case %ld (%s): a temporary block was left behind\n", seed, i, sample.name);
            return 1;
        }
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases read soundly\n", seed, count);
    return 0;
}
