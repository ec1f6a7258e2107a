// Parameters that the renderer fills by name when a technique leaves them
// unassigned. A shader lists only those it reads.
#ifndef LIB_GLOBALS_HLSL
#define LIB_GLOBALS_HLSL

float4x4 worldViewProjectionMatrix;
float4x4 worldMatrix;
float4x4 viewProjectionMatrix;
float4x4 inverseViewMatrix;
float4x4 shadowLookupMatrix;

float4 materialColor;
float4 gameTime;
float4 renderTargetSize;
float4 fogConsts;
float4 fogColor;
float4 debugBumpmap;

float4 sunPosition;
float4 sunDiffuse;
float4 sunSpecular;

float4 lightPosition;
float4 lightDiffuse;
float4 lightSpecular;
float4 lightSpotDir;
float4 lightSpotFactors;
float4 lightFalloffPlacement;

float4 shadowParms;

#endif
