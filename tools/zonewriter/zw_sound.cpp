// Zone writer: sound-alias lists ("sound") and loaded sounds
// ("loaded_sound"), field by field from their stream layouts; the records
// that hold only their name, as the default assets are written.
#include "tools/zonewriter/zw_local.h"

#include <string.h>

// LoadedSound (12): 0 name (rule 3), 4 the data (rule 1, size at 8, no
// alignment).
ZwRec ZW_BuildLoadedSound(ZwZone *zone, const char *name, const void *data, uint32_t size)
{
    ZwRec rec = ZW_Asset(zone, 12);
    ZW_SetU32(rec, 8, size);
    ZW_String(rec, 0, name);
    if (size)
        ZW_InlineBytes(rec, 4, data, size, 1);
    return rec;
}

void ZW_AddLoadedSound(ZwZone *zone, const char *name, const void *data, uint32_t size)
{
    ZW_AddAsset(zone, ZW_TYPE_LOADED_SOUND, ZW_BuildLoadedSound(zone, name, data, size));
}

namespace
{
// SoundFile (20): kind byte at 0; kind 1: 4 a loaded sound (rule 4);
// otherwise 8 and 12 texts, 16 the streamed data record (rule 2).
ZwRec SoundFile(ZwZone *zone, const ZwSoundFileDesc &desc)
{
    ZwRec rec = ZW_Record(zone, 20);
    ZW_SetU8(rec, 0, desc.kind);
    if (desc.kind == 1)
    {
        ZW_Link(rec, 4, desc.loaded);
        return rec;
    }
    ZW_String(rec, 8, desc.text8);
    ZW_String(rec, 12, desc.text12);
    if (!desc.hasStreamed)
        return rec;
    // StreamedSoundData (12): 0 name, 4 the data in block 5 at 2048, size at 8.
    ZwRec streamed = ZW_Record(zone, 12);
    ZW_SetU32(streamed, 8, static_cast<uint32_t>(desc.streamedData.size()));
    ZW_String(streamed, 0, desc.streamedName);
    if (!desc.streamedData.empty())
        ZW_InlineBytes(streamed, 4, desc.streamedData.data(), static_cast<uint32_t>(desc.streamedData.size()),
                       2048, ZW_BLOCK_LARGE);
    ZW_Shared(rec, 16, streamed, 4);
    return rec;
}
} // namespace

// SoundAliasList (12): 0 name, 4 the aliases (rule 2, 184 bytes each, count
// at 8). SoundAlias: 0 name, 8, 12, 16 texts, 20 its file (rule 2).
ZwRec ZW_BuildSoundAliasList(ZwZone *zone, const ZwSoundAliasListDesc &desc)
{
    ZwRec rec = ZW_Asset(zone, 12);
    uint32_t count = static_cast<uint32_t>(desc.aliases.size());
    ZW_SetU32(rec, 8, count);
    ZW_String(rec, 0, desc.name);
    if (!count)
        return rec;
    ZwRec aliases = ZW_Array(zone, 184, count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const ZwSoundAliasDesc &a = desc.aliases[i];
        ZwRec alias = ZW_Elem(aliases, i, 184);
        ZW_SetBytes(alias, 0, a.plain, 184);
        for (uint32_t off : {0u, 8u, 12u, 16u, 20u})
            ZW_SetU32(alias, off, 0);
        ZW_String(alias, 0, a.aliasName);
        for (uint32_t t = 0; t < 3; ++t)
            ZW_String(alias, 8 + 4 * t, a.texts[t]);
        if (a.hasFile)
            ZW_Shared(alias, 20, SoundFile(zone, a.file), 4);
    }
    ZW_Shared(rec, 4, aliases, 4);
    return rec;
}

void ZW_AddSoundAliasList(ZwZone *zone, const ZwSoundAliasListDesc &desc)
{
    ZW_AddAsset(zone, ZW_TYPE_SOUND, ZW_BuildSoundAliasList(zone, desc));
}

namespace
{
// An asset of one of these layouts with a name and nothing else.
template <typename Desc>
bool ZW_AddNamed(ZwZone *zone, const char *name, void (*add)(ZwZone *, const Desc &))
{
    Desc desc;
    desc.name = name;
    add(zone, desc);
    return true;
}
} // namespace

bool ZW_AddNamedAsset(ZwZone *zone, int type, const char *name)
{
    switch (type)
    {
    case ZW_TYPE_XANIM:
        return ZW_AddNamed<ZwXAnimDesc>(zone, name, ZW_AddXAnim);
    case ZW_TYPE_XMODEL:
        return ZW_AddNamed<ZwXModelDesc>(zone, name, ZW_AddXModel);
    case ZW_TYPE_MATERIAL:
        return ZW_AddNamed<ZwMaterialDesc>(zone, name, ZW_AddMaterial);
    case ZW_TYPE_TECHSET:
        return ZW_AddNamed<ZwTechSetDesc>(zone, name, ZW_AddTechSet);
    case ZW_TYPE_IMAGE:
        return ZW_AddNamed<ZwImageDesc>(zone, name, ZW_AddImage);
    case ZW_TYPE_SOUND:
        return ZW_AddNamed<ZwSoundAliasListDesc>(zone, name, ZW_AddSoundAliasList);
    case ZW_TYPE_LOADED_SOUND:
        ZW_AddLoadedSound(zone, name, nullptr, 0);
        return true;
    default:
        return false;
    }
}
