// What the source state's topics share: where a base matrix's forms live
// among the code constants and the matrices.
#pragma once

#include "renderer/r_local.h"

enum
{
    R_FORM_MATRIX = 0,
    R_FORM_INVERSE = 1,
    R_FORM_TRANSPOSE = 2,
    R_FORM_INVERSE_TRANSPOSE = 3,
    // A view's stable constants from here on outlive the start of its pass.
    R_FIRST_KEPT_CODE_CONSTANT = 33,
};

// Form f of base matrix m in the source's matrices.
inline int R_CodeMatrixSlot(int base, int form)
{
    return base * R_MATRIX_FORM_COUNT + form;
}

// Form f of base matrix m as a code constant (105 to 140).
inline int R_CodeMatrixIndex(int base, int form)
{
    return CONST_SRC_FIRST_CODE_MATRIX + R_CodeMatrixSlot(base, form);
}
