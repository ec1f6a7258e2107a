// A zone of the gameplay and interface layouts (physics, effects, weapons,
// fonts, menus) for the damaged-zone runs: written by the zone writer, with
// references between its assets, alias slots, by-name fields and script
// strings, so damage reaches every rule of those walkers.
#pragma once

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "tools/zonewriter/zonewriter.h"

namespace ffzone
{
struct CorpusStream
{
    std::string stream;
    uint32_t assetTypes;      // offset of the asset array in the inflated stream
    int assetCount;
};

// The corpus's assets, added to a zone of the caller's.
inline void AddGameplayAssets(ZwZone *zone)
{
    ZW_AddPhysPreset(zone, "default", "phys_default");
    ZwPhysConstraint constraints[16];
    constraints[0].scriptStrings[0] = "tag_a";
    constraints[0].text20 = "model_a";
    constraints[15].scriptStrings[2] = "tag_b";
    ZwRec set = ZW_BuildPhysConstraints(zone, "chain", constraints);
    ZW_AddAsset(zone, ZW_TYPE_PHYSCONSTRAINTS, set, true);

    std::vector<ZwEffectElem> elems(4);
    elems[0].type = 9;
    elems[0].visuals.resize(1);
    elems[0].visuals[0].text = "visual";
    elems[0].effects[0] = "fx/other";
    elems[1].type = 11;
    elems[1].visuals.resize(2);
    elems[1].visuals[0].text = "fx/a";
    elems[2].type = 10;
    elems[2].materialPairs.resize(2);
    elems[3].type = 7;
    elems[3].countA = 2;
    elems[3].trail = true;
    elems[3].trailCount12 = 1;
    elems[3].trailCount20 = 3;
    ZwRec fx = ZW_BuildEffectDef(zone, "fx/test", elems);
    ZW_AddAsset(zone, ZW_TYPE_FX, fx, true);

    std::vector<ZwDestructiblePiece> pieces(1);
    pieces[0].stages[1].sound = "break";
    pieces[0].stages[1].text20 = "stage";
    pieces[0].scriptString204 = "tag_a";
    pieces[0].constraints = ZW_Earlier(set);
    pieces[0].effect236 = ZW_Earlier(fx);
    ZW_AddDestructibleDef(zone, "crate", ZwLinkedAsset(), pieces);

    std::vector<ZwLinkedAsset> table(ZW_IMPACT_FX_COUNT);
    table[0] = ZW_Earlier(fx);
    table[200] = ZW_Follows(ZW_BuildEffectDef(zone, "fx/impact", {}));
    ZW_AddImpactFx(zone, "default", table.data());

    ZwWeaponDef weapon;
    weapon.texts = {{0, "rifle"}, {2180, "text"}};
    weapon.scriptStrings = {{224, "tag_b"}};
    weapon.assets = {{380, ZW_Earlier(fx)}};
    weapon.sounds = {{388, "fire"}};
    weapon.soundBlock = true;
    weapon.soundBlockNames[2] = "block";
    weapon.graphs[0] = {0.f, 1.f};
    static ZwWeaponVariant variant;
    variant.text424 = "variant";
    variant.sounds[0] = "variant_snd";
    weapon.variants[0] = &variant;
    ZW_AddWeaponDef(zone, weapon);

    // A font the loader keeps: the characters 32 to 127, then one more.
    uint8_t glyphs[97 * 24] = {};
    for (int i = 0; i < 97; ++i)
    {
        const int letter = i < 96 ? 32 + i : 200;
        glyphs[24 * i] = (uint8_t)letter;
        glyphs[24 * i + 4] = (uint8_t)(i + 1);
    }
    ZW_AddFont(zone, "fonts/consolefont", ZwLinkedAsset(), ZwLinkedAsset(), glyphs, 97, 12);
    ZwMenuDef menu;
    menu.window.name = "main";
    menu.keyHandlers = {{1, "a"}, {2, "b"}};
    ZwUiOperand operand;
    operand.type = 2;
    operand.text = "op";
    menu.statement216.operands = {operand};
    menu.items.resize(3);
    menu.items[0].type = 6;
    menu.items[0].listText288 = "list";
    menu.items[1].type = 12;
    menu.items[1].multiTexts[5] = "multi";
    menu.items[2].type = 13;
    menu.items[2].text = "item";
    menu.items[2].statements[0].operands = {operand};
    ZwRec menuNode = ZW_BuildMenuDef(zone, menu);
    ZW_AddMenuFile(zone, "ui/default.menu", {ZW_Follows(menuNode, true)});
    ZW_AddAssetRef(zone, ZW_TYPE_MENU, menuNode);
}

inline CorpusStream GameplayStream()
{
    ZwZone *zone = ZW_CreateZone();
    AddGameplayAssets(zone);
    CorpusStream corpus;
    std::vector<uint8_t> stream;
    std::string error;
    ZW_BuildStream(zone, &stream, &error);
    corpus.stream.assign(stream.begin(), stream.end());
    corpus.assetCount = (int)ZW_AssetCount(zone);
    // The asset array follows the list header, the string list and its texts.
    uint32_t strings = ZW_ScriptStringCount(zone);
    uint32_t at = 36 + 16 + 4 * strings;
    for (uint32_t i = 1; i < strings; ++i)
        at += (uint32_t)strlen(corpus.stream.c_str() + at) + 1;
    corpus.assetTypes = at;
    ZW_DestroyZone(zone);
    return corpus;
}
} // namespace ffzone
