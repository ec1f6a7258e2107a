// Long runs of damaged bullet penetration tables through the real load path
// (the file system, the definition-file loader and the table's reader):
//   fuzz_bullet_pen [seed [count]]. Each case damages the sample table once
// (see tests/support/bullet_pen_file_damage.h), writes it as the loose file
// "info/bullet_penetration_sp" and loads it afresh. A case that is refused
// with a message other than the loader's, or loads a table that is not
// sound, ends the run; so does a crash or a hang.
#include "bench/fuzz/fuzz_info_table.h"
#include "tests/support/bullet_pen_file_damage.h"

int main(int argc, char **argv)
{
    return fuzztable::Run(argc, argv, "fuzz_bullet_pen", "bullet_penetration_sp",
                          bulletpendamage::SampleFile, bulletpendamage::Damage,
                          bulletpendamage::Load, bulletpendamage::Check);
}
