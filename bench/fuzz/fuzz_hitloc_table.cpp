// Long runs of damaged hit-location damage tables through the real load path
// (the file system, the definition-file loader and the table's reader):
//   fuzz_hitloc_table [seed [count]]. Each case damages the sample table once
// (see tests/support/hitloc_file_damage.h), writes it as the loose file
// "info/ai_lochit_dmgtable" and loads it afresh. A case that is refused with
// a message other than the loader's, or loads a table that is not sound,
// ends the run; so does a crash or a hang.
#include "bench/fuzz/fuzz_info_table.h"
#include "tests/support/hitloc_file_damage.h"

int main(int argc, char **argv)
{
    return fuzztable::Run(argc, argv, "fuzz_hitloc_table", "ai_lochit_dmgtable",
                          hitlocdamage::SampleFile, hitlocdamage::Damage,
                          hitlocdamage::Load, hitlocdamage::Check);
}
