// Depth of field's blur amounts from the float-Z depth (0 sharp, 1 the full
// near blur). dofEquationScene = (1 / (nearStart - nearEnd), 1 / (farEnd -
// farStart), nearEnd / (nearEnd - nearStart), farStart / (farStart -
// farEnd)): depth x .x + .z runs from 1 at the near start to 0 at the near
// end, depth x .y + .w from 0 at the far start to 1 at the far end.
// dofEquationViewModelAndFarBlur holds the view model's near equation the
// same way in .x and .z, and in .w the far blur as a part of the near blur.
// The view model lies nearer than the scene's near range and its range
// replaces that range for what is nearer than the view model's end (where
// its equation is above 0). (clamp written out: the compiler's preprocessor
// does not replace a macro's parameters inside another macro's arguments.)
#ifndef LIB_DOF_HLSL
#define LIB_DOF_HLSL

// The near blur at a depth (a float variable), from the scene's near
// equation (depth x sceneScale + sceneBias) and the view model's.
#define DOF_NEAR_BLUR(depth, sceneScale, sceneBias, viewModelScale, viewModelBias) \
    lerp(clamp((depth) * (sceneScale) + (sceneBias), 0.0, 1.0), \
         clamp((depth) * (viewModelScale) + (viewModelBias), 0.0, 1.0), \
         clamp(((depth) * (viewModelScale) + (viewModelBias)) * 1048576.0, 0.0, 1.0))

// The far blur at a depth, as a part of the near blur: the far equation
// (depth x farScale + farBias) times the far blur's part (the .w of
// dofEquationViewModelAndFarBlur).
#define DOF_FAR_BLUR(depth, farScale, farBias, farBlur) \
    (clamp((depth) * (farScale) + (farBias), 0.0, 1.0) * (farBlur))

#endif
