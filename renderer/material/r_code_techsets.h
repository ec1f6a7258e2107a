// The technique sets that the code materials name, in their registration
// order (several materials may share a set).
#pragma once

int R_CodeMaterialTechniqueSetCount();
// Null outside [0, count).
const char *R_CodeMaterialTechniqueSetName(int index);
// Registers those sets (loose files only): what start-up needs of the code
// materials until their material files are read.
void R_RegisterCodeTechniqueSets();
